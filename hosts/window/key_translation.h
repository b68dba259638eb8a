#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

#include "hosts/common/key_translation.h"

namespace qx {

// Translates an SDL key press (layout key code, physical scan code, modifier state) the
// way the PC BIOS does; see translateKeyPress.
KeyAction translateKeyDown(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers);

}  // namespace qx
