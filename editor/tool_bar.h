#pragma once

#include <cstdint>

#include "editor/brick_kind.h"
#include "graphics/pictures.h"

namespace qx {

class Vga;

// The tool bar below the playfield: the current-brick slot, seven colour slots showing the
// current set's colours 1 to 7, and the status strip.
inline constexpr uint16_t kToolBarTop = 185;
inline constexpr uint16_t kCurrentBrickSlotLeft = 29;
inline constexpr uint16_t kFirstColorSlotLeft = 53;
inline constexpr uint16_t kColorSlotSpacing = 13;
inline constexpr uint16_t kStatusStripLeft = 150;

// Shows one of the six status pictures in the status strip.
void drawStatus(Vga& vga, Picture status);

void drawCurrentBrickSlot(Vga& vga, Picture picture);

// Draws one picture into each of the seven colour slots.
void fillColorSlots(Vga& vga, Picture picture);

// Draws colours 1 to 7 of the set into the colour slots, from left to right.
void drawColorSlots(Vga& vga, BrickSet set);

}  // namespace qx
