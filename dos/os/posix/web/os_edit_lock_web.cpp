// The editor's claim on a level file in the browser (os_edit_lock.h): the page runs one
// program at a time on the game folder, across its tabs, under a Web Lock; within the page
// nothing else writes the level, so the claim always holds.
#include "dos/os/os_edit_lock.h"

namespace qx::os {

EditLock::~EditLock() {
    release();
}

EditLock::Outcome EditLock::take(const std::filesystem::path&) {
    release();
    handle_ = 0;
    return Outcome::Held;
}

void EditLock::release() {
    handle_ = kNone;
}

bool isBeingEdited(const std::filesystem::path&) {
    return false;
}

}  // namespace qx::os
