// Draws the programs' icons from the editor's own pictures and the setup screen's colours:
//   make_icons ASSETS_SOURCE_FOLDER OUTPUT_FOLDER
// It writes OUTPUT_FOLDER/SIZExSIZE/apps/qxeditor.png and qxsetup.png for each icon size,
// the layout of share/icons/hicolor/, and OUTPUT_FOLDER/qxeditor.ico and qxsetup.ico with
// every size, for the Windows programs, and OUTPUT_FOLDER/window_icons.cpp, the 32x32
// drawings as bytes for the window host (hosts/window/window_icons.h), which gives its window the
// program's icon. Each icon is a 32x32 drawing scaled up by whole pixels, so that the bricks stay
// as sharp as the editor shows them.
#include <array>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/bios_palettes.h"
#include "tools/pictures/brick_pictures.h"
#include "tools/pictures/ico_file.h"
#include "tools/pictures/palette_source.h"
#include "tools/pictures/png_file.h"

namespace {

namespace fs = std::filesystem;
using namespace qx::pictures;

constexpr int kDrawingSize = 32;
constexpr std::array<int, 4> kScales = {1, 2, 4, 8};  // 32, 64, 128 and 256 pixels
constexpr uint8_t kTransparent = 255;

struct Colour {
    uint8_t red, green, blue, alpha;
};

// A 32x32 drawing in colours with alpha.
struct Drawing {
    std::array<Colour, kDrawingSize * kDrawingSize> pixels{};
    void set(int x, int y, Colour colour) { pixels[y * kDrawingSize + x] = colour; }
    void fill(int x1, int y1, int x2, int y2, Colour colour) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                set(x, y, colour);
    }
};

Colour opaque(const Rgb8& colour) {
    return {colour.red, colour.green, colour.blue, 255};
}

// A text-mode colour (0 to 15) as the VGA shows it with its default registers.
Colour textColour(int attributeColour) {
    const qx::DacColor& dac = qx::defaultTextPalette()[qx::kAttributePalette[attributeColour]];
    return {qx::dacTo8Bit(dac.red), qx::dacTo8Bit(dac.green), qx::dacTo8Bit(dac.blue), 255};
}

// The editor: nine bricks of all three sets on the playfield's black, in the grey frame of
// the editor's screen.
Drawing editorIcon(const PictureSet& bricks, const Palette8& palette) {
    Drawing drawing;
    const Colour frame = textColour(8);
    drawing.fill(0, 0, kDrawingSize - 1, kDrawingSize - 1, frame);
    drawing.fill(1, 1, kDrawingSize - 2, kDrawingSize - 2, opaque(palette[0]));
    const std::array<std::array<const char*, 3>, 3> layout = {{
        {"BrickA1", "BrickA3", "BrickB5"},
        {"BrickB2", "BrickC4", "BrickA7"},
        {"BrickC6", "BrickB4", "BrickA5"},
    }};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto found = bricks.find(layout[row][column]);
            if (found == bricks.end())
                throw std::runtime_error(std::string("no brick picture ") + layout[row][column]);
            const IndexedImage& brick = found->second;
            for (int y = 0; y < brick.height; ++y) {
                for (int x = 0; x < brick.width; ++x) {
                    uint8_t colour = brick.at(x, y);
                    if (colour != kTransparent)
                        drawing.set(1 + column * 10 + x, 1 + row * 10 + y, opaque(palette[colour]));
                }
            }
        }
    }
    return drawing;
}

// The setup screen in small: the red title line, the blue menu window on the backdrop, and
// light grey menu bars with their shadows, the first one lit.
Drawing setupIcon() {
    Drawing drawing;
    drawing.fill(0, 0, kDrawingSize - 1, kDrawingSize - 1, textColour(0));
    for (int x = 0; x < kDrawingSize; x += 2)
        drawing.fill(x, 4, x, kDrawingSize - 5, textColour(1));
    drawing.fill(0, 0, kDrawingSize - 1, 3, textColour(4));
    drawing.fill(10, 1, 21, 2, textColour(14));
    drawing.fill(0, kDrawingSize - 4, kDrawingSize - 1, kDrawingSize - 1, textColour(6));
    drawing.fill(4, 7, 27, 25, textColour(1));
    for (int bar = 0; bar < 4; ++bar) {
        const int y = 9 + bar * 4;
        drawing.fill(8, y + 1, 24, y + 2, textColour(0));
        drawing.fill(7, y, 23, y + 1, textColour(7));
        drawing.fill(11, y, 19, y, textColour(bar == 0 ? 15 : 0));
    }
    return drawing;
}

void writeIcon(const fs::path& output, const std::string& name, const Drawing& drawing) {
    std::vector<IconImage> pictures;
    for (int scale : kScales) {
        const int size = kDrawingSize * scale;
        RgbaImage image(size, size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const Colour& colour = drawing.pixels[(y / scale) * kDrawingSize + x / scale];
                uint8_t* pixel = image.at(x, y);
                pixel[0] = colour.red;
                pixel[1] = colour.green;
                pixel[2] = colour.blue;
                pixel[3] = colour.alpha;
            }
        }
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        pictures.push_back({size, encodePng(image)});
        writeFile(output / folder / "apps" / (name + ".png"), pictures.back().png);
    }
    writeFile(output / (name + ".ico"), encodeIco(pictures));
}

// The drawing's pixels, red, green, blue and alpha, as a C++ array of that name.
std::string drawingArray(const std::string& name, const Drawing& drawing) {
    std::string text =
        "extern const unsigned char " + name + "[];\nconst unsigned char " + name + "[] = {";
    int column = 0;
    for (const Colour& colour : drawing.pixels) {
        for (uint8_t byte : {colour.red, colour.green, colour.blue, colour.alpha}) {
            text += (column++ % 16 == 0) ? "\n    " : " ";
            text += std::to_string(byte) + ",";
        }
    }
    return text + "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_icons ASSETS_SOURCE_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    try {
        const fs::path sources = argv[1];
        const Palette8 palette = readPalette(sources / "palette.txt");
        PictureSet bricks;
        addBrickPictures(sources / "pictures", bricks);
        const Drawing editor = editorIcon(bricks, palette);
        const Drawing setup = setupIcon();
        writeIcon(argv[2], "qxeditor", editor);
        writeIcon(argv[2], "qxsetup", setup);
        const std::string source =
            "// Made by make_icons: the programs' 32x32 icons, RGBA.\n"
            "namespace qx {\n" +
            drawingArray("kEditorWindowIcon", editor) + drawingArray("kSetupWindowIcon", setup) +
            "}\n";
        writeFile(fs::path(argv[2]) / "window_icons.cpp",
                  std::vector<uint8_t>(source.begin(), source.end()));
    } catch (const std::exception& error) {
        std::cerr << "make_icons: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
