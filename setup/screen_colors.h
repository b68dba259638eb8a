#pragma once

#include <cstdint>

#include "dos/console.h"

namespace qx {

// The fixed colours of every setup screen, set once at start.
struct ScreenColors {
    uint8_t fillColor = kBlue;        // the backdrop's pattern
    uint8_t fillBackground = kBlack;  // behind the backdrop's pattern
    uint8_t labelColor = kBlack;      // labels, headings and prompts
    uint8_t highlightColor = kWhite;  // the highlighted menu label, markers and values
    uint8_t windowColor = kBlue;      // the menu window
    uint8_t panelColor = kLightGray;  // the bars and the background of their texts
    uint8_t shadowColor = kBlack;     // the drop shadows, drawn on windowColor
};

// The title line and the help lines on row 25 have colours of their own.
inline constexpr uint8_t kTitleColor = kYellow;
inline constexpr uint8_t kTitleBackground = kRed;
inline constexpr uint8_t kHelpLineColor = kBlack;
inline constexpr uint8_t kHelpLineBackground = kBrown;
inline constexpr int kHelpLineRow = 25;

}  // namespace qx
