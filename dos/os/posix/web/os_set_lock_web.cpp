// The lock over a set of files saved as one, in a browser (os_save_steps.h): a Web Lock
// named after the set's first file, which every tab of the page's game folder takes and
// which the browser lets go when the tab goes.
#include <emscripten.h>

#include "dos/os/os_save_steps.h"

// clang-format off
EM_ASYNC_JS(int, qxLockSet, (const char* name), {
    if (!navigator.locks)
        return 0;
    const lockName = "qxtools-set:" + UTF8ToString(name);
    await new Promise((held) => {
        navigator.locks.request(lockName, () => new Promise((release) => {
            Module.qxReleaseSet = release;
            held();
        }));
    });
    return 1;
});
EM_JS(void, qxUnlockSet, (), {
    const release = Module.qxReleaseSet;
    Module.qxReleaseSet = null;
    if (release)
        release();
});
// clang-format on

namespace qx::os {

SetLock::~SetLock() {
    if (handle >= 0)
        qxUnlockSet();
}

void lockSet(const std::filesystem::path& anchor, SetLock& lock) {
    if (qxLockSet(anchor.c_str()) == 1)
        lock.handle = 1;
}

}  // namespace qx::os
