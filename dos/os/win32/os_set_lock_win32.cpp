// The lock over a set of files saved as one, on Windows (os_save_steps.h): a mutex named
// after the set's first file's full path, which every run of the user's session that saves
// the set takes, and which Windows hands on when its holder ends however it ends.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <system_error>

#include "dos/os/os_save_steps.h"

namespace qx::os {

SetLock::~SetLock() {
    if (handle != -1) {
        HANDLE mutex = reinterpret_cast<HANDLE>(handle);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}

void lockSet(const std::filesystem::path& anchor, SetLock& lock) {
    std::error_code error;
    std::wstring name = std::filesystem::absolute(anchor, error).wstring();
    if (error || name.empty())
        return;
    // Names differ only by case on Windows' file systems: the same file gives one mutex.
    CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : name)
        hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
    wchar_t mutexName[64];
    std::swprintf(mutexName, 64, L"Local\\qxtools-set-%016llx",
                  static_cast<unsigned long long>(hash));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName);
    if (mutex == nullptr)
        return;
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    // An abandoned mutex is one whose holder ended: it is now this run's.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        lock.handle = reinterpret_cast<intptr_t>(mutex);
        return;
    }
    CloseHandle(mutex);
}

}  // namespace qx::os
