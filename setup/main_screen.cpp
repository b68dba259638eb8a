#include "setup/main_screen.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/console.h"
#include "dos/program_end.h"
#include "dos/text_cursor.h"
#include "pc/machine.h"
#include "pc/program_status.h"
#include "setup/main_menu.h"
#include "setup/screen_frame.h"
#include "setup/settings_files.h"
#include "setup/setup_state.h"
#include "setup/unsaved_settings.h"

namespace qx {

namespace {

constexpr uint8_t kBackdropCharacter = 176;
// Every cell but the last: writing the last one would scroll the screen.
constexpr int kBackdropCellCount = 1999;

constexpr std::string_view kTitle =
    "                            BLORVIK-ZAP  SETUP-SCREEN                           ";
static_assert(kTitle.size() == 80);

// Builds the main screen while the colour registers are black, then fades it in.
void startUp(SetupState& state) {
    Machine& machine = state.machine;
    const ScreenColors& colors = state.colors;
    state.records.keysCaptured = {0, 0};
    state.colors = ScreenColors{};
    state.menuSelection = 2;

    state.vga.savePalette();
    state.vga.blackOutPalette();
    hideTextCursor(machine);
    setTextBackground(machine, kBlack);
    clearWindow(machine);

    readSetupFile(machine, state.records.settings);
    // The host's title names the file the screen edits, and what EXIT AND SAVE could not
    // write, which the person is told now rather than after the session's work.
    const std::vector<std::string> problems = settingsSaveProblems(machine);
    warnOfUnsaveableSettings(machine, problems);
    ProgramStatus status;
    status.programName = "qxsetup";
    status.fileName = kSetupFileName;
    status.warning = settingsSaveWarning(problems);
    machine.reportStatus(status);

    setTextColor(machine, colors.fillColor);
    setTextBackground(machine, colors.fillBackground);
    for (int i = 0; i < kBackdropCellCount; ++i) {
        writeChar(machine, kBackdropCharacter);
    }
    setTextColor(machine, kTitleColor);
    setTextBackground(machine, kTitleBackground);
    gotoXY(machine, 1, 1);
    writeText(machine, kTitle);
    writeLineEnd(machine);
    writeHelpLine(state, kMainHelpLine);

    setTextColor(machine, colors.panelColor);
    setTextBackground(machine, colors.windowColor);
    setWindow(machine, kMenuWindowLeft, kMenuWindowTop, kMenuWindowRight, kMenuWindowBottom);
    clearWindow(machine);
    drawMainMenu(state);
    selectFirstMenuEntry(state);

    state.vga.fadeIn(0);
}

// Fades the menu away and brings the colours back on an empty screen.
[[noreturn]] void shutDown(SetupState& state) {
    Machine& machine = state.machine;
    setWindow(machine, 1, 1, 80, 25);
    setTextBackground(machine, kBlack);
    state.vga.fadeOut(0);
    clearWindow(machine);
    state.vga.fadeIn(0);
    showTextCursor(machine);
    halt(machine, 0);
}

}  // namespace

void runSetupScreen(Machine& machine) {
    SetupState state(machine);
    startUp(state);
    runMainMenu(state);
    shutDown(state);
}

}  // namespace qx
