#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "dos/os/file_failure.h"
#include "dos/os/os_files.h"

// The one way every program reads a file, whole or in part: setup and key files, level
// files, edback.pcx and other backgrounds, window.ini, terminfo entries, key scripts.
//
// - Opening never waits: a FIFO without a writer, a device or a socket is opened without
//   blocking and refused at once, as is a folder, with 5 ("not an ordinary file").
//   A symbolic link is followed (reading through a link is harmless); what it leads to
//   must be an ordinary file.
// - Each kind of file is read up to a bound its reader states, so that no file, however
//   large (or endless, such as /dev/zero behind a link), costs more memory than that.
// - A reader that tells a person about a bad line shows escapedExcerpt of it, never the
//   line itself.
namespace qx::os {

// Opens an ordinary file for reading, never waiting. A missing file is 2, a folder, FIFO,
// device or socket 5; the file is left closed on failure.
FileFailure openRegularFile(const std::filesystem::path& path, File& file);

// The whole of an ordinary file that holds at most limit bytes. A longer one is refused
// with 100 ("larger than LIMIT bytes") after reading no more than limit + 1 bytes of it.
FileFailure readWholeFile(const std::filesystem::path& path, size_t limit, std::string& bytes);

// As readWholeFile, but a longer file gives its first limit bytes and sets cut, for readers
// that fail only if they need what lies beyond.
FileFailure readFileStart(const std::filesystem::path& path, size_t limit, std::string& bytes,
                          bool& cut);

// For a file a person names for a program to read as a stream (a key script given as a pipe,
// such as bash's <(...)): as readFileStart, but a FIFO, pipe or character device is read
// too, waiting for its data, and never more than limit + 1 bytes of it (/dev/zero gives its
// first limit bytes and sets cut). A folder is still refused with 5.
FileFailure readStreamStart(const std::filesystem::path& path, size_t limit, std::string& bytes,
                            bool& cut);

}  // namespace qx::os
