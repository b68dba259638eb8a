#include "hosts/common/pointer_editing.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace qx {
namespace {

void pushTimes(KeyQueue& keyboard, uint8_t scanCode, int times) {
    for (int i = 0; i < times; ++i) {
        keyboard.pushExtended(scanCode);
    }
}

// The arrow keys that take the cursor from one place to another, a step each being a
// cell in Edit mode and a pixel placing a start position: across first, then up or down.
void pushMoves(KeyQueue& keyboard, PcPixel from, PcPixel to, int step) {
    const int across = (to.x - from.x) / step;
    const int down = (to.y - from.y) / step;
    pushTimes(keyboard, across > 0 ? kScanRight : kScanLeft, std::abs(across));
    pushTimes(keyboard, down > 0 ? kScanDown : kScanUp, std::abs(down));
}

bool editing(const ProgramStatus& status) {
    return status.isEditing && !status.awaitingDirection;
}

}  // namespace

void PointerEditing::press(PcPixel pixel) {
    pointer_ = pixel;
    events_.push_back({Event::Kind::Press, pixel});
}

void PointerEditing::move(PcPixel pixel) {
    pointer_ = pixel;
    // Motion counts only while the button is held; the events before it may hold it.
    if (!events_.empty() || heldAt_) {
        events_.push_back({Event::Kind::Move, pixel});
    }
}

void PointerEditing::release() {
    events_.push_back({Event::Kind::Release, {}});
}

void PointerEditing::leave() {
    pointer_.reset();
}

std::optional<PcPixel> PointerEditing::overPlayField() const {
    if (pointer_ && onPlayField(*pointer_)) {
        return pointer_;
    }
    return std::nullopt;
}

void PointerEditing::typeCharacter(uint8_t character) {
    events_.push_back({Event::Kind::Key, {}, character});
}

void PointerEditing::feed(const ProgramStatus& status, KeyQueue& keyboard) {
    while (!events_.empty()) {
        const Event event = events_.front();
        if (event.kind == Event::Kind::Key) {
            keyboard.pushCharacter(event.character);
        } else if (keyboard.empty()) {
            act(event, status, keyboard);
        } else {
            return;
        }
        events_.pop_front();
    }
}

void PointerEditing::act(const Event& event, const ProgramStatus& status, KeyQueue& keyboard) {
    if (event.kind == Event::Kind::Release) {
        heldAt_.reset();
        lastCell_.reset();
        return;
    }
    if (event.kind == Event::Kind::Press) {
        lastCell_.reset();
    } else if (!heldAt_) {
        return;
    }
    const bool moved = event.kind == Event::Kind::Move;
    const PcPixel from = moved ? *heldAt_ : event.pixel;
    heldAt_ = event.pixel;
    if (!editing(status)) {
        lastCell_.reset();
        return;
    }
    PcPixel at{status.cursorX, status.cursorY};
    if (status.inStartPositionMode) {
        // The cursor goes to the pixel; SPACE and the direction letter complete it.
        if (onPlayField(event.pixel)) {
            pushMoves(keyboard, at, event.pixel, 1);
        }
        return;
    }
    const auto enter = [&](PcPixel pixel) {
        if (!onPlayField(pixel)) {
            lastCell_.reset();
            return;
        }
        const PcPixel cell = cellOf(pixel);
        if (lastCell_ == cell) {
            return;
        }
        lastCell_ = cell;
        pushMoves(keyboard, at, cell, kFieldCell);
        at = cell;
        if (status.brickKindCode >= 0) {
            keyboard.pushCharacter(' ');
        }
    };
    if (!moved) {
        enter(event.pixel);
        return;
    }
    // The pointer went in a straight line from where it was: a pointer moved fast passes
    // over cells without an event for each, and enters each of them all the same.
    const int dx = event.pixel.x - from.x;
    const int dy = event.pixel.y - from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int step = 1; step <= steps; ++step) {
        const auto along = [&](int d) {
            const int twice = 2 * d * step;
            return (twice + (twice >= 0 ? steps : -steps)) / (2 * steps);
        };
        enter({from.x + along(dx), from.y + along(dy)});
    }
}

std::string pointerTitle(const ProgramStatus& status, std::optional<PcPixel> pointer) {
    if (!status.isEditing || !pointer || !onPlayField(*pointer)) {
        return {};
    }
    const PcPixel shown = status.inStartPositionMode ? *pointer : cellOf(*pointer);
    return "pointer " + std::to_string(shown.x) + "," + std::to_string(shown.y);
}

}  // namespace qx
