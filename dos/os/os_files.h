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
// operating system for files. Reading goes through os_read.h and saving through os_save.h,
// which state the rules every program follows; these are the plain operations beneath.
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

// The system's words for why the last failed call above, on this thread, failed ("Input/
// output error"); asked at once, before anything else may call the system.
std::string lastFailureReason();

// Cuts an open file back to its first `length` bytes; what is written next goes after them.
int truncate(File& file, int64_t length, int fallback);

// Hands all of data to the operating system.
int writeAll(File& file, std::string_view data, int fallback);

// Waits until what was written is on the disk.
int flushToDisk(File& file, int fallback);

int close(File& file, int fallback);

// Deletes a file; a folder is refused with 5.
int removeFile(const std::filesystem::path& path);

// File names cross the seam as UTF-8.
std::filesystem::path pathFromUtf8(std::string_view name);
std::string utf8FromPath(const std::filesystem::path& path);

// Process-wide settings the file services rely on, made once before a program runs.
void prepareProcess();

}  // namespace qx::os
