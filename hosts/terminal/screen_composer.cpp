/*
 * Composes one terminal frame from the adapter's state: text becomes a centred page of character
 * cells, graphics a centred picture with two pixels per cell, and a terminal too small for the
 * current mode gets a wrapped notice instead. Each frame starts from a cleared grid and a default
 * cursor, and the palette is translated before either composer runs, since both look colours up by
 * register. The translated palette and the scaling spans are kept between frames and rebuilt only
 * when the palette or the picture area changes.
 */
#include "hosts/terminal/screen_composer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pc/bios_palettes.h"
#include "pc/cp437.h"

namespace qx {
namespace {

std::string sizeText(int columns, int rows) {
    return std::to_string(columns) + "x" + std::to_string(rows);
}

// Splits text into lines of at most width characters, at blanks where it can.
std::vector<std::string> wrapWords(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        // A word wider than the line is cut into full-width pieces, after the line so far is sent
        // out to keep the order. At width 4, "ab cdefghi" gives "ab", "cdef" and "ghi", and the
        // last piece can still take following words.
        while (static_cast<int>(word.size()) > width) {
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
            lines.push_back(word.substr(0, static_cast<size_t>(width)));
            word.erase(0, static_cast<size_t>(width));
        }
        if (line.empty()) {
            line = word;
        } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
            line += ' ' + word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Centres text in the row and clips it at the grid's width. Each byte becomes one cell's code
// point, so the text must be ASCII.
void writeLine(CellGrid& grid, int row, const std::string& text) {
    int length = std::min(static_cast<int>(text.size()), grid.columns);
    int left = (grid.columns - length) / 2;
    for (int i = 0; i < length; ++i) {
        grid.at(left + i, row) = canonicalCell({static_cast<char32_t>(text[static_cast<size_t>(i)]),
                                                kDefaultColor, kDefaultColor, false, false});
    }
}

// Writes lines of text centred into the grid, wrapped at blanks to its width, in the
// terminal's own colours.
void writeNotice(CellGrid& grid, const std::vector<std::string>& lines) {
    // wrapWords needs a positive width: at 0 its cutting loop would never shorten a word.
    if (grid.columns <= 0 || grid.rows <= 0)
        return;
    std::vector<std::string> wrapped;
    for (const std::string& line : lines) {
        for (std::string& part : wrapWords(line, grid.columns))
            wrapped.push_back(std::move(part));
    }
    // Lines that do not fit are dropped from the end, which also keeps top from going negative.
    if (static_cast<int>(wrapped.size()) > grid.rows)
        wrapped.resize(static_cast<size_t>(grid.rows));
    int top = (grid.rows - static_cast<int>(wrapped.size())) / 2;
    for (size_t i = 0; i < wrapped.size(); ++i)
        writeLine(grid, top + static_cast<int>(i), wrapped[i]);
}

}  // namespace

void ScreenComposer::updateColors(const Adapter& adapter) {
    // colorsKnown_ forces the first build, when colorsOf_ does not yet hold a palette that was
    // translated.
    if (colorsKnown_ && colorsOf_ == adapter.dac)
        return;
    for (int index = 0; index < 256; ++index) {
        const DacColor& entry = adapter.dac[static_cast<size_t>(index)];
        uint8_t red = dacTo8Bit(entry.red);
        uint8_t green = dacTo8Bit(entry.green);
        uint8_t blue = dacTo8Bit(entry.blue);
        registerColors_[static_cast<size_t>(index)] = terminalColor(depth_, red, green, blue);
        // Taken from the 8-bit values, not from the terminal colour, so the ranking in pixel()
        // does not depend on depth_. The weights add up to 1000: a grey of 100 scores 100000.
        registerBrightness_[static_cast<size_t>(index)] = 299 * red + 587 * green + 114 * blue;
    }
    colorsOf_ = adapter.dac;
    colorsKnown_ = true;
}

void ScreenComposer::compose(const Adapter& adapter, int columns, int rows, TerminalFrame& frame) {
    frame.grid.reset(columns, rows, canonicalCell(TerminalCell{}));
    frame.cursor = TerminalCursor{};
    updateColors(adapter);
    if (adapter.mode == kGraphicsMode) {
        if (columns < kMinGraphicsColumns || rows < kMinGraphicsRows) {
            writeNotice(frame.grid, {"The terminal is " + sizeText(columns, rows) +
                                         "; this graphics screen needs at least " +
                                         sizeText(kMinGraphicsColumns, kMinGraphicsRows) +
                                         " (320x100 shows every pixel).",
                                     "Enlarge the terminal, or run with QX_VIDEO=window."});
            return;
        }
        composeGraphics(adapter, frame);
        return;
    }
    if (columns < kTextColumns || rows < kTextRows) {
        writeNotice(frame.grid,
                    {"The terminal is " + sizeText(columns, rows) + "; this screen needs " +
                         sizeText(kTextColumns, kTextRows) + ".",
                     "Enlarge the terminal, or run with QX_VIDEO=window."});
        return;
    }
    composeText(adapter, frame);
}

void ScreenComposer::composeText(const Adapter& adapter, TerminalFrame& frame) {
    CellGrid& grid = frame.grid;
    int left = (grid.columns - kTextColumns) / 2;
    int top = (grid.rows - kTextRows) / 2;
    std::array<TerminalColor, 16> colors;
    // Attribute colours take two steps: kAttributePalette gives the DAC register, and that
    // register gives the terminal colour.
    for (size_t c = 0; c < 16; ++c)
        colors[c] = registerColors_[kAttributePalette[c]];
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const TextCell& text = adapter.text[static_cast<size_t>(row * kTextColumns + column)];
            TerminalCell cell;
            cell.glyph = text.character == 0 ? U' ' : cp437ToUnicode(text.character);
            // Attribute 0x9E, for example, gives foreground 14, background 1 and blink: bit 7 is
            // not part of the background colour.
            cell.foreground = colors[text.attribute & 0x0F];
            cell.background = colors[(text.attribute >> 4) & 0x07];
            cell.blink = (text.attribute & 0x80) != 0;
            grid.at(left + column, top + row) = canonicalCell(cell);
        }
    }
    // A start line with bit 5 set hides the cursor, as does a shape that ends before it
    // starts.
    bool shown = (adapter.cursorStart & 0x20) == 0 && adapter.cursorStart <= adapter.cursorEnd;
    // The position is checked too, since a cursor outside the text page would otherwise land in
    // the margin or off the grid.
    if (shown && adapter.cursorColumn >= 0 && adapter.cursorColumn < kTextColumns &&
        adapter.cursorRow >= 0 && adapter.cursorRow < kTextRows) {
        frame.cursor.visible = true;
        frame.cursor.column = left + adapter.cursorColumn;
        frame.cursor.row = top + adapter.cursorRow;
        frame.cursor.block = adapter.cursorEnd - adapter.cursorStart >= 3;
    }
}

