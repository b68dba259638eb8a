/*
 * Compares what a terminal pane shows with what it should show, and returns the differences as
 * text, one line each. A capture is replayed with a pen that carries the current colours, which
 * gives a grid of cells; a snapshot is read from its dump files into an adapter. The comparisons
 * then derive each expected colour from the adapter's registers at the given colour depth, or take
 * it from a composed frame. Cells are looked up by plain index, so the compared area must lie
 * inside the captured screen.
 */
#include "tests/hosts/terminal/screen_check.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "pc/bios_palettes.h"
#include "pc/cp437.h"
#include "tests/hosts/terminal/csi_parameters.h"

namespace qx::test {
namespace {

// An empty file gives an empty string, and only a file that can't be opened gives nothing, so
// callers check sizes themselves. Binary mode keeps the bytes as they are on disk.
std::optional<std::string> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Applies the parameters of one sequence from left to right, so a later one wins, and skips those
// it doesn't know. For example 0;5;38;2;255;0;0 resets the pen, turns blink on and sets the
// foreground to 0xFF0000.
void applyRendition(const std::vector<int>& values, CapturedCell& pen) {
    for (size_t i = 0; i < values.size(); ++i) {
        int value = values[i];
        if (value == 0) {
            pen = CapturedCell{};
        } else if (value == 5) {
            pen.blink = true;
        } else if (value == 25) {
            pen.blink = false;
        } else if (value == 39) {
            pen.foreground = kDefaultColor;
        } else if (value == 49) {
            pen.background = kDefaultColor;
        } else if (value == 38 || value == 48) {
            // Both extended forms take their operands along by moving i. Otherwise the operands
            // would be read as codes of their own: the last 5 of 38;5;5 would turn blink on.
            TerminalColor& color = value == 38 ? pen.foreground : pen.background;
            if (i + 1 < values.size() && values[i + 1] == 2 && i + 4 < values.size()) {
                // Packed as 0xRRGGBB: 38;2;16;32;48 gives 0x102030.
                color = static_cast<TerminalColor>((values[i + 2] << 16) | (values[i + 3] << 8) |
                                                   values[i + 4]);
                i += 4;
            } else if (i + 2 < values.size() && values[i + 1] == 5) {
                color = static_cast<TerminalColor>(values[i + 2]);
                i += 2;
            }
        } else if (value >= 30 && value <= 37) {
            pen.foreground = static_cast<TerminalColor>(value - 30);
        } else if (value >= 40 && value <= 47) {
            pen.background = static_cast<TerminalColor>(value - 40);
        } else if (value >= 90 && value <= 97) {
            // The bright colours follow the eight plain ones: 90 gives index 8 and 97 gives 15,
            // while 30 to 37 give 0 to 7.
            pen.foreground = static_cast<TerminalColor>(value - 90 + 8);
        } else if (value >= 100 && value <= 107) {
            pen.background = static_cast<TerminalColor>(value - 100 + 8);
        }
    }
}

// Gives the colour a register should have on the terminal. It reads the adapter passed in, so the
// snapshot's own registers decide, and reduces the colour to the depth so that it can be compared
// exactly with a captured one.
TerminalColor shownColor(const Adapter& adapter, ColorDepth depth, uint8_t registerIndex) {
    const DacColor& entry = adapter.dac[registerIndex];
    return terminalColor(depth, dacTo8Bit(entry.red), dacTo8Bit(entry.green),
                         dacTo8Bit(entry.blue));
}

std::string where(int column, int row) {
    std::string text = "(";
    text += std::to_string(column) + "," + std::to_string(row) + ")";
    return text;
}

// Whether a captured cell looks as the frame cell wants: the same glyph and the colours
// it shows (a one-colour half-block cell may be a blank or a full block).
bool looksLike(const CapturedCell& shown, const TerminalCell& wanted) {
    // A solid cell keeps its one colour in the background field. A space shows it as background, a
    // full block as foreground, and both look the same.
    if (wanted.solid) {
        if (shown.glyph == U' ')
            return shown.background == wanted.background;
        return shown.glyph == kFullBlock && shown.foreground == wanted.background;
    }
    // A lower half block paints the same two pixels with the colours exchanged: its foreground is
    // the lower pixel, which is the background of an upper half block.
    if (wanted.pixelPair && shown.glyph == kLowerHalfBlock) {
        return shown.foreground == wanted.background && shown.background == wanted.foreground;
    }
    // The comparison below covers the whole cell, so the captured one is first brought into
    // canonical form.
    TerminalCell canonical =
        canonicalCell({shown.glyph, shown.foreground, shown.background, shown.blink, false, false});
    // A capture can't tell whether a cell was meant as two pixels, so the flag is taken from the
    // wanted cell and can't decide the comparison.
    canonical.pixelPair = wanted.pixelPair;
    return canonical == wanted;
}

// Limits the lines written out; counting goes on beyond it for the total at the end.
constexpr size_t kReportedDifferences = 12;

}  // namespace

std::string CapturedScreen::rowText(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column)
        appendUtf8(text, at(column, row).glyph);
    return text;
}

