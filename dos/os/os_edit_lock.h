#pragma once

#include <cstdint>
#include <filesystem>

#include "dos/os/file_failure.h"

// The claim of the one run that edits a level file: a lock of the system's own on the file
// itself, which the system drops when the process ends in any way (a kill included), so
// that no run is ever blocked by one that has gone. Other programs keep reading and
// writing the file as before: the lock stops only a second editor, never a reader.
//
// POSIX: an open-file-description write lock (fcntl F_OFD_SETLK) over the whole file, on
// a descriptor of its own; it holds across users and on network file systems that carry
// locks. Windows: an exclusive LockFileEx of one byte far past any level's end, on a
// handle that shares reading, writing and deleting, so that no reader ever meets it. The
// browser: the page lets one program at a time run on the game folder (a Web Lock across
// its tabs), so there the claim always holds.
namespace qx::os {

class EditLock {
  public:
    enum class Outcome {
        Held,         // this run holds the level
        Taken,        // another running editor holds it
        Unavailable,  // the system keeps no lock for this file (nothing is held)
        Failed,       // the file could not be opened to be claimed: failure() says why
    };

    EditLock() = default;
    ~EditLock();
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    // Claims the existing ordinary file at path, without waiting.
    Outcome take(const std::filesystem::path& path);
    void release();
    bool held() const { return handle_ != kNone; }
    // Why the last take failed (Outcome::Failed), with the system's reason.
    const FileFailure& failure() const { return failure_; }

  private:
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;
    FileFailure failure_;
};

// Whether a running editor holds the file at path, asked without taking anything and
// without waiting, so that a reader can tell a record being written from a broken file.
bool isBeingEdited(const std::filesystem::path& path);

}  // namespace qx::os
