#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "hosts/common/play_field.h"
#include "pc/key_queue.h"
#include "pc/program_status.h"

namespace qx {

// The mouse of a level author, turned into the keys that do the same: a left click on a
// play-field cell is the arrow keys that take the cursor there and SPACE (so a run with the
// mouse writes the bytes a run with the keys writes); dragging with the button held does so
// once for each cell the pointer enters, in the order entered, along the straight line
// between two places of the pointer; in start-position mode a click (and a drag) takes the
// cursor to the pixel, and SPACE and the direction letter complete it as ever. With no
// brick kind current a click only moves the cursor, as SPACE would write nothing. Clicks
// outside the play field, while no level is being edited or while a direction letter is
// awaited, do nothing.
//
// A host gives it the left button's presses, motions and releases in PC pixels as they come
// and calls feed whenever the program tests the keyboard: an event becomes keys only once
// every key before it has been read and acted on, so that the program's status tells where
// its cursor stands.
class PointerEditing {
  public:
    void press(PcPixel pixel);
    void move(PcPixel pixel);
    void release();
    // The pointer left the picture (or the window): it is over no cell.
    void leave();
    // A key typed while clicks or drags wait to become keys (hasEvents) goes in after their
    // keys, in the order typed.
    void typeCharacter(uint8_t character);

    // Turns the events waiting into keys while the keyboard is empty: each event's keys are
    // queued whole, and the next event waits for them to be read.
    void feed(const ProgramStatus& status, KeyQueue& keyboard);
    bool hasEvents() const { return !events_.empty(); }

    // The pointer's pixel while it is over the play field, for the guides and the title.
    std::optional<PcPixel> overPlayField() const;

  private:
    struct Event {
        enum class Kind : uint8_t { Press, Move, Release, Key };
        Kind kind;
        PcPixel pixel;
        uint8_t character = 0;  // Key: the character typed
    };
    void act(const Event& event, const ProgramStatus& status, KeyQueue& keyboard);

    std::deque<Event> events_;
    // Where the held pointer was (nothing while the button is up), and the cell it last
    // entered on the play field.
    std::optional<PcPixel> heldAt_;
    std::optional<PcPixel> lastCell_;
    std::optional<PcPixel> pointer_;
};

// The pointer's cell as the title shows it while the pointer is over the play field
// ("pointer 45,30"), or empty: in Edit mode the cell's top-left pixel, placing a start
// position the pixel itself.
std::string pointerTitle(const ProgramStatus& status, std::optional<PcPixel> pointer);

}  // namespace qx
