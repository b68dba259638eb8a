// The steps of the writers (os_save_steps.h) on Windows, where Windows has their concepts:
// the read-only attribute, reparse points (and what Wine shows of POSIX links), devices,
// hard links; ReplaceFile keeps the old file's attributes and permissions.
#include <windows.h>

#include <string>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os/os_save.h"
#include "dos/os/os_save_steps.h"
#include "dos/os/win32/os_own_files_win32.h"

namespace qx::os {

FileFailure lookAt(const std::filesystem::path& path, Entry& entry) {
    entry = {};
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastFailure(kErrorAccessDenied);
    // DOS's read-only attribute is Windows' own.
    entry.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (isLink(path, attributes)) {
        entry.kind = Entry::Kind::Link;
        return {};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry.kind = Entry::Kind::Folder;
        return {};
    }
    // A device or pipe is told by its handle; so are the file's other names.
    HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool ordinary = handle != INVALID_HANDLE_VALUE && onDisk(handle) &&
                          GetFileInformationByHandle(handle, &information);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    if (!ordinary) {
        entry.kind = Entry::Kind::Special;
        return {};
    }
    entry.names = information.nNumberOfLinks;
    entry.size = (static_cast<int64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return {};
}

FileFailure nameTaken() {
    return refused(systemMessage(ERROR_FILE_EXISTS), kErrorFileExists);
}

FileFailure openInPlace(const std::filesystem::path& path, Entry& old, File& file) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure(kErrorAccessDenied);
    FileAccess::adopt(file, handle);
    LARGE_INTEGER size{};
    if (!onDisk(handle) || !GetFileSizeEx(handle, &size))
        return refused(kNotOrdinary);
    old.size = size.QuadPart;
    return {};
}

FileFailure readOldBytes(File& file, const Entry&, std::string& bytes) {
    HANDLE handle = FileAccess::handle(file);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || !seekTo(handle, 0))
        return lastFailure(kErrorDiskRead);
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const size_t left = bytes.size() - got;
        DWORD n = 0;
        if (!ReadFile(handle, bytes.data() + got,
                      left < kMaxTransfer ? static_cast<DWORD>(left) : kMaxTransfer, &n, nullptr))
            return lastFailure(kErrorDiskRead);
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return {};
}

FileFailure rewriteWhole(File& file, std::string_view bytes) {
    HANDLE handle = FileAccess::handle(file);
    if (!seekTo(handle, 0))
        return lastFailure(kErrorDiskWrite);
    if (DWORD error = writeFully(handle, bytes))
        return systemFailure(error, kErrorDiskWrite);
    if (!SetEndOfFile(handle) || !FlushFileBuffers(handle))
        return lastFailure(kErrorDiskWrite);
    return {};
}

void clearSetIds(File&, const Entry&) {}  // Windows has no such bits

FileFailure openForAppending(const std::filesystem::path& path, const Entry&, File& file,
                             int64_t& length) {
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
    FileAccess::adopt(file, handle);
    length = size.QuadPart;
    return {};
}

// Every write goes where the handle is, which a cut leaves at the end.
void appendOnly(File&) {}

FileFailure cutFile(File& file, int64_t length) {
    HANDLE handle = FileAccess::handle(file);
    const LARGE_INTEGER zero{};
    if (!seekTo(handle, length) || !SetEndOfFile(handle) ||
        !SetFilePointerEx(handle, zero, nullptr, FILE_END)) {
        return lastFailure(kErrorDiskWrite);
    }
    return {};
}

FileFailure writeWhole(File& file, std::string_view bytes) {
    if (DWORD error = writeFully(FileAccess::handle(file), bytes))
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

FileFailure flushData(File& file) {
    return flushFile(file);  // Windows flushes a file's data and its times together
}

FileFailure flushFile(File& file) {
    if (!FlushFileBuffers(FileAccess::handle(file)))
        return lastFailure(kErrorDiskWrite);
    return {};
}

FileFailure closeFile(File& file) {
    if (!CloseHandle(FileAccess::release(file)))
        return lastFailure(kErrorDiskWrite);
    return {};
}

void removeName(const std::filesystem::path& path) {
    DeleteFileW(path.c_str());
}

namespace {

// Whether the existing path opens for access, as Windows decides it (its permissions are
// ACLs, which it tells only by trying); the handle is closed at once.
FileFailure mayOpen(const std::filesystem::path& path, DWORD access, DWORD flags) {
    HANDLE handle =
        CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure(kErrorAccessDenied);
    CloseHandle(handle);
    return {};
}

}  // namespace

// Neither read-only nor denied by its permissions nor held by another program that lets
// nobody write it.
FileFailure mayWrite(const std::filesystem::path& path) {
    return mayOpen(path, FILE_WRITE_DATA, FILE_ATTRIBUTE_NORMAL);
}

// Asked of the folder itself: opened for adding a file, as its permissions decide.
FileFailure mayCreateIn(const std::filesystem::path& folder) {
    return mayOpen(folder, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
}

FileFailure createTemporary(const std::filesystem::path& folder, bool, File& file,
                            std::filesystem::path& path, bool& folderRefuses) {
    const int error = createOwnFile(folder, kTemporaryPrefix, file, path);
    folderRefuses = error == kErrorAccessDenied;
    if (error != 0)
        return {error, systemMessage(GetLastError())};
    return {};
}

bool takeIdentity(File&, const std::filesystem::path&, const Entry&) {
    return true;  // ReplaceFile keeps it
}

FileFailure moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          bool createsNew) {
    if (createsNew)
        return moveToFreeName(temporary, path);
    // In one step that keeps the name as spelt on disk, the attributes and permissions.
    bool moved = ReplaceFileW(path.c_str(), temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    DWORD failure = moved ? ERROR_SUCCESS : GetLastError();
    if (!moved && failure == ERROR_FILE_NOT_FOUND) {
        moved = MoveFileExW(temporary.c_str(), path.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        failure = moved ? ERROR_SUCCESS : GetLastError();
    }
    if (!moved)
        return systemFailure(failure, kErrorAccessDenied);
    return {};
}

FileFailure moveIntoPlaceKeepingOld(const std::filesystem::path& temporary,
                                    const std::filesystem::path& path,
                                    const std::filesystem::path& folder,
                                    std::filesystem::path& kept) {
    kept.clear();
    // The old file becomes the backup ReplaceFile makes, at a name of this program's own.
    File placeholder;
    std::filesystem::path backup;
    if (createOwnFile(folder, kTemporaryPrefix, placeholder, backup) != 0)
        return moveIntoPlace(temporary, path, false);
    (void)closeFile(placeholder);
    if (!ReplaceFileW(path.c_str(), temporary.c_str(), backup.c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        const DWORD failure = GetLastError();
        DeleteFileW(backup.c_str());
        return systemFailure(failure, kErrorAccessDenied);
    }
    kept = backup;
    return {};
}

FileFailure moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return lastFailure(kErrorAccessDenied);
    return {};
}

// A move made with write-through lasts; Windows has no folder to flush.
void flushFolder(const std::filesystem::path&) {}

FileFailure storeFinished(const std::filesystem::path&) {
    return {};  // on a disk a finished file lasts by itself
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

}  // namespace qx::os
