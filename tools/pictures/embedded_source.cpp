#include "tools/pictures/embedded_source.h"

#include <cstdio>

namespace qx::pictures {

namespace {

void appendArray(std::string& out, std::string_view name, const std::vector<uint8_t>& bytes) {
    out += "constexpr uint8_t k" + std::string(name) + "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
        out += (i % 16 == 0) ? "\n    " : " ";
        out += hex;
    }
    out += "\n};\n\n";
}

}  // namespace

std::string embeddedSource(
    const std::vector<std::pair<std::string_view, std::vector<uint8_t>>>& files,
    const std::vector<uint8_t>& background) {
    std::string out;
    out += "// Made by tools/pictures/make_pictures from assets/; do not edit.\n";
    out += "#include \"graphics/picture_data.h\"\n\n";
    out += "namespace qx {\n\nnamespace {\n\n";
    for (const auto& [name, bytes] : files)
        appendArray(out, name, bytes);
    appendArray(out, "Background", background);
    out += "}  // namespace\n\n";
    out += "const std::array<std::span<const uint8_t>, kPictureCount> kBuiltInPictures = {{\n";
    for (const auto& file : files)
        out += "    k" + std::string(file.first) + ",\n";
    out += "}};\n\n";
    out += "const std::span<const uint8_t> kBuiltInBackground = kBackground;\n\n";
    out += "}  // namespace qx\n";
    return out;
}

}  // namespace qx::pictures
