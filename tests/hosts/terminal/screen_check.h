#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_colors.h"
#include "hosts/terminal/terminal_frame.h"
#include "pc/adapter.h"

namespace qx::test {

// One cell of a tmux pane as capture-pane -e shows it.
struct CapturedCell {
    char32_t glyph = U' ';
    TerminalColor foreground = kDefaultColor;
    TerminalColor background = kDefaultColor;
    bool blink = false;
};

struct CapturedScreen {
    int columns = 0;
    int rows = 0;
    std::vector<CapturedCell> cells;
    const CapturedCell& at(int column, int row) const {
        return cells[static_cast<size_t>(row * columns + column)];
    }
    std::string rowText(int row) const;  // UTF-8
    std::string allText() const;
};

// Reads capture-pane -e -p -N output; colours are kept as the terminal was told them
// (0xRRGGBB from 38;2, an index from 38;5).
CapturedScreen parseCapture(const std::string& capture, int columns, int rows);

// A headless snapshot read back into an adapter: mode, text cells or frame buffer, and
// colour registers. Nothing when its files are missing.
std::optional<Adapter> loadSnapshot(const std::filesystem::path& directory,
                                    const std::string& name);

// Differences (as text, "" for none) between a pane and a text-mode snapshot drawn with
// its top left at (left, top): every glyph, and every colour the cell shows, worked out
// from the attributes, the attribute palette and the colour registers.
std::string compareTextScreen(const CapturedScreen& screen, const Adapter& snapshot,
                              ColorDepth depth, int left, int top);

// Differences between a pane of at least 320x100 and a graphics snapshot: each cell
// shows its two pixels, the upper one in the upper half.
std::string compareWholePicture(const CapturedScreen& screen, const Adapter& snapshot,
                                ColorDepth depth);

// Differences between a pane and a frame: every cell looks as the frame wants it.
std::string compareWithFrame(const CapturedScreen& screen, const TerminalFrame& frame);

}  // namespace qx::test
