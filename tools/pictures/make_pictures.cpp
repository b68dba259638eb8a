// Makes the level editor's pictures from their sources in assets/:
//   make_pictures ASSETS_SOURCE_FOLDER ASSETS_OUTPUT_FOLDER EMBEDDED_SOURCE.cpp
// It writes each built-in picture as a 256-colour PCX file (pictures/NAME.pcx), the
// background picture edback.pcx, and the C++ source that builds the pictures' and the
// background's bytes into the program.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "graphics/pictures.h"
#include "tools/pictures/brick_pictures.h"
#include "tools/pictures/edback_design.h"
#include "tools/pictures/embedded_source.h"
#include "tools/pictures/palette_source.h"
#include "tools/pictures/pcx_encoder.h"
#include "tools/pictures/status_pictures.h"

namespace {

namespace fs = std::filesystem;
using namespace qx::pictures;

// Writes through a temporary file, so that a failed build never leaves half a picture.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    fs::path temporary = path;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            throw std::runtime_error(temporary.string() + ": cannot be written");
    }
    fs::rename(temporary, path);
}

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void run(const fs::path& sources, const fs::path& output, const fs::path& embedded) {
    Palette8 palette = readPalette(sources / "palette.txt");

    PictureSet pictures;
    addStatusPictures(sources / "pictures", pictures);
    addBrickPictures(sources / "pictures", pictures);

    std::vector<std::pair<std::string_view, std::vector<uint8_t>>> files;
    for (std::string_view name : qx::kPictureNames) {
        auto found = pictures.find(std::string(name));
        if (found == pictures.end())
            throw std::runtime_error("no source draws the picture " + std::string(name));
        files.emplace_back(name, encodePcx(found->second, palette));
        pictures.erase(found);
    }
    if (!pictures.empty())
        throw std::runtime_error("the picture " + pictures.begin()->first +
                                 " is not one of the editor's");

    for (const auto& [name, bytes] : files)
        writeFile(output / "pictures" / (std::string(name) + ".pcx"), asText(bytes));
    // One background, as a file for the game folder and built into the editor.
    const std::vector<uint8_t> background = encodePcx(drawBackground(sources / "edback"), palette);
    writeFile(output / "edback.pcx", asText(background));
    writeFile(embedded, embeddedSource(files, background));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_pictures ASSETS_SOURCE_FOLDER ASSETS_OUTPUT_FOLDER "
                     "EMBEDDED_SOURCE.cpp\n";
        return 2;
    }
    try {
        run(argv[1], argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::cerr << "make_pictures: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
