// Draws the programs' icons from the editor's own pictures and the setup screen's colours:
//   make_icons ASSETS_SOURCE_FOLDER OUTPUT_FOLDER
// It writes OUTPUT_FOLDER/SIZExSIZE/apps/qxeditor.png and qxsetup.png for the desktop's icon
// sizes, the layout of share/icons/hicolor/, and OUTPUT_FOLDER/qxeditor.ico, qxsetup.ico and
// qxlevel.ico with every size Windows asks for, for the Windows programs (qxlevel.ico, a page
// of a level, is the level file's icon too). Each picture is drawn for its size: the small
// ones (16, 20, 24 pixels) with fewer, larger parts that still read, 32 pixels as the full
// drawing, and the larger sizes as one of those scaled up by whole pixels, so that the
// bricks stay as sharp as the editor shows them. OUTPUT_FOLDER/window_icons.cpp holds the
// 32x32 drawings as bytes for the window host (hosts/window/window_icons.h), which gives its
// window the program's icon.
#include <algorithm>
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

// Each size of a picture: the drawing it is made from (16, 20, 24 or 32 pixels) and the whole
// factor it is scaled up by.
struct IconSize {
    int size;
    int drawing;
};
constexpr std::array<IconSize, 9> kWindowsSizes = {
    {{16, 16}, {20, 20}, {24, 24}, {32, 32}, {40, 20}, {48, 24}, {64, 32}, {128, 32}, {256, 32}}};
// The sizes of the desktop icons (share/icons/hicolor/).
constexpr std::array<int, 4> kDesktopSizes = {32, 64, 128, 256};
constexpr uint8_t kTransparent = 255;

struct Colour {
    uint8_t red, green, blue, alpha;
};

// A square drawing in colours with alpha, transparent where nothing is drawn.
struct Drawing {
    explicit Drawing(int size) : size(size), pixels(static_cast<size_t>(size) * size) {}
    void set(int x, int y, Colour colour) {
        if (x >= 0 && y >= 0 && x < size && y < size)
            pixels[static_cast<size_t>(y) * size + x] = colour;
    }
    void fill(int x1, int y1, int x2, int y2, Colour colour) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                set(x, y, colour);
    }
    const Colour& at(int x, int y) const { return pixels[static_cast<size_t>(y) * size + x]; }

    int size;
    std::vector<Colour> pixels;
};

Colour opaque(const Rgb8& colour) {
    return {colour.red, colour.green, colour.blue, 255};
}

// A text-mode colour (0 to 15) as the VGA shows it with its default registers.
Colour textColour(int attributeColour) {
    const qx::DacColor& dac = qx::defaultTextPalette()[qx::kAttributePalette[attributeColour]];
    return {qx::dacTo8Bit(dac.red), qx::dacTo8Bit(dac.green), qx::dacTo8Bit(dac.blue), 255};
}

const IndexedImage& brickPicture(const PictureSet& bricks, const std::string& name) {
    auto found = bricks.find(name);
    if (found == bricks.end())
        throw std::runtime_error("no brick picture " + name);
    return found->second;
}

// The brick as the editor draws it, at (left, top).
void drawBrick(Drawing& drawing, const IndexedImage& brick, const Palette8& palette, int left,
               int top) {
    for (int y = 0; y < brick.height; ++y) {
        for (int x = 0; x < brick.width; ++x) {
            uint8_t colour = brick.at(x, y);
            if (colour != kTransparent)
                drawing.set(left + x, top + y, opaque(palette[colour]));
        }
    }
}

// A brick drawn anew in size by size pixels: its face colour with its lit top and left edge
// and its shaded bottom and right edge, which is what still shows of a brick at that size.
void drawSmallBrick(Drawing& drawing, const IndexedImage& brick, const Palette8& palette, int left,
                    int top, int size) {
    const auto colourAt = [&](int x, int y) {
        uint8_t colour = brick.at(x, y);
        return opaque(palette[colour == kTransparent ? 0 : colour]);
    };
    const int last = brick.width - 1;
    drawing.fill(left, top, left + size - 1, top + size - 1,
                 colourAt(brick.width / 2, brick.height / 2));
    drawing.fill(left, top, left + size - 1, top, colourAt(1, 0));
    drawing.fill(left, top, left, top + size - 1, colourAt(0, 1));
    drawing.fill(left, top + size - 1, left + size - 1, top + size - 1, colourAt(1, last));
    drawing.fill(left + size - 1, top, left + size - 1, top + size - 1, colourAt(last, 1));
}

