// What the Windows writers of the seam share: their own files in a folder, Ctrl+C held
// while those exist, links and devices told apart, whole writes, failures in the seam's
// terms.
#define _CRT_RAND_S
#include "dos/os/win32/os_own_files_win32.h"

#include <stdlib.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "dos/os/os_save_steps.h"
#include "dos/os/save_file_names.h"
#include "dos/os/win32/os_errors_win32.h"

namespace qx::os {

// The start of the names of a save's temporary files, as Windows spells names.
const std::wstring kTemporaryPrefix(kSaveFilePrefix.begin(), kSaveFilePrefix.end());

namespace {

// A console's Ctrl+C, Ctrl+Break or closing waits while a save has files of its own in the
// folder, so that ending the program never leaves one behind: it takes effect right after.
std::recursive_mutex gSaveLock;

// An unpredictable part of a name, from the system's random source.
std::wstring randomPart() {
    unsigned int high = 0;
    unsigned int low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        high = static_cast<unsigned int>(now.QuadPart >> 32) ^ GetCurrentProcessId();
        low = static_cast<unsigned int>(now.QuadPart);
    }
    wchar_t text[24];
    std::swprintf(text, 24, L"%08x%08x", high, low);
    return text;
}

}  // namespace

FileFailure systemFailure(DWORD error, int fallback) {
    return {dosErrorFromWin32(error, fallback), systemMessage(error)};
}

FileFailure lastFailure(int fallback) {
    return systemFailure(GetLastError(), fallback);
}

void holdEnds() {
    gSaveLock.lock();
}

void releaseEnds() {
    gSaveLock.unlock();
}

// A console's end waits for the save in progress (waitForSave), which never gives up.
bool endIsWaiting() {
    return false;
}

// Creates a new file for writing; an existing one is refused with 80 and a device with 5.
int createNew(const std::filesystem::path& path, File& file) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError(kErrorAccessDenied);
    if (!onDisk(handle)) {
        CloseHandle(handle);
        return kErrorAccessDenied;
    }
    FileAccess::adopt(file, handle);
    return 0;
}

namespace {

// The full path Windows gives for what handle leads to, with links resolved; empty when it
// gives none.
std::wstring resolvedPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return {};
}

std::wstring resolvedPath(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring resolved = resolvedPath(handle);
    CloseHandle(handle);
    return resolved;
}

}  // namespace

// True when the entry at path is a link (a symbolic link, a junction, or what Wine shows
// of a POSIX link) rather than a file of its folder: what it leads to is somewhere else.
bool isLink(const std::filesystem::path& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return true;
    const std::wstring resolved = resolvedPath(path);
    const std::wstring folder = resolvedPath(path.parent_path());
    if (resolved.empty() || folder.empty())
        return true;
    std::wstring expected = folder;
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += path.filename().native();
    return CompareStringOrdinal(resolved.c_str(), static_cast<int>(resolved.size()),
                                expected.c_str(), static_cast<int>(expected.size()),
                                TRUE) != CSTR_EQUAL;
}

