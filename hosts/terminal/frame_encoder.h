#pragma once

#include <string>

#include "hosts/terminal/terminal_colors.h"
#include "hosts/terminal/terminal_frame.h"

namespace qx {

// Turns frames into the bytes that make a terminal show them. It remembers what the
// terminal shows and sends only the cells that changed, with the shortest cursor moves and
// colour changes it can: nothing at all for an unchanged frame.
class FrameEncoder {
  public:
    explicit FrameEncoder(ColorDepth depth) : depth_(depth) {}

    // Forgets what the terminal shows (after a resize or a resume): the next frame
    // clears the screen and draws every cell.
    void invalidate() { shown_.reset(0, 0); }

    // Appends the bytes that turn what the terminal shows into frame.
    void encode(const TerminalFrame& frame, std::string& out);

  private:
    struct Pen {
        TerminalColor foreground = kDefaultColor;
        TerminalColor background = kDefaultColor;
        bool blink = false;
    };

    void clearScreen(int columns, int rows, std::string& out);
    void moveTo(const CellGrid& next, int column, int row, std::string& out);
    // The glyph and colours a cell is drawn with, given the current pen.
    TerminalCell drawnAs(const TerminalCell& cell) const;
    bool penDraws(const TerminalCell& cell) const;
    void drawCell(const TerminalCell& cell, std::string& out);
    void setPen(const TerminalCell& cell, std::string& out);
    void appendColor(bool foreground, TerminalColor color, std::string& out) const;

    ColorDepth depth_;
    CellGrid shown_;
    Pen pen_;
    // The terminal's cursor; column == columns after a write into the last column, where
    // the terminal waits to wrap.
    int cursorColumn_ = -1;
    int cursorRow_ = -1;
    TerminalCursor shownCursor_;
};

}  // namespace qx
