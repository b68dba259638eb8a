/*
 * Draws the tool bar's parts in one row, with both slot loops sharing colorSlotLeft so that their
 * pictures line up.
 */
#include "editor/tool_bar.h"

namespace qx {
namespace {

// Colours count from 1: colour 1 gives 53, colour 7 gives 53 + 13 * 6 = 131.
uint16_t colorSlotLeft(int color) {
    return static_cast<uint16_t>(kFirstColorSlotLeft + kColorSlotSpacing * (color - 1));
}

}  // namespace

void drawStatus(Vga& vga, Picture status) {
    drawPicture(vga, status, kStatusStripLeft, kToolBarTop);
}

void drawCurrentBrickSlot(Vga& vga, Picture picture) {
    drawPicture(vga, picture, kCurrentBrickSlotLeft, kToolBarTop);
}

void fillColorSlots(Vga& vga, Picture picture) {
    for (int color = 1; color <= kBrickColorCount; ++color) {
        drawPicture(vga, picture, colorSlotLeft(color), kToolBarTop);
    }
}

// Nothing here remembers the set, so a changed set shows only after another call.
void drawColorSlots(Vga& vga, BrickSet set) {
    for (int color = 1; color <= kBrickColorCount; ++color) {
        drawPicture(vga, BrickKind::of(set, color).picture(), colorSlotLeft(color), kToolBarTop);
    }
}

}  // namespace qx
