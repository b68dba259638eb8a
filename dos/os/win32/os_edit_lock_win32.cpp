// The editor's claim on a level file on Windows (os_edit_lock.h): an exclusive lock of one
// byte far past the end of any level. Windows' byte locks bar reading and writing the bytes
// they cover from other handles, so the lock covers none that anyone reads; the handle
// shares everything, so the game, qxlevel and Explorer open the level as before. The
// system drops the lock with the handle, when the process ends in any way.
#include <windows.h>

#include "dos/os/os_edit_lock.h"
#include "dos/os/win32/os_files_win32.h"

namespace qx::os {
namespace {

// The locked byte: at 2^62, where no level file reaches.
constexpr DWORD kLockOffsetHigh = 0x40000000;

OVERLAPPED lockPlace() {
    OVERLAPPED place{};
    place.Offset = 0;
    place.OffsetHigh = kLockOffsetHigh;
    return place;
}

// An existing file on a disk at path, opened to be locked (a byte lock needs read or write
// access), never through a link.
HANDLE openFile(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return handle;
    if (!onDisk(handle)) {
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

EditLock::~EditLock() {
    release();
}

EditLock::Outcome EditLock::take(const std::filesystem::path& path) {
    release();
    HANDLE handle = openFile(path);
    if (handle == INVALID_HANDLE_VALUE)
        return Outcome::Unavailable;
    OVERLAPPED place = lockPlace();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION
                   ? Outcome::Taken
                   : Outcome::Unavailable;
    }
    handle_ = reinterpret_cast<intptr_t>(handle);
    return Outcome::Held;
}

void EditLock::release() {
    if (handle_ != kNone)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}

bool isBeingEdited(const std::filesystem::path& path) {
    HANDLE handle = openFile(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // Windows cannot ask without taking: a shared lock, given back at once, is refused only
    // while an editor holds the exclusive one.
    OVERLAPPED place = lockPlace();
    const bool edited = !LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place);
    if (!edited) {
        place = lockPlace();
        UnlockFileEx(handle, 0, 1, 0, &place);
    }
    CloseHandle(handle);
    return edited;
}

}  // namespace qx::os
