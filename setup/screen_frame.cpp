/*
 * Paints the panel that sub-screens are drawn on, and the help line at the bottom of the screen.
 * Both functions change the console window as well as the colours, so their order matters: a
 * caller that wants both writes the help line first and the frame second, which leaves later
 * positions relative to the menu window.
 */
#include "setup/screen_frame.h"

#include "dos/console.h"
#include "setup/setup_state.h"

namespace qx {

void drawSubScreenFrame(SetupState& state) {
    Machine& machine = state.machine;
    const ScreenColors& colors = state.colors;
    setWindow(machine, kMenuWindowLeft, kMenuWindowTop, kMenuWindowRight, kMenuWindowBottom);
    setTextColor(machine, colors.panelColor);
    setTextBackground(machine, colors.windowColor);
    // The bars fill window columns 4 to 37, which leaves column 38 and row 13 for the shadow.
    for (int row = 2; row <= 12; ++row) {
        gotoXY(machine, 1, row);
        writeText(machine, kBarText);
        writeLineEnd(machine);
    }
    gotoXY(machine, 1, 13);
    setTextBackground(machine, colors.windowColor);
    setTextColor(machine, colors.shadowColor);
    writeText(machine, kShadowText);

    // The right-hand shadow stands half a row lower than the panel.
    gotoXY(machine, 38, 2);
    writeChar(machine, kLowerHalfBlock);
    for (int row = 3; row <= 12; ++row) {
        gotoXY(machine, 38, row);
        writeChar(machine, kFullBlock);
    }
    gotoXY(machine, 38, 13);
    writeChar(machine, kUpperHalfBlock);
}

void writeHelpLine(SetupState& state, std::string_view text) {
    Machine& machine = state.machine;
    setWindow(machine, 1, 1, 80, 25);
    setTextColor(machine, kHelpLineColor);
    setTextBackground(machine, kHelpLineBackground);
    gotoXY(machine, 1, kHelpLineRow);
    writeText(machine, text);
}

}  // namespace qx