// The editor: bricks of all three sets on the playfield's black, in the grey frame of the
// editor's screen: nine of three sets at 32 pixels, four from 24 down, at 16 drawn anew
// in six pixels.
Drawing editorIcon(int size, const PictureSet& bricks, const Palette8& palette) {
    Drawing drawing(size);
    drawing.fill(0, 0, size - 1, size - 1, textColour(8));
    drawing.fill(1, 1, size - 2, size - 2, opaque(palette[0]));
    if (size == 32) {
        const std::array<std::array<const char*, 3>, 3> layout = {{
            {"BrickA1", "BrickA3", "BrickB5"},
            {"BrickB2", "BrickC4", "BrickA7"},
            {"BrickC6", "BrickB4", "BrickA5"},
        }};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                drawBrick(drawing, brickPicture(bricks, layout[row][column]), palette,
                          1 + column * 10, 1 + row * 10);
        return drawing;
    }
    // Bricks of one colour each, which still read when drawn anew at 16 pixels.
    const std::array<std::array<const char*, 2>, 2> layout = {{
        {"BrickA1", "BrickB5"},
        {"BrickA3", "BrickA7"},
    }};
    // 24: the 9-pixel bricks a pixel apart; 20: touching; 16: six pixels, a pixel apart.
    const int pitch = size == 24 ? 10 : size == 20 ? 9 : 7;
    const int first = size == 20 ? 1 : 2;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const IndexedImage& brick = brickPicture(bricks, layout[row][column]);
            const int left = first + column * pitch;
            const int top = first + row * pitch;
            if (size >= 20)
                drawBrick(drawing, brick, palette, left, top);
            else
                drawSmallBrick(drawing, brick, palette, left, top, 6);
        }
    }
    return drawing;
}

// The setup screen in small: the red title line, the blue menu window on the backdrop, and
// light grey menu bars with their shadows, the first one lit; fewer bars at smaller sizes.
Drawing setupIcon(int size) {
    Drawing drawing(size);
    const int title = size / 8;
    const int status = size / 8;
    drawing.fill(0, 0, size - 1, size - 1, textColour(0));
    for (int x = 0; x < size; x += 2)
        drawing.fill(x, title, x, size - status - 1, textColour(1));
    drawing.fill(0, 0, size - 1, title - 1, textColour(4));
    if (title >= 3)
        drawing.fill(size * 10 / 32, 1, size * 21 / 32, title - 2, textColour(14));
    drawing.fill(0, size - status, size - 1, size - 1, textColour(6));
    const int margin = size / 8;
    const int gap = std::max(1, size * 3 / 32);
    drawing.fill(margin, title + gap, size - margin - 1, size - status - gap, textColour(1));
    const int bars = size >= 32 ? 4 : size >= 24 ? 3 : 2;
    const int pitch = size >= 24 ? 4 : 3;
    const int firstBar = title + gap + std::max(1, size * 2 / 32);
    for (int bar = 0; bar < bars; ++bar) {
        const int y = firstBar + bar * pitch;
        drawing.fill(size * 8 / 32, y + 1, size * 24 / 32, y + 2, textColour(0));
        drawing.fill(size * 7 / 32, y, size * 23 / 32, y + 1, textColour(7));
        drawing.fill(size * 11 / 32, y, size * 19 / 32, y, textColour(bar == 0 ? 15 : 0));
    }
    return drawing;
}

