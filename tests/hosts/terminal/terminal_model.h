/*
 * Replays encoder output into a grid of cells and compares the result with the frame that was
 * meant to be shown. feed() splits the bytes into control characters, escape sequences and glyphs;
 * escape() moves the cursor, erases, or hands colours to graphicRendition(), and print() stamps
 * the current colours into a cell. Cursor, colours and the wrap state last from one feed() to the
 * next, so a frame may build on the one before. A sequence or UTF-8 character must not be split
 * between two calls.
 */
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_frame.h"
#include "pc/cp437.h"
#include "tests/hosts/terminal/csi_parameters.h"

namespace qx::test {

// A small model of a terminal that understands exactly the sequences the frame encoder
// may send; anything else fails the test. It shows what a person would see.
class TerminalModel {
  public:
    // The defaults are those of a blank screen, so cells never written compare as spaces in the
    // default colours.
    struct Cell {
        char32_t glyph = U' ';
        TerminalColor foreground = kDefaultColor;
        TerminalColor background = kDefaultColor;
        bool blink = false;
    };

    TerminalModel(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

    // The fatal assertions return from here at once, leaving the remaining bytes unread and the
    // model as it was at that point.
    void feed(std::string_view bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            uint8_t byte = static_cast<uint8_t>(bytes[at]);
            if (byte == 0x1B) {
                at = escape(bytes, at);
            } else if (byte == '\r') {
                column_ = 0;
                wrapPending_ = false;
                ++at;
            } else if (byte == '\n') {
                ASSERT_LT(row_, rows_ - 1) << "a line feed on the last row scrolls";
                // A line feed keeps the column: from column 5 of row 2 it goes to column 5 of row
                // 3.
                ++row_;
                wrapPending_ = false;
                ++at;
            } else if (byte < 0x20) {
                ADD_FAILURE() << "unexpected control byte " << int(byte);
                ++at;
            } else {
                // Nothing here advances the index, so decodeUtf8 has to move it past the character
                // or the loop would not end.
                std::optional<char32_t> glyph = decodeUtf8(bytes, at);
                ASSERT_TRUE(glyph.has_value()) << "malformed UTF-8";
                print(*glyph);
            }
        }
    }

    // Cells are stored row by row: in 80 columns, column 3 of row 2 is index 163. The position is
    // not range-checked.
    const Cell& at(int column, int row) const {
        return cells_[static_cast<size_t>(row * columns_ + column)];
    }
    bool cursorVisible() const { return cursorVisible_; }
    int cursorColumn() const { return column_; }
    int cursorRow() const { return row_; }

    // Whether a person would see the cell as the frame wants it.
    static bool looksLike(const Cell& shown, const TerminalCell& wanted) {
        // A solid cell is one plain colour, which a space shows through its background and a full
        // block through its foreground. A blinking block would not stay plain, while blink does
        // not matter on a space.
        if (wanted.solid) {
            if (shown.glyph == U' ')
                return shown.background == wanted.background;
            return shown.glyph == kFullBlock && shown.foreground == wanted.background &&
                   !shown.blink;
        }
        // The lower half block paints its foreground in the bottom half, so it shows the same two
        // pixels as an upper half block with the colours exchanged.
        if (wanted.pixelPair && shown.glyph == kLowerHalfBlock) {
            return shown.foreground == wanted.background && shown.background == wanted.foreground;
        }
        if (shown.glyph != wanted.glyph)
            return false;
        // The shown cell is put into canonical form first, so that different encodings of the same
        // appearance compare equal.
        TerminalCell canonical = canonicalCell(
            {shown.glyph, shown.foreground, shown.background, shown.blink, false, false});
        // The screen cannot tell whether a glyph was meant as a pixel pair, so the flag is taken
        // from the wanted cell and cannot cause a mismatch.
        canonical.pixelPair = wanted.pixelPair;
        return canonical == wanted;
    }

    // Every mismatch between the model and the frame, as text ("" when it shows it).
    std::string differences(const TerminalFrame& frame) const {
        std::string text;
        for (int row = 0; row < rows_; ++row) {
            for (int column = 0; column < columns_; ++column) {
                const Cell& shown = at(column, row);
                // The frame is read at the model's size, so its grid must have at least as many
                // columns and rows.
                const TerminalCell& wanted = frame.grid.at(column, row);
                if (!looksLike(shown, wanted)) {
                    text +=
                        "cell " + std::to_string(column) + "," + std::to_string(row) + " shows " +
                        describe(shown.glyph, shown.foreground, shown.background, shown.blink) +
                        " for " +
                        describe(wanted.glyph, wanted.foreground, wanted.background, wanted.blink) +
                        (wanted.solid ? " solid" : "") + (wanted.pixelPair ? " pair" : "") + "; ";
                }
            }
        }
        if (frame.cursor.visible != cursorVisible_)
            text += "cursor visibility; ";
        // A hidden cursor may be anywhere. A visible one must not be waiting to wrap, even when
        // its column is the wanted one.
        if (frame.cursor.visible &&
            (frame.cursor.column != column_ || frame.cursor.row != row_ || wrapPending_)) {
            text += "cursor position; ";
        }
        return text;
    }

