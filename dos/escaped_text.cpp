/*
 * Makes text printable by passing printable ASCII through and escaping the rest byte by byte;
 * escapedText and escapedPath both go through escapedExcerpt.
 */
#include "dos/escaped_text.h"

#include <cstdio>

#include "dos/os/os_files.h"

namespace qx {

std::string escapedExcerpt(std::string_view text, size_t maxLength) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::string piece;
        if (byte == '\\') {
            piece = "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            piece = static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            piece = escaped;
        }
        // A piece is added whole or not at all, so no escape is cut in half. The "..." comes on
        // top of maxLength, giving up to maxLength + 3 characters.
        if (out.size() + piece.size() > maxLength) {
            out += "...";
            return out;
        }
        out += piece;
    }
    return out;
}

std::string escapedText(std::string_view text) {
    return escapedExcerpt(text, std::string::npos);
}

std::string escapedPath(const std::filesystem::path& path) {
    return escapedText(os::utf8FromPath(path));
}

}  // namespace qx
