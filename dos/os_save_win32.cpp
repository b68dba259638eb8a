// Saving files on Windows, by the rules stated in os_save.h, where Windows has their
// concepts: the read-only attribute, reparse points (and what Wine shows of POSIX links),
// devices, hard links; ReplaceFile keeps the old file's attributes and permissions.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/os_errors_win32.h"
#include "dos/os_files_win32.h"
#include "dos/os_save.h"
#include "dos/save_file_names.h"

namespace qx::os {
namespace {

// The start of the names of a save's temporary files and of the copy an in-place save
// keeps of the old bytes, as Windows spells names.
const std::wstring kTemporaryPrefix(kSaveFilePrefix.begin(), kSaveFilePrefix.end());
const std::wstring kKeptCopyPrefix = L".qxtools-kept-";

// An in-place save holds the old bytes in memory to put them back.
constexpr size_t kLargestInPlace = size_t{256} << 20;

FileFailure systemFailure(DWORD error, int fallback) {
    return {dosErrorFromWin32(error, fallback), systemMessage(error)};
}

FileFailure lastFailure(int fallback) {
    return systemFailure(GetLastError(), fallback);
}

FileFailure refused(std::string_view reason, int dosError = kErrorAccessDenied) {
    return {dosError, std::string(reason)};
}

// A console's Ctrl+C, Ctrl+Break or closing waits while a save has files of its own in the
// folder, so that ending the program never leaves one behind: it takes effect right after.
std::recursive_mutex gSaveLock;

void holdBreaks() {
    gSaveLock.lock();
}

void releaseBreaks() {
    gSaveLock.unlock();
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

// True when the user may open the file at path for writing, as Windows decides it for
// this program: neither read-only nor denied by its permissions nor held by another
// program that lets nobody write it.
bool mayWrite(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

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

bool processRunning(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER;  // there, but not ours to ask
    DWORD exitCode = 0;
    bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Removes the temporary files that saves of processes no longer running left in folder
// (a save ended outright cannot remove its own). Files of running processes, and anything
// that is not an ordinary file, stay.
void removeLeftovers(const std::filesystem::path& folder) {
    // Once a run per folder: a folder of many snapshots is not read again for each one.
    static std::set<std::wstring> cleaned;
    std::error_code error;
    if (!cleaned.insert(std::filesystem::absolute(folder, error).native()).second)
        return;
    const std::wstring pattern = (folder / (kTemporaryPrefix + L"*")).native();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const DWORD saver = saverOf(std::wstring_view(found.cFileName));
        if (saver == 0 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            processRunning(saver)) {
            continue;
        }
        DeleteFileW((folder / found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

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

// Creates a new file of this process in folder, named prefix, the process id, a dash, a
// random part and tail; a file planted at the name is never opened, another name is tried.
int createOwnFile(const std::filesystem::path& folder, const std::wstring& prefix, File& file,
                  std::filesystem::path& path, const std::wstring& tail = {}) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            folder / (prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + randomPart() + tail);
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

// Writes bytes from the start of the file and makes them all of it, on the disk.
DWORD rewriteWhole(HANDLE handle, std::string_view bytes) {
    if (!seekTo(handle, 0))
        return GetLastError();
    if (DWORD error = writeFully(handle, bytes))
        return error;
    if (!SetEndOfFile(handle) || !FlushFileBuffers(handle))
        return GetLastError();
    return ERROR_SUCCESS;
}

}  // namespace

BOOL WINAPI waitForSave(DWORD event) {
    (void)event;
    std::lock_guard<std::recursive_mutex> finished(gSaveLock);
    return FALSE;  // on to the next handler, or to Windows' own end of the program
}

struct Save::State {
    enum class Mode { Replace, InPlace };
    Mode mode = Mode::Replace;
    bool createsNew = false;
    std::filesystem::path path;
    std::filesystem::path folder;

    // Replace: the temporary file, written as bytes come.
    File temporary;
    std::filesystem::path temporaryPath;
    bool holding = false;

    // In place: the file itself, and the new bytes until finish.
    File file;
    std::string newBytes;

    ~State() { discard(); }

    void discard() {
        if (temporary.isOpen())
            CloseHandle(FileAccess::release(temporary));
        if (!temporaryPath.empty())
            DeleteFileW(temporaryPath.c_str());
        temporaryPath.clear();
        if (file.isOpen())
            CloseHandle(FileAccess::release(file));
        if (holding)
            releaseBreaks();
        holding = false;
    }

    FileFailure beginInPlace();
    FileFailure finishReplace();
    FileFailure finishInPlace();
};

Save::Save() = default;
Save::~Save() = default;

bool Save::active() const {
    return state_ != nullptr;
}

void Save::abandon() {
    state_.reset();
}

FileFailure Save::begin(const std::filesystem::path& path, SaveRules rules) {
    state_.reset();
    auto state = std::make_unique<State>();
    state->path = path;
    state->folder = path.parent_path().empty() ? std::filesystem::path(L".") : path.parent_path();

    DWORD links = 1;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return systemFailure(error, kErrorAccessDenied);
        state->createsNew = true;
    } else if (rules.newOnly) {
        return refused(systemMessage(ERROR_FILE_EXISTS), kErrorFileExists);
    } else if (isLink(path, attributes)) {
        return refused(kIsLink);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return refused(kIsFolder);
    } else {
        HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION information{};
        const bool ordinary = handle != INVALID_HANDLE_VALUE && onDisk(handle) &&
                              GetFileInformationByHandle(handle, &information);
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        if (!ordinary)
            return refused(kNotOrdinary);
        links = information.nNumberOfLinks;
        // DOS's read-only attribute is Windows' own.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return refused(kIsReadOnly);
        if (!mayWrite(path))
            return lastFailure(kErrorAccessDenied);
    }

    // A file with other names keeps them only when written where it is.
    if (!state->createsNew && links > 1) {
        if (FileFailure failure = state->beginInPlace())
            return failure;
        state_ = std::move(state);
        return {};
    }

    removeLeftovers(state->folder);
    // Held from before the temporary file exists, so that no Ctrl+C falls between.
    holdBreaks();
    state->holding = true;
    const int error =
        createOwnFile(state->folder, kTemporaryPrefix, state->temporary, state->temporaryPath);
    if (error != 0) {
        state->discard();
        // A folder that takes no new file, holding a file the user may write: DOS would
        // write that file, so it is written in place.
        if (!state->createsNew && error == kErrorAccessDenied) {
            if (FileFailure failure = state->beginInPlace())
                return failure;
            state_ = std::move(state);
            return {};
        }
        return {error, systemMessage(GetLastError())};
    }
    state_ = std::move(state);
    return {};
}

FileFailure Save::State::beginInPlace() {
    mode = Mode::InPlace;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure(kErrorAccessDenied);
    FileAccess::adopt(file, handle);
    LARGE_INTEGER size{};
    if (!onDisk(handle) || !GetFileSizeEx(handle, &size))
        return refused(kNotOrdinary);
    if (static_cast<uint64_t>(size.QuadPart) > kLargestInPlace)
        return refused("cannot be rewritten in place with its old bytes kept safe: larger than " +
                       std::to_string(kLargestInPlace) + " bytes");
    return {};
}

FileFailure Save::write(std::string_view bytes) {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    if (state_->mode == State::Mode::InPlace) {
        state_->newBytes += bytes;
        return {};
    }
    if (DWORD error = writeFully(FileAccess::handle(state_->temporary), bytes)) {
        state_.reset();
        return systemFailure(error, kErrorDiskWrite);
    }
    return {};
}

FileFailure Save::finish() {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    std::unique_ptr<State> state = std::move(state_);
    return state->mode == State::Mode::InPlace ? state->finishInPlace() : state->finishReplace();
}

FileFailure Save::State::finishReplace() {
    if (!FlushFileBuffers(FileAccess::handle(temporary)))
        return lastFailure(kErrorDiskWrite);
    if (!CloseHandle(FileAccess::release(temporary)))
        return lastFailure(kErrorDiskWrite);
    bool moved = false;
    DWORD failure = ERROR_SUCCESS;
    if (!createsNew) {
        // In one step that keeps the name as spelt on disk, the attributes and permissions.
        moved = ReplaceFileW(path.c_str(), temporaryPath.c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        failure = moved ? ERROR_SUCCESS : GetLastError();
        if (!moved && failure == ERROR_FILE_NOT_FOUND) {
            moved = MoveFileExW(temporaryPath.c_str(), path.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            failure = moved ? ERROR_SUCCESS : GetLastError();
        }
    } else {
        // A new file never replaces one that appeared meanwhile.
        moved = MoveFileExW(temporaryPath.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        failure = moved ? ERROR_SUCCESS : GetLastError();
    }
    if (!moved)
        return systemFailure(failure, kErrorAccessDenied);
    temporaryPath.clear();
    discard();
    return {};
}

FileFailure Save::State::finishInPlace() {
    HANDLE handle = FileAccess::handle(file);
    // The old bytes, to put back when the new ones do not fit.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || !seekTo(handle, 0))
        return lastFailure(kErrorDiskRead);
    std::string oldBytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t got = 0;
    while (got < oldBytes.size()) {
        const size_t left = oldBytes.size() - got;
        DWORD n = 0;
        if (!ReadFile(handle, oldBytes.data() + got,
                      left < kMaxTransfer ? static_cast<DWORD>(left) : kMaxTransfer, &n, nullptr))
            return lastFailure(kErrorDiskRead);
        if (n == 0)
            break;
        got += n;
    }
    oldBytes.resize(got);

    holdBreaks();
    holding = true;
    // A flushed copy beside the file, when the folder takes one, for an end in the middle.
    std::filesystem::path keptPath;
    {
        File kept;
        // Named after the file it keeps, so that a person who finds it knows what it is.
        const std::wstring keeps = L"-" + path.filename().native().substr(0, 100);
        if (createOwnFile(folder, kKeptCopyPrefix, kept, keptPath, keeps) == 0) {
            const bool whole = writeFully(FileAccess::handle(kept), oldBytes) == ERROR_SUCCESS &&
                               FlushFileBuffers(FileAccess::handle(kept));
            CloseHandle(FileAccess::release(kept));
            if (!whole) {
                DeleteFileW(keptPath.c_str());
                keptPath.clear();
            }
        }
    }
    const DWORD error = rewriteWhole(handle, newBytes);
    const bool restored = error == ERROR_SUCCESS || rewriteWhole(handle, oldBytes) == ERROR_SUCCESS;
    // A kept copy whose bytes could not be put back is the one whole copy left.
    if (!keptPath.empty() && restored)
        DeleteFileW(keptPath.c_str());
    discard();
    if (error != ERROR_SUCCESS)
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

FileFailure saveFile(const std::filesystem::path& path, std::string_view bytes, SaveRules rules) {
    Save save;
    if (FileFailure failure = save.begin(path, rules))
        return failure;
    if (FileFailure failure = save.write(bytes))
        return failure;
    return save.finish();
}

FileFailure writeStandardOutput(std::string_view bytes) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr)
        return refused("there is no standard output", kErrorDiskWrite);
    if (DWORD error = writeFully(output, bytes))
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

bool standardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

RecordFile::RecordFile() = default;

RecordFile::~RecordFile() {
    if (file_.isOpen() && !unnamed_.empty()) {
        CloseHandle(FileAccess::release(file_));
        DeleteFileW(unnamed_.c_str());
    }
}

FileFailure RecordFile::create(const std::filesystem::path& path) {
    if (file_.isOpen())
        (void)close();
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return refused(systemMessage(ERROR_FILE_EXISTS), kErrorFileExists);
    const std::filesystem::path folder =
        path.parent_path().empty() ? std::filesystem::path(L".") : path.parent_path();
    removeLeftovers(folder);
    std::filesystem::path unnamed;
    if (int error = createOwnFile(folder, kTemporaryPrefix, file_, unnamed))
        return {error, systemMessage(GetLastError())};
    path_ = path;
    unnamed_ = unnamed;
    length_ = 0;
    return {};
}

// Gives the file create made its name, now that it holds its first record; a file that
// appeared under that name meanwhile is never replaced.
FileFailure RecordFile::name() {
    if (!MoveFileExW(unnamed_.c_str(), path_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        CloseHandle(FileAccess::release(file_));
        DeleteFileW(unnamed_.c_str());
        unnamed_.clear();
        return systemFailure(error, kErrorAccessDenied);
    }
    unnamed_.clear();
    return {};
}

FileFailure RecordFile::openAtEnd(const std::filesystem::path& path) {
    if (file_.isOpen())
        (void)close();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastFailure(kErrorAccessDenied);
    if (isLink(path, attributes))
        return refused(kIsLink);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return refused(kIsFolder);
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return refused(kIsReadOnly);
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure(kErrorAccessDenied);
    LARGE_INTEGER size{};
    const LARGE_INTEGER zero{};
    if (!onDisk(handle) || !GetFileSizeEx(handle, &size) ||
        !SetFilePointerEx(handle, zero, nullptr, FILE_END)) {
        CloseHandle(handle);
        return refused(kNotOrdinary);
    }
    FileAccess::adopt(file_, handle);
    path_ = path;
    unnamed_.clear();
    length_ = size.QuadPart;
    return {};
}

FileFailure RecordFile::append(std::string_view record) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    const DWORD error = writeFully(FileAccess::handle(file_), record);
    if (error == ERROR_SUCCESS) {
        length_ += static_cast<int64_t>(record.size());
        return unnamed_.empty() ? FileFailure{} : name();
    }
    // Nothing of a record that did not fit stays; a file made here that never held a record
    // gets no name.
    if (!unnamed_.empty()) {
        CloseHandle(FileAccess::release(file_));
        DeleteFileW(unnamed_.c_str());
        unnamed_.clear();
    } else {
        (void)cutBack(length_);
    }
    return systemFailure(error, kErrorDiskWrite);
}

FileFailure RecordFile::cutBack(int64_t length) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    HANDLE handle = FileAccess::handle(file_);
    const LARGE_INTEGER zero{};
    if (!seekTo(handle, length) || !SetEndOfFile(handle) || !FlushFileBuffers(handle) ||
        !SetFilePointerEx(handle, zero, nullptr, FILE_END)) {
        return lastFailure(kErrorDiskWrite);
    }
    length_ = length;
    return {};
}

FileFailure RecordFile::close() {
    if (!file_.isOpen())
        return {};
    if (!CloseHandle(FileAccess::release(file_)))
        return lastFailure(kErrorDiskWrite);
    // Made but never written: no file of that name.
    if (!unnamed_.empty()) {
        DeleteFileW(unnamed_.c_str());
        unnamed_.clear();
    }
    return {};
}

}  // namespace qx::os
