#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os/file_failure.h"
#include "dos/os/os_files.h"

// The steps of each system beneath the writers of dos/os_save.h, which os_save.cpp puts in
// the same order on every system: POSIX (os_save_steps_posix.cpp, which a disk and the
// browser share; then os_save_posix.cpp and os_own_files_posix.cpp on a disk,
// os_save_web.cpp in the browser), Windows (os_save_win32.cpp).
// Every failure comes in the seam's terms, with the system's own words.
namespace qx::os {

// What a writer found at a name before writing it.
struct Entry {
    // Special: a FIFO, socket or device, or anything a file cannot be told by.
    enum class Kind { Ordinary, Link, Folder, Special };
    Kind kind = Kind::Ordinary;
    bool readOnly = false;
    uint64_t names = 1;  // hard links
    int64_t size = 0;
    // Where the system has them (POSIX): the owner, group and permissions to keep, and the
    // device and number that tell the file from another.
    uint32_t owner = 0, group = 0, mode = 0;
    // The program's effective user owns it (false where the system does not tell).
    bool ownedByUser = false;
    uint64_t device = 0, number = 0;
};

// A refusal by the seam's own rules.
FileFailure refused(std::string_view reason, int dosError = kErrorAccessDenied);

// --- The same calls on a disk and in the browser, each system's own ---------------------------

// Looks at the entry at path without following a link. A failure when it cannot be looked
// at: 2 (file not found) when nothing is there.
FileFailure lookAt(const std::filesystem::path& path, Entry& entry);
// The refusal of a name that must be free but is taken (80, in the system's words).
FileFailure nameTaken();

// Opens the ordinary file of old to read and write it where it is; old takes what it is now.
FileFailure openInPlace(const std::filesystem::path& path, Entry& old, File& file);
// The bytes of the file opened in place.
FileFailure readOldBytes(File& file, const Entry& old, std::string& bytes);
// Writes bytes from the start of the file and makes them all of it, on the disk.
FileFailure rewriteWhole(File& file, std::string_view bytes);
// Drops the set-user, set-group and sticky bits a write in place may not keep.
void clearSetIds(File& file, const Entry& entry);

// Opens the existing file of entry to write after its last byte; length is its size.
FileFailure openForAppending(const std::filesystem::path& path, const Entry& entry, File& file,
                             int64_t& length);
// Makes every write of file go after its last byte, wherever a cut left it.
void appendOnly(File& file);
// Cuts file back to its first length bytes.
FileFailure cutFile(File& file, int64_t length);

// Writes all of bytes where the file's position is.
FileFailure writeWhole(File& file, std::string_view bytes);
// Waits until what was written to file is on the disk.
FileFailure flushFile(File& file);
// Waits until the bytes written to file are on the disk (not its times: fdatasync).
FileFailure flushData(File& file);
// The file of records whose bytes an ending signal puts on the disk before the program
// ends (nothing to forget it); one at a time per process.
void flushOnEndingSignals(File* file);
FileFailure closeFile(File& file);
void removeName(const std::filesystem::path& path);

// --- Where a disk and the browser differ --------------------------------------------------

// Whether the user may write the existing file at path, as the system decides it.
FileFailure mayWrite(const std::filesystem::path& path);
// Whether the user may make a new file in folder, as far as the system tells it without
// making one.
FileFailure mayCreateIn(const std::filesystem::path& folder);

// Removes what saves of processes no longer running left in folder, the first time this
// run saves there.
void removeLeftovers(const std::filesystem::path& folder);

// Removes the kept copies of the file named name in folder that saves of processes no
// longer running left (a save killed while it wrote the file in place), once a save of that
// file has finished: the file is whole again, and their old bytes are out of date.
void removeKeptLeftovers(const std::filesystem::path& folder, const std::filesystem::path& name);

// Holds back whatever would end the program (signals, a console's Ctrl+C) until the
// matching release, so that no file of a save is left behind; nests.
void holdEnds();
void releaseEnds();
// True when something that ends the program came while saves held it back: a save still
// writing its bytes then gives up (its files removed), so that the end is not kept waiting.
bool endIsWaiting();

// Makes a new file of this program in folder under a temporary name, to become the file
// at a name that was free (createsNew) or to replace one. folderRefuses tells of a
// failure because the folder takes no new file, where the old file may be written in place.
FileFailure createTemporary(const std::filesystem::path& folder, bool createsNew, File& file,
                            std::filesystem::path& path, bool& folderRefuses);
// Gives the new file the owner, permissions and attributes of the old one; false when any
// of them cannot be kept.
bool takeIdentity(File& file, const std::filesystem::path& old, const Entry& entry);

// Puts the temporary file in the place of path: in place of the old file, or at a name
// that must still be free.
FileFailure moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          bool createsNew);
// Puts the temporary file in the place of the old file at path, as moveIntoPlace does, and
// keeps the old file whole under a name of this program's own in folder (kept), from which
// moveIntoPlace(kept, path, false) puts it back. kept is empty when the system keeps none
// (the old file is then gone, as after moveIntoPlace).
FileFailure moveIntoPlaceKeepingOld(const std::filesystem::path& temporary,
                                    const std::filesystem::path& path,
                                    const std::filesystem::path& folder,
                                    std::filesystem::path& kept);
// Moves from to the name to, which must be free: a file that took it meanwhile is never
// replaced.
FileFailure moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes the moves in folder last.
void flushFolder(const std::filesystem::path& folder);
// Makes what was finished in the file at path last where the files are kept.
FileFailure storeFinished(const std::filesystem::path& path);

// Held while a set of files is saved, so that two saves of one set (other runs, other
// users) never mix: a lock of the system's own, on the set's first file, which dies with
// the process; let go when destroyed.
class SetLock {
  public:
    SetLock() = default;
    ~SetLock();
    SetLock(const SetLock&) = delete;
    SetLock& operator=(const SetLock&) = delete;

    intptr_t handle = -1;
};

// Waits until no other run saves the set whose first file is anchor, then holds it. A set
// whose first file cannot be opened (none yet, a link, a special file) is saved without the
// lock: its save is refused or makes the file new, which a second save then cannot replace.
void lockSet(const std::filesystem::path& anchor, SetLock& lock);

}  // namespace qx::os