namespace {

bool processRunning(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER;  // there, but not ours to ask
    DWORD exitCode = 0;
    bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Removes each ordinary file of folder whose name begins with prefix and, as saverOfName
// tells, was made by a save of a process that is no longer running (a save ended outright
// cannot remove its own files); saverOfName gives 0 for a name that is none of them.
template <typename SaverOfName>
void removeFilesOfEndedSaves(const std::filesystem::path& folder, const std::wstring& prefix,
                             SaverOfName saverOfName) {
    const std::wstring pattern = (folder / (prefix + L"*")).native();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const DWORD saver = saverOfName(std::wstring_view(found.cFileName));
        if (saver == 0 || saver == GetCurrentProcessId() || processRunning(saver))
            continue;
        DeleteFileW((folder / found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::wstring keptCopyPrefix() {
    return std::wstring(kKeptCopyPrefix.begin(), kKeptCopyPrefix.end());
}

// Whether folder holds a kept copy that another process's save made.
bool holdsOthersKeptCopies(const std::filesystem::path& folder) {
    const std::wstring pattern = (folder / (keptCopyPrefix() + L"*")).native();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool others = false;
    do {
        const DWORD keeper = saverOf(std::wstring_view(found.cFileName), kKeptCopyPrefix);
        others = keeper != 0 && keeper != GetCurrentProcessId();
    } while (!others && FindNextFileW(search, &found));
    FindClose(search);
    return others;
}

// The folders this run has saved in, by their absolute paths, with whether another
// process's kept copy lay in one when it was first read. Saves may run on several threads
// at once (qxlevel's).
struct SavedFolders {
    std::mutex mutex;
    std::map<std::wstring, bool> keptCopiesSeen;
};

SavedFolders& savedFolders() {
    static SavedFolders folders;
    return folders;
}

std::wstring folderKey(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::absolute(folder, error).native();
}

}  // namespace

// Removes the temporary files that saves of processes no longer running left in folder
// (a save ended outright cannot remove its own). Files of running processes, and anything
// that is not an ordinary file, stay.
void removeLeftovers(const std::filesystem::path& folder) {
    // Once a run per folder: a folder of many snapshots is not read again for each one.
    SavedFolders& folders = savedFolders();
    std::lock_guard lock(folders.mutex);
    const std::wstring key = folderKey(folder);
    if (folders.keptCopiesSeen.contains(key))
        return;
    removeFilesOfEndedSaves(folder, kTemporaryPrefix,
                            [](std::wstring_view name) { return saverOf(name); });
    folders.keptCopiesSeen.emplace(key, holdsOthersKeptCopies(folder));
}

void removeKeptLeftovers(const std::filesystem::path& folder, const std::filesystem::path& name) {
    // Only a folder that held another process's kept copies when this run first read it is
    // read again, once for each file saved: a folder of many pictures is never read again.
    {
        SavedFolders& folders = savedFolders();
        std::lock_guard lock(folders.mutex);
        const auto seen = folders.keptCopiesSeen.find(folderKey(folder));
        if (seen != folders.keptCopiesSeen.end() && !seen->second)
            return;
    }
    const std::wstring file = name.native();
    removeFilesOfEndedSaves(folder, keptCopyPrefix(), [&file](std::wstring_view found) {
        return keepsFile(found, std::wstring_view(file)) ? saverOf(found, kKeptCopyPrefix) : 0;
    });
}

// Creates a new file of this process in folder, named prefix, the process id, a dash and a
// random part; a file planted at the name is never opened, another name is tried.
int createOwnFile(const std::filesystem::path& folder, const std::wstring& prefix, File& file,
                  std::filesystem::path& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            folder / (prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + randomPart());
        int error = createNew(candidate, file);
        if (error == 0) {
            path = candidate;
            return 0;
        }
        if (error != kErrorFileExists)
            return error;
    }
    return kErrorFileExists;
}

DWORD writeFully(HANDLE handle, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD asked = left < kMaxTransfer ? static_cast<DWORD>(left) : kMaxTransfer;
        DWORD wrote = 0;
        if (!WriteFile(handle, bytes.data() + done, asked, &wrote, nullptr))
            return GetLastError();
        if (wrote == 0)
            return ERROR_DISK_FULL;
        done += wrote;
    }
    return ERROR_SUCCESS;
}

bool seekTo(HANDLE handle, int64_t offset) {
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
}

// The level file whose records a console's Ctrl+C or close puts on the disk first.
std::atomic<HANDLE> gRecordFile{INVALID_HANDLE_VALUE};

void flushOnEndingSignals(File* file) {
    gRecordFile = file ? FileAccess::handle(*file) : INVALID_HANDLE_VALUE;
}

BOOL WINAPI waitForSave(DWORD event) {
    (void)event;
    std::lock_guard<std::recursive_mutex> finished(gSaveLock);
    if (HANDLE records = gRecordFile.load(); records != INVALID_HANDLE_VALUE)
        FlushFileBuffers(records);
    return FALSE;  // on to the next handler, or to Windows' own end of the program
}

}  // namespace qx::os
