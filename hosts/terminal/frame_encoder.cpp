/*
 * Turns a frame of character cells into a short run of escape sequences and UTF-8 that brings a
 * terminal from its last known picture to the new one. encode compares the frame with shown_ and,
 * for each differing cell, calls moveTo to get there and drawCell to set colours and print. The
 * choices rest on a model of the terminal: its cells, pen, cursor position and cursor look. Every
 * sequence sent must be matched by a change to that model, and the output must reach the terminal
 * complete and in order, or later updates start from a wrong picture.
 */
#include "hosts/terminal/frame_encoder.h"

#include <charconv>

#include "pc/cp437.h"

namespace qx {
namespace {

// Updates larger than this are wrapped in synchronized output, so that terminals that
// know it show them at once rather than as they arrive.
constexpr size_t kSynchronizeAbove = 1024;

void appendNumber(std::string& out, int value) {
    // Room for a sign and the ten digits of a 32-bit int. to_chars writes no terminating zero,
    // hence the append by range.
    char digits[12];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    out.append(digits, end);
}

// CSI n <final>, leaving out n when it is 1.
void appendCsiCount(std::string& out, int count, char final) {
    // Terminals take a count of 0 as 1, so callers pass positive distances only.
    out += "\x1b[";
    if (count != 1)
        appendNumber(out, count);
    out += final;
}

// Takes 0-based positions and sends 1-based ones, dropping parameters that equal the default of 1.
// Column 0, row 0 gives ESC[H; column 0, row 4 gives ESC[5H; column 9, row 0 gives ESC[1;10H.
void appendCursorPosition(std::string& out, int column, int row) {
    out += "\x1b[";
    if (row != 0 || column != 0)
        appendNumber(out, row + 1);
    if (column != 0) {
        out += ';';
        appendNumber(out, column + 1);
    }
    out += 'H';
}

size_t utf8Size(char32_t glyph) {
    return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
}

}  // namespace

void FrameEncoder::clearScreen(int columns, int rows, std::string& out) {
    // The attributes are reset before the erase because many terminals erase with the current
    // background. The cursor is sent home separately, since the erase does not move it.
    out += "\x1b[0m\x1b[H\x1b[2J";
    pen_ = Pen{};
    cursorColumn_ = 0;
    cursorRow_ = 0;
    // A cleared terminal shows blanks in its own colours.
    shown_.reset(columns, rows, canonicalCell(TerminalCell{}));
}

// Picks, among glyphs that look the same, the one needing fewer pen changes. The answer depends on
// pen_, so it holds only until the pen changes. kAnyColor marks a colour that does not show in the
// chosen form.
TerminalCell FrameEncoder::drawnAs(const TerminalCell& cell) const {
    if (cell.solid) {
        // With a blue on black pen, a solid blue cell is a full block in the pen's own foreground,
        // with no colour change. A blinking pen would make the block flash, so then a blank is
        // used.
        if (pen_.background != cell.background && pen_.foreground == cell.background &&
            !pen_.blink) {
            return {kFullBlock, cell.background, kAnyColor, false, false, false};
        }
        return {U' ', kAnyColor, cell.background, false, false, false};
    }
    if (cell.pixelPair) {
        auto changes = [&](TerminalColor foreground, TerminalColor background) {
            return (pen_.foreground != foreground) + (pen_.background != background);
        };
        // The lower half block with swapped colours shows the same two pixels. With a white on
        // black pen, black above white costs two changes as an upper half and none as a lower
        // half. A tie keeps the upper half.
        if (changes(cell.background, cell.foreground) < changes(cell.foreground, cell.background)) {
            return {kLowerHalfBlock, cell.background, cell.foreground, false, false, false};
        }
        return {kUpperHalfBlock, cell.foreground, cell.background, false, false, false};
    }
    return cell;
}

bool FrameEncoder::penDraws(const TerminalCell& cell) const {
    TerminalCell drawn = drawnAs(cell);
    // Blink is ignored for a blank, which has no strokes to flash.
    return (drawn.foreground == kAnyColor || drawn.foreground == pen_.foreground) &&
           (drawn.background == kAnyColor || drawn.background == pen_.background) &&
           (drawn.blink == pen_.blink || isBlankGlyph(drawn.glyph));
}

// Appends bare parameters, which setPen joins into one sequence. In true colour, 0xFF8000 as
// foreground gives 38;2;255;128;0; otherwise the value is sent as a palette index.
void FrameEncoder::appendColor(bool foreground, TerminalColor color, std::string& out) const {
    if (color == kDefaultColor) {
        out += foreground ? "39" : "49";
    } else if (depth_ == ColorDepth::TrueColor) {
        out += foreground ? "38;2;" : "48;2;";
        appendNumber(out, static_cast<int>((color >> 16) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>((color >> 8) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>(color & 0xFF));
    } else {
        out += foreground ? "38;5;" : "48;5;";
        appendNumber(out, static_cast<int>(color));
    }
}

void FrameEncoder::setPen(const TerminalCell& cell, std::string& out) {
    if (penDraws(cell))
        return;
    // Starting from the present pen keeps whatever the cell leaves open, so kAnyColor never gets
    // into pen_ here.
    Pen wanted = pen_;
    if (cell.foreground != kAnyColor)
        wanted.foreground = cell.foreground;
    if (cell.background != kAnyColor)
        wanted.background = cell.background;
    if (!isBlankGlyph(cell.glyph) && !cell.solid)
        wanted.blink = cell.blink;
    out += "\x1b[";
    if (wanted.foreground == kDefaultColor && wanted.background == kDefaultColor && !wanted.blink) {
        // A reset is shorter than naming both default colours.
    } else {
        // Since penDraws said no, at least one attribute differs and gets written. That matters: a
        // sequence without parameters would reset everything.
        bool first = true;
        auto separate = [&] {
            if (!first)
                out += ';';
            first = false;
        };
        if (wanted.blink != pen_.blink) {
            separate();
            out += wanted.blink ? "5" : "25";
        }
        if (wanted.foreground != pen_.foreground) {
            separate();
            appendColor(true, wanted.foreground, out);
        }
        if (wanted.background != pen_.background) {
            separate();
            appendColor(false, wanted.background, out);
        }
    }
    out += 'm';
    pen_ = wanted;
}

void FrameEncoder::drawCell(const TerminalCell& cell, std::string& out) {
    // The form is chosen once, before setPen alters the pen it was chosen for, so glyph and
    // colours belong together.
    TerminalCell drawn = drawnAs(cell);
    setPen(drawn, out);
    appendUtf8(out, drawn.glyph);
}

// Takes the shortest way to a cell. The absolute position always works and is the one to beat; the
// others need a known starting point, and a negative cursorRow_ means there is none.
void FrameEncoder::moveTo(const CellGrid& next, int column, int row, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_)
        return;
    const int columns = next.columns;
    std::string best;
    appendCursorPosition(best, column, row);

    auto consider = [&](const std::string& candidate) {
        if (candidate.size() < best.size())
            best = candidate;
    };
    bool known = cursorRow_ >= 0;
    // After a glyph in the last column the terminal holds the cursor there until the next glyph
    // wraps it. The model then has column == columns, and moves counted from it would be off by
    // one.
    bool waitingToWrap = known && cursorColumn_ >= columns;
    if (known && row == cursorRow_ && !waitingToWrap && column > cursorColumn_) {
        std::string forward;
        appendCsiCount(forward, column - cursorColumn_, 'C');
        consider(forward);
        // Redrawing a few unchanged cells that the pen already draws can be shorter.
        size_t redrawSize = 0;
        // The skipped cells already show what next holds, so printing them again changes nothing.
        // Two ASCII cells cost 2 bytes against 4 for ESC[2C, while two half blocks cost 6 and
        // lose.
        bool redrawable = column - cursorColumn_ <= 4;
        for (int c = cursorColumn_; redrawable && c < column; ++c) {
            const TerminalCell& cell = next.at(c, row);
            redrawable = penDraws(cell);
            redrawSize += utf8Size(drawnAs(cell).glyph);
        }
        if (redrawable && redrawSize < best.size()) {
            for (int c = cursorColumn_; c < column; ++c) {
                appendUtf8(out, drawnAs(next.at(c, row)).glyph);
            }
            cursorColumn_ = column;
            return;
        }
    }
    if (known && row == cursorRow_ && !waitingToWrap && column < cursorColumn_) {
        std::string back;
        appendCsiCount(back, cursorColumn_ - column, 'D');
        consider(back);
    }
    if (known && row >= cursorRow_ && row - cursorRow_ <= 2) {
        // A carriage return also ends the wait to wrap; line feeds above the last row
        // never scroll.
        std::string lineStart = "\r";
        // From row 3 to column 0 of row 4 this is 2 bytes, against 4 for ESC[5H. After the
        // carriage return the forward count is simply the target column.
        lineStart.append(static_cast<size_t>(row - cursorRow_), '\n');
        if (column > 0)
            appendCsiCount(lineStart, column, 'C');
        consider(lineStart);
    }
    out += best;
    cursorColumn_ = column;
    cursorRow_ = row;
}

void FrameEncoder::encode(const TerminalFrame& frame, std::string& out) {
    const CellGrid& next = frame.grid;
    std::string body;
    if (shown_.columns != next.columns || shown_.rows != next.rows) {
        clearScreen(next.columns, next.rows, body);
    }
    for (int row = 0; row < next.rows; ++row) {
        for (int column = 0; column < next.columns; ++column) {
            const TerminalCell& cell = next.at(column, row);
            if (cell == shown_.at(column, row))
                continue;
            moveTo(next, column, row, body);
            drawCell(cell, body);
            // Keeps the frame's own cell rather than the form drawn, which varies with the pen and
            // would make an unchanged cell look different next time.
            shown_.at(column, row) = cell;
            ++cursorColumn_;
        }
    }

    const TerminalCursor& cursor = frame.cursor;
    // Drawing or clearing moves the terminal's cursor, so a visible one must be put back even if
    // the frame's cursor stayed where it was.
    bool cellsDrawn = !body.empty();
    if (cursor.visible) {
        if (cellsDrawn || cursor.column != shownCursor_.column || cursor.row != shownCursor_.row ||
            !shownCursor_.visible) {
            moveTo(next, cursor.column, cursor.row, body);
        }
        if (!shownCursor_.visible || cursor.block != shownCursor_.block) {
            body += cursor.block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on the PC
        }
        // Shown last, once placed and shaped, so that it does not appear at its old place first.
        if (!shownCursor_.visible)
            body += "\x1b[?25h";
    } else if (shownCursor_.visible) {
        body += "\x1b[?25l";
    }
    shownCursor_ = cursor;

    // The size is known only when the body is complete, which is why it is built apart from out.
    // The wrapping adds 16 bytes, little beside an update of over 1024.
    if (body.size() > kSynchronizeAbove) {
        out += "\x1b[?2026h";
        out += body;
        out += "\x1b[?2026l";
    } else {
        out += body;
    }
}

}  // namespace qx
