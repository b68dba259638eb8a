/*
 * Hides or shows the text cursor through the adapter's cursor shape fields, calling touch after
 * each change.
 */
#include "platform/text_cursor.h"

#include "platform/machine.h"

namespace qx {

void hideTextCursor(Machine& machine) {
    machine.adapter.cursorStart = 0x20;
    machine.adapter.touch();
}

void showTextCursor(Machine& machine) {
    machine.adapter.cursorStart = 6;
    machine.adapter.cursorEnd = 7;
    machine.adapter.touch();
}

}  // namespace qx