  private:
    static std::string describe(char32_t glyph, TerminalColor foreground, TerminalColor background,
                                bool blink) {
        // The code point and colours are printed in decimal, so "A" appears as U+65.
        std::string text = "U+" + std::to_string(static_cast<uint32_t>(glyph)) + " " +
                           std::to_string(foreground) + "/" + std::to_string(background);
        return blink ? text + " blinking" : text;
    }

    void print(char32_t glyph) {
        if (wrapPending_) {
            ADD_FAILURE() << "a character after the last column wraps the line";
            return;
        }
        cells_[static_cast<size_t>(row_ * columns_ + column_)] = {glyph, foreground_, background_,
                                                                  blink_};
        // The cursor stays on the last column after filling it: in 80 columns, a glyph at column
        // 79 leaves column_ at 79 with the wrap pending. The next glyph fails unless a carriage
        // return, line feed or position comes first.
        if (column_ == columns_ - 1) {
            wrapPending_ = true;
        } else {
            ++column_;
        }
    }

    // Returns the index after the sequence. On a broken one it returns the end of the bytes, which
    // stops feed() instead of printing the remains as text.
    size_t escape(std::string_view bytes, size_t at) {
        if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
            ADD_FAILURE() << "unexpected escape sequence";
            return bytes.size();
        }
        size_t end = at + 2;
        // The first byte from 0x40 to 0x7E ends the sequence. For ESC [ 12;5H starting at 0, end
        // is 6, the parameters are "12;5" and the return value is 7; the cursor lands on row 11,
        // column 4, counted from zero.
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E))
            ++end;
        if (end >= bytes.size()) {
            ADD_FAILURE() << "unfinished sequence";
            return bytes.size();
        }
        std::string_view parameters = bytes.substr(at + 2, end - at - 2);
        char final = bytes[end];
        std::vector<int> values = csiParameters(parameters);
        // A missing or zero count means 1, as terminals read it.
        int first = values.empty() || values[0] == 0 ? 1 : values[0];
        switch (final) {
            case 'H':
                row_ = first - 1;
                column_ = values.size() > 1 && values[1] > 0 ? values[1] - 1 : 0;
                EXPECT_TRUE(row_ < rows_ && column_ < columns_) << "position off the screen";
                wrapPending_ = false;
                break;
            case 'C':
                EXPECT_FALSE(wrapPending_) << "cursor forward while waiting to wrap";
                // Not clamped as a real terminal would do, so that a move past the edge is
                // noticed.
                column_ += first;
                EXPECT_LT(column_, columns_);
                break;
            case 'D':
                EXPECT_FALSE(wrapPending_) << "cursor back while waiting to wrap";
                column_ -= first;
                EXPECT_GE(column_, 0);
                break;
            case 'J':
                EXPECT_EQ(parameters, "2");
                // Erasing fills with the current background, so the colour set before the erase
                // matters. The cursor stays where it is.
                for (Cell& cell : cells_)
                    cell = {U' ', kDefaultColor, background_, false};
                break;
            case 'm':
                graphicRendition(values);
                break;
            case 'h':
            case 'l':
                if (parameters == "?25") {
                    cursorVisible_ = final == 'h';
                } else {
                    // Synchronized output brackets an update without changing the picture, so it
                    // is accepted and has no effect.
                    EXPECT_EQ(parameters, "?2026");
                }
                break;
            case 'q':
                // The space is below 0x40 and therefore still counts as part of the parameters.
                // These are the blinking block and blinking underline shapes.
                EXPECT_TRUE(parameters == "1 " || parameters == "3 ") << parameters;
                break;
            default:
                ADD_FAILURE() << "unexpected final " << final;
        }
        return end + 1;
    }

    void graphicRendition(const std::vector<int>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            int value = values[i];
            if (value == 0) {
                foreground_ = background_ = kDefaultColor;
                blink_ = false;
            } else if (value == 5 || value == 25) {
                blink_ = value == 5;
            } else if (value == 39) {
                foreground_ = kDefaultColor;
            } else if (value == 49) {
                background_ = kDefaultColor;
            } else if ((value == 38 || value == 48) && i + 1 < values.size()) {
                TerminalColor color = 0;
                if (values[i + 1] == 2 && i + 4 < values.size()) {
                    // 38;2;255;128;0 gives 0xFF8000. Skipping the four values used keeps them from
                    // being read as renditions of their own.
                    color = (values[i + 2] << 16) | (values[i + 3] << 8) | values[i + 4];
                    i += 4;
                } else if (values[i + 1] == 5 && i + 2 < values.size()) {
                    // The palette index is stored as it is: 38;5;130 gives 130, the same number as
                    // RGB 0,0,130. The cell does not record which form was sent.
                    color = static_cast<TerminalColor>(values[i + 2]);
                    i += 2;
                } else {
                    ADD_FAILURE() << "malformed colour";
                }
                (value == 38 ? foreground_ : background_) = color;
            } else {
                ADD_FAILURE() << "unexpected rendition " << value;
            }
        }
    }

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    int column_ = 0;
    int row_ = 0;
    // Set while the last column has been filled and the cursor still stands on it.
    bool wrapPending_ = false;
    // The colours and blink given to the next glyphs; they change only through graphicRendition().
    TerminalColor foreground_ = kDefaultColor;
    TerminalColor background_ = kDefaultColor;
    bool blink_ = false;
    bool cursorVisible_ = false;
};

}  // namespace qx::test
