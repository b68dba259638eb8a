// SDL reports Ctrl+Pause as it is on these systems: nothing to watch.
#include "hosts/window/break_key.h"

namespace qx {

void watchBreakKey(void (*onBreak)()) {
    (void)onBreak;
}

}  // namespace qx
