#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace qx::test {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A session of the editor for a table of tests: its name and its keys, as a key script or
// as the characters the editing loop reads.
struct EditingSession {
    std::string name;
    std::string keys;
    // The last key wrote a record, so the cursor stands where that record put it; a level
    // continued from the file then has its cursor there too.
    bool endsOnRecord;
};

// Parameterised tests name their case by its name alone.
inline void PrintTo(const EditingSession& session, std::ostream* os) {
    *os << session.name;
}

// The text of a level file made of these lines, each ended with CR LF.
inline std::string levelText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// A valid 320x200 256-colour PCX picture, all colour 0, with a grey palette.
inline std::string tinyBackgroundPcx() {
    std::string pcx(128, '\0');
    auto word = [&](size_t offset, int value) {
        pcx[offset] = static_cast<char>(value & 0xFF);
        pcx[offset + 1] = static_cast<char>(value >> 8);
    };
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    word(8, 319);
    word(10, 199);
    word(12, 320);
    word(14, 200);
    pcx[65] = 1;
    word(66, 320);
    word(68, 1);
    word(70, 320);
    word(72, 200);
    for (int line = 0; line < 200; ++line) {
        for (int run = 0; run < 5; ++run) {
            pcx += static_cast<char>(0xC0 | 63);
            pcx += '\0';
        }
        pcx += static_cast<char>(0xC0 | 5);
        pcx += '\0';
    }
    pcx += static_cast<char>(12);
    for (int color = 0; color < 256; ++color) {
        pcx.append(3, static_cast<char>(color));
    }
    return pcx;
}

// Puts the editor's background picture into folder: the built one when the build made it,
// else a small valid stand-in.
inline void installBackground(const std::filesystem::path& folder) {
    const std::filesystem::path built = std::filesystem::path(QX_ASSETS_DIR) / "edback.pcx";
    if (std::filesystem::exists(built)) {
        std::filesystem::copy_file(built, folder / "edback.pcx",
                                   std::filesystem::copy_options::overwrite_existing);
    } else {
        writeFile(folder / "edback.pcx", tinyBackgroundPcx());
    }
}

}  // namespace qx::test
