#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The operating system's side of the DOS file services: every call that opens, reads,
// writes, replaces or removes a file, and the error numbers it gives, as DOS error codes.
// One implementation file per operating system; nothing else in the program calls the
// operating system for files.
namespace qx::os {

// An open file of the operating system, closed when the object goes.
class File {
  public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return handle_ != kClosed; }

  private:
    friend struct FileAccess;
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed;
};

enum class FileKind { Regular, Directory, Other };

// Each operation gives 0 or the DOS error code of its failure; `fallback` is the code for
// a failure that has no DOS counterpart.

// Opens an existing file for reading only and tells what kind of file it is. It never waits
// (a pipe without a writer opens at once), so the caller can refuse what is not a file.
int openForReading(const std::filesystem::path& path, File& file, FileKind& kind);

int fileSize(File& file, int64_t& size);

// Reads up to count bytes from where the last read ended; got is how many arrived (0 at
// the end).
int read(File& file, void* buffer, size_t count, size_t& got);

// Reads up to count bytes at offset into buffer; got is how many arrived (0 at the end).
int readAt(File& file, int64_t offset, void* buffer, size_t count, size_t& got);

// Creates a new file for writing; an existing one of that name is refused with 80.
int createExclusive(const std::filesystem::path& path, File& file);

// Opens an existing file for writing at its end, without changing a byte of it, and gives
// its length at that moment. A folder or a file that may not be written is refused with 5.
int openForAppending(const std::filesystem::path& path, File& file, int64_t& length);

// Cuts an open file back to its first `length` bytes; what is written next goes after them.
int truncate(File& file, int64_t length, int fallback);

// Creates the temporary file that will replace `existing` (or create a new file) in folder.
// - An existing ordinary file (or one a link leads to) that the user could not open for
//   writing, or that is read-only, is refused with 5; so is a folder. Nothing is changed.
// - The temporary file gets the permissions the finished file should have: those of the
//   ordinary file it replaces, without set-uid, set-gid and sticky (and its owner where
//   the system allows); otherwise those of a new file. A link, or anything else that is
//   not an ordinary file, is replaced by one; what a link leads to is never written.
// - Temporary files that saves of programs no longer running left in folder are removed.
// - When the folder takes no new file but the existing ordinary file may be written, that
//   file is opened for writing in place, emptied, and temporaryPath is left empty: then
//   there is nothing to replace, and a write that fails can leave the file cut short.
// From here until the temporary file is moved by replaceWith or removed by removeQuietly,
// a signal that would end the program waits, so that none leaves it behind.
int createReplacement(const std::filesystem::path& folder,
                      const std::optional<std::filesystem::path>& existing, File& file,
                      std::filesystem::path& temporaryPath);

// Hands all of data to the operating system.
int writeAll(File& file, std::string_view data, int fallback);

// Waits until what was written is on the disk.
int flushToDisk(File& file, int fallback);

int close(File& file, int fallback);

// Moves a finished temporary file over finalPath in one step, so that the old file stays
// whole until the new one takes its place, and makes the new name durable. A link at
// finalPath is replaced, not followed. When the move fails the temporary file is removed.
int replaceWith(const std::filesystem::path& temporaryPath, const std::filesystem::path& finalPath,
                const std::filesystem::path& folder);

// Removes a file the program made itself, such as an unfinished temporary file.
void removeQuietly(const std::filesystem::path& path);

// Deletes a file; a folder is refused with 5.
int removeFile(const std::filesystem::path& path);

// File names cross the seam as UTF-8.
std::filesystem::path pathFromUtf8(std::string_view name);
std::string utf8FromPath(const std::filesystem::path& path);

// Process-wide settings the file services rely on, made once before a program runs.
void prepareProcess();

}  // namespace qx::os