// qxlevel and the level file: a page with its corner folded, two lines of the level's text,
// and its playfield, black with bricks of the editor's colours stepping up it.
Drawing levelIcon(int size, const PictureSet& bricks, const Palette8& palette) {
    Drawing drawing(size);
    const Colour paper = textColour(15);
    const Colour edge = textColour(8);
    const int left = size * 5 / 32;
    const int right = size - left - 1;
    const int top = size / 32;
    const int bottom = size - 1 - std::max(1, size / 32);
    const int fold = size / 4;
    drawing.fill(left, top, right, bottom, paper);
    drawing.fill(left, top, left, bottom, edge);
    drawing.fill(left, bottom, right, bottom, edge);
    drawing.fill(right, top + fold, right, bottom, edge);
    drawing.fill(left, top, right - fold, top, edge);
    // The folded corner: cut off above its diagonal, the fold a lighter grey below it.
    for (int i = 0; i < fold; ++i) {
        for (int x = right - fold + 1 + i; x <= right; ++x)
            drawing.set(x, top + i, Colour{0, 0, 0, 0});
        drawing.fill(right - fold + 1, top + i, right - fold + i, top + i, textColour(7));
        drawing.set(right - fold + 1 + i, top + i, edge);
        drawing.set(right - fold, top + i, edge);
    }
    drawing.fill(right - fold, top + fold, right, top + fold, edge);
    // Two lines of text ("#1", a number) in the page's top part.
    const int line = std::max(1, size / 16);
    for (int row : {size * 5 / 32, size * 8 / 32}) {
        const int end = row <= top + fold ? right - fold - 2 : right - 3;
        drawing.fill(left + 2, row, std::min(end, left + 2 + size * 9 / 32), row + line - 1, edge);
    }
    // The playfield.
    const int fieldLeft = left + 2;
    const int fieldRight = right - 2;
    const int fieldTop = size * 11 / 32;
    const int fieldBottom = bottom - 2;
    drawing.fill(fieldLeft, fieldTop, fieldRight, fieldBottom, opaque(palette[0]));
    const std::array<const char*, 4> names = {"BrickA1", "BrickB5", "BrickC4", "BrickA7"};
    const int brick = std::max(2, size / 8);
    for (int step = 0; step < 4; ++step) {
        const int x = fieldLeft + 1 + step * brick;
        const int y = fieldBottom - brick - (step % 2 == 1 ? brick : 0);
        if (x + brick - 1 >= fieldRight || y <= fieldTop)
            break;
        const IndexedImage& picture = brickPicture(bricks, names[step]);
        if (brick >= 4)
            drawSmallBrick(drawing, picture, palette, x, y, brick);
        else
            drawing.fill(x, y, x + brick - 1, y + brick - 1,
                         opaque(palette[picture.at(picture.width / 2, picture.height / 2)]));
    }
    return drawing;
}

RgbaImage scaledUp(const Drawing& drawing, int factor) {
    const int size = drawing.size * factor;
    RgbaImage image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Colour& colour = drawing.at(x / factor, y / factor);
            uint8_t* pixel = image.at(x, y);
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = colour.alpha;
        }
    }
    return image;
}

// Writes NAME.ico with every Windows size and, with desktop set, the desktop's PNG files.
template <typename Draw>
void writeIcon(const fs::path& output, const std::string& name, bool desktop, Draw draw) {
    std::vector<IconImage> pictures;
    for (const IconSize& size : kWindowsSizes) {
        pictures.push_back(
            {size.size, encodePng(scaledUp(draw(size.drawing), size.size / size.drawing))});
        if (desktop && std::find(kDesktopSizes.begin(), kDesktopSizes.end(), size.size) !=
                           kDesktopSizes.end()) {
            const std::string folder = std::to_string(size.size) + "x" + std::to_string(size.size);
            writeFile(output / folder / "apps" / (name + ".png"), pictures.back().png);
        }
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
        writeIcon(argv[2], "qxeditor", true,
                  [&](int size) { return editorIcon(size, bricks, palette); });
        writeIcon(argv[2], "qxsetup", true, [](int size) { return setupIcon(size); });
        writeIcon(argv[2], "qxlevel", false,
                  [&](int size) { return levelIcon(size, bricks, palette); });
        const std::string source =
            "// Made by make_icons: the programs' 32x32 icons, RGBA.\n"
            "namespace qx {\n" +
            drawingArray("kEditorWindowIcon", editorIcon(32, bricks, palette)) +
            drawingArray("kSetupWindowIcon", setupIcon(32)) + "}\n";
        writeFile(fs::path(argv[2]) / "window_icons.cpp",
                  std::vector<uint8_t>(source.begin(), source.end()));
    } catch (const std::exception& error) {
        std::cerr << "make_icons: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
