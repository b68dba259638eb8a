/*
 * Runs the main menu: draws the bars, moves the highlighted selection and starts the screen of the
 * chosen entry. The selection is kept as a window row, not an index, so the arrows do arithmetic
 * on rows and the entry is looked up by its row. state.lastKey carries the key from step to step,
 * and a handled arrow or ENTER is replaced by kConsumedKey so that the polling loop does not act
 * on it twice. The menu should be drawn and an entry selected before the loop starts, as the loop
 * draws only in answer to a key.
 */
#include "setup/main_menu.h"

#include <algorithm>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "pc/clock.h"
#include "pc/key_queue.h"
#include "pc/machine.h"
#include "setup/key_capture.h"
#include "setup/screen_frame.h"
#include "setup/settings_files.h"
#include "setup/setup_state.h"
#include "setup/value_editors.h"

namespace qx {

namespace {

constexpr int kLabelColumn = 13;
constexpr int kShadowColumn = 38;
// These rows repeat the ones in kMenuEntries. An entry added or moved there needs them changed
// too, or the arrows stop short of it or land between bars.
constexpr int16_t kFirstEntryRow = 2;
constexpr int16_t kLastEntryRow = 12;
constexpr int16_t kEntryRowStep = 2;
constexpr unsigned kRedrawPauseMs = 100;

const MenuEntry& selectedEntry(const SetupState& state) {
    for (const MenuEntry& entry : kMenuEntries) {
        if (entry.windowRow == state.menuSelection) {
            return entry;
        }
    }
    // A row that matches no bar falls back to the first entry, so the reference is valid for any
    // selection.
    return kMenuEntries.front();
}

// Empties the menu window after a sub-screen, waits a moment and draws the menu again
// with its first entry selected.
void restoreMainScreen(SetupState& state) {
    Machine& machine = state.machine;
    writeHelpLine(state, kMainHelpLine);
    setTextColor(machine, state.colors.panelColor);
    setTextBackground(machine, state.colors.windowColor);
    // Comes before the drawing because drawMainMenu places its text by the rows and columns of
    // this window.
    setWindow(machine, kMenuWindowLeft, kMenuWindowTop, kMenuWindowRight, kMenuWindowBottom);
    clearWindow(machine);
    delayMs(machine, kRedrawPauseMs);
    drawMainMenu(state);
    selectFirstMenuEntry(state);
    // A key left here by a sub-screen, such as ESC, would otherwise be acted on by runMainMenu as
    // soon as the action returns.
    state.lastKey = kConsumedKey;
}

// Runs the action of an entry; gives true when the menu is to be left.
bool runMenuAction(SetupState& state, MenuAction action) {
    switch (action) {
        case MenuAction::CapturePlayer1Keys:
            capturePlayerKeys(state, 1);
            break;
        case MenuAction::CapturePlayer2Keys:
            capturePlayerKeys(state, 2);
            break;
        case MenuAction::EditStartValues:
            editStartValues(state);
            break;
        case MenuAction::EditOptions:
            editOptions(state);
            break;
        case MenuAction::EditWeaponCosts:
            editWeaponCosts(state);
            break;
        case MenuAction::ExitAndSave:
            saveSettings(state.machine, state.records);
            return true;
    }
    restoreMainScreen(state);
    return false;
}

// Rewrites the label of the selected entry in highlightColor.
void highlightMenuEntry(SetupState& state) {
    Machine& machine = state.machine;
    gotoXY(machine, kLabelColumn, state.menuSelection);
    setTextBackground(machine, state.colors.panelColor);
    setTextColor(machine, state.colors.highlightColor);
    writeText(machine, selectedEntry(state).label);
}

}  // namespace

void drawMainMenu(SetupState& state) {
    Machine& machine = state.machine;
    const ScreenColors& colors = state.colors;
    for (const MenuEntry& entry : kMenuEntries) {
        setTextColor(machine, colors.panelColor);
        setTextBackground(machine, colors.windowColor);
        gotoXY(machine, 1, entry.windowRow);
        writeText(machine, kBarText);
        writeLineEnd(machine);

        gotoXY(machine, kLabelColumn, entry.windowRow);
        setTextBackground(machine, colors.panelColor);
        setTextColor(machine, colors.labelColor);
        writeText(machine, entry.label);

        // The shadow takes the end of the bar's row and the whole row below: the bar on row 2 has
        // its shadow on row 3. Entries therefore need two rows each.
        setTextBackground(machine, colors.windowColor);
        setTextColor(machine, colors.shadowColor);
        gotoXY(machine, kShadowColumn, entry.windowRow);
        writeChar(machine, kLowerHalfBlock);
        writeLineEnd(machine);
        writeText(machine, kShadowText);
        writeLineEnd(machine);
    }
}

void selectFirstMenuEntry(SetupState& state) {
    state.menuSelection = kFirstEntryRow;
    highlightMenuEntry(state);
}

void runMainMenu(SetupState& state) {
    Machine& machine = state.machine;
    for (;;) {
        if (keyPressed(machine)) {
            state.lastKey = readKey(machine);
        }
        if (state.lastKey == '8' || state.lastKey == kScanUp) {
            // Stops at the top without wrapping: from row 2 this gives max(0, 2) = 2.
            state.menuSelection = static_cast<int16_t>(
                std::max<int>(state.menuSelection - kEntryRowStep, kFirstEntryRow));
            // Drawing all the bars again returns the old selection to labelColor before the new
            // one is highlighted.
            drawMainMenu(state);
            highlightMenuEntry(state);
            state.lastKey = kConsumedKey;
        }
        if (state.lastKey == '2' || state.lastKey == kScanDown) {
            state.menuSelection = static_cast<int16_t>(
                std::min<int>(state.menuSelection + kEntryRowStep, kLastEntryRow));
            drawMainMenu(state);
            highlightMenuEntry(state);
            state.lastKey = kConsumedKey;
        }
        if (state.lastKey == kKeyEnter) {
            // Done before the action because "EXIT AND SAVE" returns without passing through
            // restoreMainScreen.
            state.lastKey = kConsumedKey;
            if (runMenuAction(state, selectedEntry(state).action)) {
                return;
            }
        }
        if (state.lastKey == kKeyEscape) {
            return;
        }
    }
}

}  // namespace qx
