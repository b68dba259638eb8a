#pragma once

#include <SDL_events.h>
#include <SDL_render.h>
#include <SDL_video.h>

#include <optional>

#include "hosts/common/pointer_editing.h"
#include "hosts/window/picture_geometry.h"

namespace qx {

// The PC pixel of the 320x200 screen under a point of the drawable, for the picture placed
// at `picture` (the rectangle the renderer drew it into): the geometry that draws the
// picture maps the pointer back. Points beside the picture give pixels outside the screen.
PcPixel pcPixelAt(const PixelRect& picture, double drawableX, double drawableY);

// The window's mouse for the level editor: the left button's presses, motions and
// releases over the picture go to PointerEditing in PC pixels; other buttons and the wheel
// do nothing. Window points are taken to the drawable's pixels first, which differ on a
// display of high density.
class WindowPointer {
  public:
    // Takes a mouse event; false for any other. graphics: the PC shows its 320x200 screen,
    // so that the pointer can be over the play field.
    bool handle(const SDL_Event& event, SDL_Window* window, SDL_Renderer* renderer,
                const PixelRect& picture, bool graphics);
    // The keys of the clicks and drags, as the program reads the ones before them.
    void feed(const ProgramStatus& status, KeyQueue& keyboard) { editing_.feed(status, keyboard); }
    std::optional<PcPixel> overPlayField() const { return editing_.overPlayField(); }
    // A character typed: into the keyboard, or after the keys of the clicks still waiting.
    void typeCharacter(uint8_t character, KeyQueue& keyboard) {
        if (editing_.hasEvents()) {
            editing_.typeCharacter(character);
        } else {
            keyboard.pushCharacter(character);
        }
    }

  private:
    std::optional<PcPixel> pixelOf(int windowX, int windowY, SDL_Window* window,
                                   SDL_Renderer* renderer, const PixelRect& picture) const;

    PointerEditing editing_;
};

}  // namespace qx
