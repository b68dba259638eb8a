/*
 * Runs the three value editors with one shared loop; the screens differ only in the ValueScreen
 * table each passes in. The loop draws the frame, labels and values once, then turns keys into
 * marker moves or value steps and redraws just the cells concerned. Steps and limits come from the
 * row's table entry. Changes go straight into state.records.settings, so leaving a screen has
 * nothing to copy back and no way to undo.
 */
#include "setup/value_editors.h"

#include <algorithm>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "pc/key_queue.h"
#include "setup/screen_frame.h"
#include "setup/setup_state.h"
#include "setup/value_rows.h"

namespace qx {

namespace {

constexpr std::string_view kValueHelpLine =
    "   UP/DOWN ARROWS = SELECT  \xB3  LEFT/RIGHT ARROWS = CHANGE                    ";
// At 77 characters the line ends short of the last cell of row 25, where a write would scroll the
// screen.
static_assert(kValueHelpLine.size() == 77);

constexpr int kMarkerColumn = 5;
constexpr int kLabelColumn = 7;
constexpr int kHeadingRow = 3;
constexpr int kValueColumn = 31;

// Sets no colours itself: the caller must have the panel background and the highlight colour in
// force. In an OnOff row 1 is ON and any other value is OFF.
void showValue(Machine& machine, const ValueRow& row, const GameSettings& settings) {
    gotoXY(machine, kValueColumn, row.windowRow);
    const int32_t value = settingValue(settings, row.field);
    if (row.display == ValueDisplay::OnOff) {
        writeText(machine, value == 1 ? "ON" : "OFF");
    } else {
        writeInt(machine, value);
    }
}

// Blanks the old text first, since a shorter value would leave digits behind: LIVES going from 10
// to 9 would otherwise read 90.
void rewriteValue(Machine& machine, const ValueRow& row, const GameSettings& settings) {
    gotoXY(machine, row.blankOutColumn, row.windowRow);
    for (int i = 0; i < row.blankOutWidth; ++i) {
        writeChar(machine, ' ');
    }
    showValue(machine, row, settings);
}

void drawMarker(SetupState& state, const ValueScreen& screen, int selectedRow) {
    Machine& machine = state.machine;
    setTextBackground(machine, state.colors.panelColor);
    setTextColor(machine, state.colors.highlightColor);
    // Clearing the marker column of every row saves the caller from remembering where the marker
    // stood.
    for (const ValueRow& row : screen.rows) {
        gotoXY(machine, kMarkerColumn, row.windowRow);
        writeChar(machine, ' ');
    }
    gotoXY(machine, kMarkerColumn, selectedRow);
    writeChar(machine, '*');
}

// The rows of a screen lie rowStep apart, so the selected row is found; the first row is only a
// fallback, and the table must not be empty.
const ValueRow& rowAt(const ValueScreen& screen, int windowRow) {
    for (const ValueRow& row : screen.rows) {
        if (row.windowRow == windowRow) {
            return row;
        }
    }
    return screen.rows.front();
}

// The mechanism all three share.
void runValueScreen(SetupState& state, const ValueScreen& screen) {
    Machine& machine = state.machine;
    const ScreenColors& colors = state.colors;
    GameSettings& settings = state.records.settings;
    const int firstRow = screen.rows.front().windowRow;
    const int lastRow = screen.rows.back().windowRow;

    // The help line makes the whole screen the window, so it has to come before the frame, which
    // sets the menu window that all later positions count from.
    writeHelpLine(state, kValueHelpLine);
    drawSubScreenFrame(state);
    setTextBackground(machine, colors.panelColor);
    setTextColor(machine, colors.labelColor);
    gotoXY(machine, kLabelColumn, kHeadingRow);
    writeText(machine, screen.heading);
    setTextBackground(machine, colors.panelColor);
    setTextColor(machine, colors.labelColor);
    for (const ValueRow& row : screen.rows) {
        gotoXY(machine, kLabelColumn, row.windowRow);
        writeText(machine, row.label);
    }

    int selectedRow = firstRow;
    setTextBackground(machine, colors.panelColor);
    setTextColor(machine, colors.highlightColor);
    gotoXY(machine, kMarkerColumn, selectedRow);
    writeChar(machine, '*');
    // Values, markers and blank-outs are all written white on light grey from here on.
    for (const ValueRow& row : screen.rows) {
        showValue(machine, row, settings);
    }

    for (;;) {
        // lastKey is tested on each pass, even when no new key was read, so a branch that acts
        // must consume it or one press would repeat.
        if (keyPressed(machine)) {
            state.lastKey = readKey(machine);
        }
        // H, P, K and M are the PC scan codes 72, 80, 75 and 77 of the up, down, left and right
        // arrows; the digits are the same directions on the number pad.
        if (state.lastKey == '8' || state.lastKey == 'H') {
            // Moving up from row 5 in steps of 2 gives 3, which is held to row 5: the marker stops
            // at the ends and does not wrap.
            selectedRow = std::max(selectedRow - screen.rowStep, firstRow);
            drawMarker(state, screen, selectedRow);
            state.lastKey = kConsumedKey;
        }
        if (state.lastKey == '2' || state.lastKey == 'P') {
            selectedRow = std::min(selectedRow + screen.rowStep, lastRow);
            drawMarker(state, screen, selectedRow);
            state.lastKey = kConsumedKey;
        }
        if (state.lastKey == '4' || state.lastKey == 'K') {
            const ValueRow& row = rowAt(screen, selectedRow);
            setSettingValue(settings, row.field,
                            decreasedValue(row, settingValue(settings, row.field)));
            rewriteValue(machine, row, settings);
            state.lastKey = kConsumedKey;
        }
        if (state.lastKey == '6' || state.lastKey == 'M') {
            const ValueRow& row = rowAt(screen, selectedRow);
            setSettingValue(settings, row.field,
                            increasedValue(row, settingValue(settings, row.field)));
            rewriteValue(machine, row, settings);
            state.lastKey = kConsumedKey;
        }
        if (state.lastKey == kKeyEscape) {
            state.lastKey = kConsumedKey;
            return;
        }
    }
}

}  // namespace

void editStartValues(SetupState& state) {
    runValueScreen(state, startValuesScreen());
}
void editOptions(SetupState& state) {
    runValueScreen(state, optionsScreen());
}
void editWeaponCosts(SetupState& state) {
    runValueScreen(state, weaponCostsScreen());
}

}  // namespace qx
