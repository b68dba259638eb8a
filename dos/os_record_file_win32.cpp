// The file of records on Windows (the level file), by the rules stated in os_save.h.
#include <windows.h>

#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os_own_files_win32.h"
#include "dos/os_save.h"

namespace qx::os {

// Grows a file record by record through Win32 handles. create starts under a temporary path held
// in unnamed_, and the first successful append has name() move that file to path_, while openAtEnd
// starts on an existing file with unnamed_ empty. That emptiness steers append: while unnamed_ is
// set, a failed write deletes the file, and afterwards it cuts the file back to length_, the end
// of the last whole record. create or openAtEnd must succeed before append or cutBack.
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
    // The attributes are those of a link itself, so a dangling link counts as taken too.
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
    // Without MOVEFILE_REPLACE_EXISTING the move fails when path_ is taken. file_ stays open
    // across it, so later records go through the same handle.
    if (!MoveFileExW(unnamed_.c_str(), path_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // Read before the close and delete below, which may set another last error.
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
    // Tested before the folder bit, because a link to a folder carries both and is to be refused
    // as a link.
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
        // With length_ at 300, a whole 50-byte record makes it 350; a write that stops at byte 320
        // leaves it at 300, where cutBack then cuts.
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
    // SetEndOfFile cuts at the file pointer, so the seek comes first. It would also lengthen a
    // file, so length must not exceed the present size.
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