// Each row ends in a newline, so a search finds a phrase only if it stands within one row.
std::string CapturedScreen::allText() const {
    std::string text;
    for (int row = 0; row < rows; ++row)
        text += rowText(row) + "\n";
    return text;
}

CapturedScreen parseCapture(const std::string& capture, int columns, int rows) {
    CapturedScreen screen;
    screen.columns = columns;
    screen.rows = rows;
    // Cells the capture doesn't reach stay default blanks, as with short lines or missing rows.
    screen.cells.assign(static_cast<size_t>(columns * rows), CapturedCell{});
    // The pen lives outside the loop because colours stay in force across line ends until another
    // sequence changes them.
    CapturedCell pen;
    int row = 0;
    int column = 0;
    size_t at = 0;
    while (at < capture.size() && row < rows) {
        char byte = capture[at];
        if (byte == '\n') {
            ++row;
            column = 0;
            ++at;
        } else if (byte == '\x1b' && at + 1 < capture.size() && capture[at + 1] == '[') {
            // Looks for the final byte of the sequence. With ESC [31m at position 0, end stops at
            // 4, the parameters are the two characters from 2, and reading goes on at 5. Only a
            // final m touches the pen; an unfinished sequence ends the loop.
            size_t end = at + 2;
            while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E))
                ++end;
            if (end < capture.size() && capture[end] == 'm') {
                applyRendition(
                    csiParameters(std::string_view(capture).substr(at + 2, end - at - 2)), pen);
            }
            at = end + 1;
        } else {
            // Nothing else in this branch moves the position, so the loop relies on decodeUtf8 to
            // step past what it read, also when that gives no glyph.
            std::optional<char32_t> glyph = decodeUtf8(capture, at);
            if (glyph && column < columns) {
                CapturedCell cell = pen;
                cell.glyph = *glyph;
                screen.cells[static_cast<size_t>(row * columns + column)] = cell;
            }
            // Counted even when nothing was stored, so that the glyphs after an undecodable one
            // keep their columns.
            ++column;
        }
    }
    return screen;
}

// The .dac file is needed in either mode. A .vga file decides for graphics and is tried first;
// without one, both .txt and .attr must be there.
std::optional<Adapter> loadSnapshot(const std::filesystem::path& directory,
                                    const std::string& name) {
    std::optional<std::string> dac = fileBytes(directory / (name + ".dac"));
    // 256 registers of three bytes each; register 20 is at bytes 60 to 62.
    if (!dac || dac->size() != 768)
        return std::nullopt;
    Adapter adapter;
    for (size_t i = 0; i < 256; ++i) {
        adapter.dac[i] = {static_cast<uint8_t>((*dac)[i * 3]),
                          static_cast<uint8_t>((*dac)[i * 3 + 1]),
                          static_cast<uint8_t>((*dac)[i * 3 + 2])};
    }
    if (std::optional<std::string> vga = fileBytes(directory / (name + ".vga"))) {
        // A frame buffer of the wrong size fails the load instead of falling back to text.
        if (vga->size() != kFrameBufferSize)
            return std::nullopt;
        adapter.mode = kGraphicsMode;
        for (size_t i = 0; i < kFrameBufferSize; ++i) {
            adapter.frameBuffer[i] = static_cast<uint8_t>((*vga)[i]);
        }
        return adapter;
    }
    std::optional<std::string> text = fileBytes(directory / (name + ".txt"));
    std::optional<std::string> attributes = fileBytes(directory / (name + ".attr"));
    if (!text || !attributes)
        return std::nullopt;
    adapter.mode = kTextMode;
    size_t position = 0;
    size_t cell = 0;
    while (position < text->size() && cell < kTextCellCount) {
        std::optional<char32_t> glyph = decodeUtf8(*text, position);
        // Newlines and undecodable bytes take no cell, which is why bytes and cells are counted
        // apart.
        if (!glyph || *glyph == U'\n')
            continue;
        adapter.text[cell++].character = unicodeToCp437(*glyph).value_or('?');
    }
    cell = 0;
    // Two hex digits make one attribute, so 1E gives 0x1E. The file may hold only such pairs and
    // newlines, as std::stoi throws when it finds no digit.
    for (size_t i = 0; i + 1 < attributes->size() && cell < kTextCellCount;) {
        if ((*attributes)[i] == '\n') {
            ++i;
            continue;
        }
        adapter.text[cell++].attribute =
            static_cast<uint8_t>(std::stoi(attributes->substr(i, 2), nullptr, 16));
        i += 2;
    }
    return adapter;
}

