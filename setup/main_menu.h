#pragma once

#include <array>
#include <string_view>

namespace qx {

struct SetupState;

enum class MenuAction {
    CapturePlayer1Keys,
    CapturePlayer2Keys,
    EditStartValues,
    EditOptions,
    EditWeaponCosts,
    ExitAndSave,
};

struct MenuEntry {
    std::string_view label;
    int windowRow;
    MenuAction action;
};

inline constexpr std::array<MenuEntry, 6> kMenuEntries = {{
    {"PLAYER 1 KEYS", 2, MenuAction::CapturePlayer1Keys},
    {"PLAYER 2 KEYS", 4, MenuAction::CapturePlayer2Keys},
    {"START VALUES", 6, MenuAction::EditStartValues},
    {"OPTIONS", 8, MenuAction::EditOptions},
    {"COST OF WEAPONS", 10, MenuAction::EditWeaponCosts},
    {"EXIT AND SAVE", 12, MenuAction::ExitAndSave},
}};

inline constexpr std::string_view kMainHelpLine =
    "  ARROWS = SELECT  \xB3  ENTER = ACCEPT  \xB3  ESC = LEAVE, NO SAVING                ";
static_assert(kMainHelpLine.size() == 79);

// Draws the six bars with their labels in labelColor and their shadows; the menu window
// must be the console window.
void drawMainMenu(SetupState& state);

// Selects "PLAYER 1 KEYS" and highlights it.
void selectFirstMenuEntry(SetupState& state);

// Polls the keyboard and runs the entries' actions until ESC is read (nothing saved) or
// "EXIT AND SAVE" has saved the settings.
void runMainMenu(SetupState& state);

}  // namespace qx
