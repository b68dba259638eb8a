#pragma once

#include <cstddef>
#include <string>

#include "chooser/chooser_entries.h"

namespace qx {

class Machine;

// Entries shown at once; a longer list scrolls.
inline constexpr size_t kChooserListRows = 10;

// What the chooser's panel shows.
struct ChooserView {
    ChooserKind kind = ChooserKind::Levels;
    const ChooserFolder* folder = nullptr;
    size_t selection = 0;
    size_t firstShown = 0;  // the entry on the list's top row
    std::string typedName;  // the name field, code page 437
    std::string message;    // a line about the last key, or empty
};

// The chooser's screen in the setup screen's style: the title line, the blue backdrop, the
// blue window with the light grey panel and its shadow, the help line. Leaves the cursor
// hidden.
void drawChooserScreen(Machine& machine, ChooserKind kind);

// The panel's contents: the folder's path, the list with the selection, the name field
// and the message line.
void drawChooserPanel(Machine& machine, const ChooserView& view);

// A question in a small panel of its own over the chooser (the sub-screens' frame), its
// lines in black and the answers on the last line in white.
void drawChooserQuestion(Machine& machine, const std::vector<std::string>& lines,
                         const std::string& answers);

// The whole screen as a program finds it when it starts: one window, light grey on black,
// the cursor at the top left.
void resetTextScreen(Machine& machine);

}  // namespace qx
