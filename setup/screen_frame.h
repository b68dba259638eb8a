#pragma once

#include <cstdint>
#include <string_view>

namespace qx {

struct SetupState;

// The central window of every setup screen: screen columns 20 to 60, rows 5 to 18. Window
// column c, row r is screen column c + 19, row r + 4.
inline constexpr int kMenuWindowLeft = 20;
inline constexpr int kMenuWindowTop = 5;
inline constexpr int kMenuWindowRight = 60;
inline constexpr int kMenuWindowBottom = 18;

// A light grey bar (drawn in panelColor on windowColor): 3 blanks, then 34 full blocks.
inline constexpr std::string_view kBarText =
    "   \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB"
    "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB";

// The drop shadow under a bar: 4 blanks, then 34 upper half blocks.
inline constexpr std::string_view kShadowText =
    "    \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF";

static_assert(kBarText.size() == 37);
static_assert(kShadowText.size() == 38);

inline constexpr uint8_t kLowerHalfBlock = 220;
inline constexpr uint8_t kFullBlock = 219;
inline constexpr uint8_t kUpperHalfBlock = 223;

// Makes the menu window the console window (and leaves it so) and draws over the main
// menu the light grey panel with its shadow on which every sub-screen is drawn. Leaves
// shadowColor on windowColor in force.
void drawSubScreenFrame(SetupState& state);

// Writes a help line at the start of screen row 25 in the help-line colours, making the
// whole screen the console window first.
void writeHelpLine(SetupState& state, std::string_view text);

}  // namespace qx
