#include "dos/text_cursor.h"

#include <cstdint>

#include "pc/machine.h"

namespace qx {
namespace {

// Bit 5 of the start line turns the cursor off; the end line is then of no account.
constexpr uint8_t kCursorOffStart = 0x20;
constexpr uint8_t kUnderlineStart = 6;
constexpr uint8_t kUnderlineEnd = 7;

}  // namespace

void hideTextCursor(Machine& machine) {
    machine.adapter.cursorStart = kCursorOffStart;
    machine.adapter.touch();
}

void showTextCursor(Machine& machine) {
    machine.adapter.cursorStart = kUnderlineStart;
    machine.adapter.cursorEnd = kUnderlineEnd;
    machine.adapter.touch();
}

}  // namespace qx