// Returns the DAC register shown at picture pixel (x, y), so updateColors and the scaling must be
// current.
uint8_t ScreenComposer::pixel(const Adapter& adapter, int x, int y) const {
    const PixelSpan& column = scaling_.columns[static_cast<size_t>(x)];
    const PixelSpan& row = scaling_.rows[static_cast<size_t>(y)];
    auto at = [&](int px, int py) {
        return adapter.frameBuffer[static_cast<size_t>(py * kScreenWidth + px)];
    };
    if (row.pooled || column.pooled) {
        // Brightest pixel along the span across the kept band.
        bool acrossColumns = row.pooled;
        // A pooled row is searched along its columns, a pooled column along its rows; where both
        // are pooled, the row wins. With a 76-pixel width, picture column 10 covers screen columns
        // 42 to 45 and samples 43, so a marker at 45 is found only by this search.
        const PixelSpan& span = acrossColumns ? column : row;
        uint8_t best = at(column.sample, row.sample);
        for (int i = span.first; i < span.end; ++i) {
            uint8_t value = acrossColumns ? at(i, row.sample) : at(column.sample, i);
            // The strict comparison keeps the sample when nothing in the span is brighter.
            if (registerBrightness_[value] > registerBrightness_[best])
                best = value;
        }
        return best;
    }
    return at(column.sample, row.sample);
}

void ScreenComposer::composeGraphics(const Adapter& adapter, TerminalFrame& frame) {
    CellGrid& grid = frame.grid;
    // Below full size the bottom row is set aside for the hint, so the picture is fitted and
    // centred in one row less. An 80x25 grid leaves 24 rows and gets a 76x48 picture at left 2,
    // top 0.
    bool whole = grid.columns >= kScreenWidth && grid.rows >= kScreenHeight / 2;
    int pictureRows = whole ? grid.rows : grid.rows - 1;
    if (scaledColumns_ != grid.columns || scaledRows_ != pictureRows) {
        scaling_ = fitHalfBlockPicture(grid.columns, pictureRows);
        scaledColumns_ = grid.columns;
        scaledRows_ = pictureRows;
    }
    int cellRows = scaling_.height / 2;
    int left = (grid.columns - scaling_.width) / 2;
    int top = (pictureRows - cellRows) / 2;
    for (int row = 0; row < cellRows; ++row) {
        for (int x = 0; x < scaling_.width; ++x) {
            TerminalColor upper = registerColors_[pixel(adapter, x, row * 2)];
            TerminalColor lower = registerColors_[pixel(adapter, x, row * 2 + 1)];
            TerminalCell cell;
            // Compares terminal colours, not registers, so two registers that map to the same
            // colour also give a solid cell.
            if (upper == lower) {
                cell.solid = true;
                cell.background = upper;
            } else {
                // The glyph's foreground paints the upper pixel and the background shows through
                // as the lower one.
                cell.glyph = kUpperHalfBlock;
                cell.foreground = upper;
                cell.background = lower;
                cell.pixelPair = true;
            }
            grid.at(left + x, top + row) = canonicalCell(cell);
        }
    }
    if (!whole) {
        std::string hint = "Scaled to " + sizeText(scaling_.width, scaling_.height) +
                           " pixels: a 320x100 terminal shows all 320x200, or use "
                           "QX_VIDEO=window.";
        if (static_cast<int>(hint.size()) > grid.columns) {
            hint = "Enlarge to 320x100 or use QX_VIDEO=window.";
        }
        // Built in a grid of its own and copied across the full width, so the bottom row holds the
        // hint and blanks only; substr clips even the shorter hint if it is too wide.
        CellGrid line;
        line.reset(grid.columns, 1, canonicalCell(TerminalCell{}));
        writeLine(line, 0, hint.substr(0, static_cast<size_t>(grid.columns)));
        for (int column = 0; column < grid.columns; ++column) {
            grid.at(column, grid.rows - 1) = line.at(column, 0);
        }
    }
}

}  // namespace qx
