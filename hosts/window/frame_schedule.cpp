/*
 * Tells from the adapter's state which half of the blink phase can alter the picture and at which
 * frame the next turn comes, and splits a wait into a blocking part and a slept part. No state is
 * kept here: frames and clock readings come in as arguments.
 */
#include "hosts/window/frame_schedule.h"

#include <algorithm>

namespace qx {
namespace {

constexpr uint64_t kCursorBlinkFrames = 8;
constexpr uint64_t kTextBlinkFrames = 16;
constexpr uint8_t kBlinkAttributeBit = 0x80;

bool cursorShown(const Adapter& adapter) {
    return adapter.mode == kTextMode &&
           cursorLines(adapter.cursorStart, adapter.cursorEnd).visible &&
           adapter.cursorColumn >= 0 && adapter.cursorColumn < kTextColumns &&
           adapter.cursorRow >= 0 && adapter.cursorRow < kTextRows;
}

bool anyBlinkingCell(const Adapter& adapter) {
    if (adapter.mode != kTextMode)
        return false;
    return std::any_of(adapter.text.begin(), adapter.text.end(), [](const TextCell& cell) {
        return (cell.attribute & kBlinkAttributeBit) != 0;
    });
}

// The result lies strictly after frame, even when frame is itself a multiple: with period 8, 7
// gives 8 and 8 gives 16.
uint64_t nextMultiple(uint64_t frame, uint64_t period) {
    return (frame / period + 1) * period;
}

}  // namespace

BlinkPhase visibleBlinkPhase(const Adapter& adapter, BlinkPhase phase) {
    if (!cursorShown(adapter))
        phase.cursorOn = true;
    if (!anyBlinkingCell(adapter))
        phase.textOn = true;
    return phase;
}

bool screenBlinks(const Adapter& adapter) {
    return cursorShown(adapter) || anyBlinkingCell(adapter);
}

uint64_t nextBlinkFrame(const Adapter& adapter, uint64_t frame) {
    // When both blink, the cursor's turns suffice: 16 is a multiple of 8, so a text turn falls on
    // a cursor turn.
    if (cursorShown(adapter))
        return nextMultiple(frame, kCursorBlinkFrames);
    return nextMultiple(frame, kTextBlinkFrames);
}

WaitPlan planWait(uint64_t nowNs, uint64_t wakeNs, int maxMs) {
    constexpr uint64_t kNsPerMs = 1'000'000;
    if (wakeNs <= nowNs)
        return {};
    uint64_t remainingNs = wakeNs - nowNs;
    if (remainingNs < kNsPerMs)
        return {.blockMs = 0, .sleepNs = remainingNs};
    uint64_t ms = std::min<uint64_t>(remainingNs / kNsPerMs, static_cast<uint64_t>(maxMs));
    return {.blockMs = static_cast<int>(ms), .sleepNs = 0};
}

}  // namespace qx