std::string compareTextScreen(const CapturedScreen& screen, const Adapter& snapshot,
                              ColorDepth depth, int left, int top) {
    std::string differences;
    size_t count = 0;
    // Counts every difference but keeps only the first ones, so a wholly wrong screen still gives
    // a short message.
    auto report = [&](const std::string& text) {
        if (count++ < kReportedDifferences)
            differences += text + "\n";
    };
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const TextCell& expected =
                snapshot.text[static_cast<size_t>(row * kTextColumns + column)];
            const CapturedCell& shown = screen.at(left + column, top + row);
            char32_t glyph = expected.character == 0 ? U' ' : cp437ToUnicode(expected.character);
            std::string place = where(column, row);
            // A wrong glyph ends the check of this cell; its colours would only add noise.
            if (shown.glyph != glyph) {
                std::string wanted, got;
                appendUtf8(wanted, glyph);
                appendUtf8(got, shown.glyph);
                report(place + " shows \"" + got + "\", not \"" + wanted + "\"");
                continue;
            }
            // The low four bits choose the foreground, the next three the background and the top
            // bit blinking. 0x9E is colour 14 on colour 1, blinking; the palette turns both into
            // register numbers.
            uint8_t foreground = kAttributePalette[expected.attribute & 0x0F];
            uint8_t background = kAttributePalette[(expected.attribute >> 4) & 0x07];
            // A blank shows no foreground, so neither its foreground colour nor its blinking is
            // compared.
            bool blank = glyph == U' ' || glyph == U'\u00A0';
            bool blinks = (expected.attribute & 0x80) != 0;
            if (!blank && shown.foreground != shownColor(snapshot, depth, foreground)) {
                report(place + " foreground " + std::to_string(shown.foreground));
            }
            // A steady full block covers its background completely. A blinking one uncovers it in
            // the off phase, so then it is compared.
            if (!(glyph == kFullBlock && !blinks) &&
                shown.background != shownColor(snapshot, depth, background)) {
                report(place + " background " + std::to_string(shown.background));
            }
            if (!blank && shown.blink != blinks)
                report(place + " blink");
        }
    }
    if (count > kReportedDifferences) {
        differences += "... " + std::to_string(count) + " differences in all\n";
    }
    return differences;
}

std::string compareWholePicture(const CapturedScreen& screen, const Adapter& snapshot,
                                ColorDepth depth) {
    std::string differences;
    size_t count = 0;
    // The picture is expected in the centre: a pane of 322x104 has it at column 1, row 2.
    int left = (screen.columns - kScreenWidth) / 2;
    int top = (screen.rows - kScreenHeight / 2) / 2;
    for (int row = 0; row < kScreenHeight / 2; ++row) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // Each cell row covers two pixel rows; row 3 shows pixel rows 6 and 7.
            TerminalColor upper =
                shownColor(snapshot, depth,
                           snapshot.frameBuffer[static_cast<size_t>(row * 2 * kScreenWidth + x)]);
            TerminalColor lower = shownColor(
                snapshot, depth,
                snapshot.frameBuffer[static_cast<size_t>((row * 2 + 1) * kScreenWidth + x)]);
            const CapturedCell& shown = screen.at(left + x, top + row);
            // Four glyphs can show a pixel pair. A space or a full block has only one colour, so
            // it is right only when both pixels are equal; any other glyph is wrong.
            bool right = shown.glyph == kUpperHalfBlock
                             ? shown.foreground == upper && shown.background == lower
                         : shown.glyph == kLowerHalfBlock
                             ? shown.foreground == lower && shown.background == upper
                         : shown.glyph == U' '       ? upper == lower && shown.background == upper
                         : shown.glyph == kFullBlock ? upper == lower && shown.foreground == upper
                                                     : false;
            // The order of the operands matters: the count must go up only for wrong cells.
            if (!right && count++ < kReportedDifferences) {
                differences += "pixels " + where(x, row * 2) + " and below\n";
            }
        }
    }
    if (count > kReportedDifferences) {
        differences += "... " + std::to_string(count) + " differences in all\n";
    }
    return differences;
}

std::string compareWithFrame(const CapturedScreen& screen, const TerminalFrame& frame) {
    std::string differences;
    size_t count = 0;
    for (int row = 0; row < frame.grid.rows; ++row) {
        for (int column = 0; column < frame.grid.columns; ++column) {
            // The frame's size sets the range, so the pane must be at least as large as the frame.
            if (!looksLike(screen.at(column, row), frame.grid.at(column, row)) &&
                count++ < kReportedDifferences) {
                differences += "cell " + where(column, row) + "\n";
            }
        }
    }
    if (count > kReportedDifferences) {
        differences += "... " + std::to_string(count) + " differences in all\n";
    }
    return differences;
}

}  // namespace qx::test
