#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os/file_failure.h"
#include "dos/os/os_files.h"

// The one way every program writes a file: whole files (setup and key files, window.ini,
// the PNG pictures of qxlevel, screenshots, snapshots, thumbnails) through Save, and the
// level file, which grows record by record, through RecordFile. One policy for all:
//
// - Access. A file the user may not write is refused with 5: the system decides for the
//   program's effective user (permissions, ACLs), and a file without any write permission
//   is read-only, as DOS's read-only attribute, for the superuser too.
// - Special files. A folder, FIFO, socket or device at the name is never replaced nor
//   written; it is refused with 5 ("not an ordinary file"). The one device a program writes
//   is its standard output, when the user asks for it by name (qxlevel -o -).
// - Symbolic links. Every writer refuses a name that is a symbolic link, with 5 ("is a
//   symbolic link"), appending included: writing through a link writes a file the name
//   does not name, perhaps outside the folder and another user's (the classic planted
//   link), and replacing the link by a file quietly cuts the user's link and leaves what it
//   leads to stale. Refusing writes nothing the name does not name and loses nothing.
//   Readers do follow links.
// - Temporary files. A replacement is written to a new file beside the old one, made with
//   exclusive create and no-follow under an unpredictable name (.qxtools-save-PID-RANDOM),
//   flushed to the disk, then moved over the old name in one step, and the folder flushed.
//   On every failure it is removed; a signal that would end the program waits until then,
//   and the leftovers of a save that was killed outright are removed by the next save in
//   that folder once the process that made them has gone.
// - Keeping the file's identity. A replacement gets the old file's owner, group, mode
//   (less set-uid, set-gid and sticky), ACLs and extended attributes. Where it cannot
//   keep them all (a file of another user or group the user may write, a file with more
//   than one name, attributes the user may not copy, a folder that takes no new file), the
//   file is written in place instead: the old bytes are first kept safe (in memory, and in
//   a flushed copy .qxtools-kept-PID-RANDOM-NAME beside the file when the folder takes
//   one), the new bytes are written over them, and on any failure the old bytes are put
//   back. Only a kill in the middle of such a write leaves the kept copy behind, which is
//   never removed by the programs: it holds the only whole copy of the old bytes.
// - Full disk, file-size limit: a write that does not fit is 101, and nothing is lost.
// - Records. A record that cannot be written whole is cut off again, so that a file of
//   records always ends with a whole one; a new file of records takes its name only with
//   its first record in it.
//
// Every failure comes as a FileFailure: the DOS error the DOS programs report as their
// run-time error, and the reason in words (the system's message or the rule's), which the
// other writers show (qxlevel exits 2 with it); never "Success".
//
// Windows has the same rules where it has the concept: the read-only attribute, reparse
// points for links, devices, hard links, ReplaceFile to keep attributes and permissions.
namespace qx::os {

struct SaveRules {
    // Only a name with nothing there is written (screenshots take a free number): any
    // existing entry, even a dangling link, is refused with 80.
    bool newOnly = false;
    // An existing empty ordinary file of the program's user, of one name, is written where
    // it is, into the file itself: a thumbnailer's caller makes the output file, holds it
    // open and reads what it holds, so a file moved over the name would never reach it.
    // Anything else at the name is saved as always.
    bool fillEmptyFileInPlace = false;
};

// One file of a set saved as one: its name and all its new bytes.
struct SetFile {
    std::filesystem::path path;
    std::string bytes;
};

// Why a set could not be saved, and which file of the set failed (its index).
struct SetFailure {
    FileFailure failure;
    size_t index = 0;

    explicit operator bool() const { return static_cast<bool>(failure); }
};

// A save of one whole file: begin, write any number of times, finish. A save that is
// abandoned, or destroyed unfinished, leaves the old file as it was and nothing behind.
class Save {
  public:
    Save();
    ~Save();
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;

    // Checks the rules above for path and makes ready the new file. Nothing is changed
    // when it fails.
    FileFailure begin(const std::filesystem::path& path, SaveRules rules = {});
    FileFailure write(std::string_view bytes);
    // Puts the new file in the old one's place, on the disk. After a failure the old file
    // is as it was and the save is over.
    FileFailure finish();
    void abandon();

    bool active() const;

    struct State;

  private:
    friend SetFailure saveFileSet(const std::vector<SetFile>& files);
    std::unique_ptr<State> state_;
};

// What a save of path would meet now, found without writing anything: the refusals of
// begin (a link, a folder or special file, a read-only file, a file the user may not
// write) and, where nothing is there yet, a folder that takes no new file. Nothing when
// the save would be tried.
FileFailure checkSaveable(const std::filesystem::path& path);

// What a save of path would be refused for before anything is written (a read-only file, a
// link, a folder, a special file, a file the user may not write); nothing when it may be
// saved or when nothing is there. For telling a person before the work starts.
FileFailure refusalToRewrite(const std::filesystem::path& path);

// Why no new file can be saved in folder, as far as the system tells before trying; nothing
// when it can.
FileFailure refusalToAddFiles(const std::filesystem::path& folder);

// A whole save of bytes to path.
FileFailure saveFile(const std::filesystem::path& path, std::string_view bytes,
                     SaveRules rules = {});

// Saves files, all in one folder, as one set (the setup file and the key files): every file
// is first written whole under its temporary name and flushed, then all take their names.
// On any failure none keeps its new bytes: every file is as it was and every temporary is
// removed. Two saves of the same set at once (two runs) never mix: the second waits until
// the first is done (a lock on the set's first file, which dies with the process).
SetFailure saveFileSet(const std::vector<SetFile>& files);

// Writes bytes to the program's standard output, whatever it is (pipe, file, device),
// unchanged (no line-end translation).
FileFailure writeStandardOutput(std::string_view bytes);

// True when standard output is a terminal or console, where a picture's bytes make no sense.
bool standardOutputIsTerminal();

// A file that grows by whole records, each reaching the file in one write as soon as it is
// written: the level file. Links, special files and read-only files are refused as above.
//
// Records reach the disk within a second, at a cost nobody notices: a record written a
// second or more after the last flush is flushed at once (fdatasync), one that follows
// sooner waits for keepDurable (which the editor calls while it waits for keys) or the next
// record after that second; a cut, close, and any signal that ends the program (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT; a console's Ctrl+C or close on Windows) flush what is waiting.
class RecordFile {
  public:
    RecordFile();
    ~RecordFile();  // a file made but never written is removed
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Makes ready a new file at path; anything there, even a dangling link, is 80, and a
    // folder that takes no new file 5. The file appears under its name with its first
    // record whole (made as a temporary file and moved into place when that record is in
    // it), so that no run, however it ends, leaves an empty or cut file of that name.
    FileFailure create(const std::filesystem::path& path);

    // Opens the existing ordinary file at path to write after its last byte.
    FileFailure openAtEnd(const std::filesystem::path& path);

    bool isOpen() const { return file_.isOpen(); }

    // The file's length after its last whole record.
    int64_t length() const { return length_; }

    // Writes record after the last whole one. When it cannot be written whole (a full disk,
    // the file-size limit), the file is cut back to its last whole record, on the disk,
    // before the failure is given; a file create made gets no name when its first record
    // cannot be written. An empty record gives a file create made its name, empty.
    FileFailure append(std::string_view record);

    // Cuts the file back to its first length bytes (a record boundary), on the disk.
    FileFailure cutBack(int64_t length);

    // Flushes records waiting for the disk once a second has passed since the last flush.
    FileFailure keepDurable();

    // Whether the file's length is no longer the one this object left (another program
    // wrote to it or cut it meanwhile).
    bool changedElsewhere();

    // Flushes what is waiting, then closes the file.
    FileFailure close();

  private:
    FileFailure name();

    File file_;
    std::filesystem::path path_;
    // The temporary file of create until its first record is in it.
    std::filesystem::path unnamed_;
    int64_t length_ = 0;
    // Records written since the last flush, and when that flush was.
    FileFailure flushNow();
    bool waiting_ = false;
    std::chrono::steady_clock::time_point flushed_{};
};

// A flushed copy of a file's first bytes beside it, named .qxtools-kept-PID-RANDOM-NAME
// only once it is whole (it is written under a temporary name first), so that no kept copy
// is ever empty or cut. It lets a file of records be cut back into its old bytes and still
// be given them back without room on the disk: putting them back moves the copy into the
// file's place, which takes no space. A copy stays on the disk until putBack or discard
// (after a failure, or a kill, it is the one whole copy of those bytes).
class KeptCopy {
  public:
    // Copies the first length bytes of the ordinary file at path. Nothing is kept when it
    // fails (no room on the disk, the file-size limit).
    FileFailure make(const std::filesystem::path& path, int64_t length);
    bool active() const { return !kept_.empty(); }
    const std::filesystem::path& where() const { return kept_; }

    // Gives the file exactly the kept bytes: by moving the copy into its place when the
    // copy has the file's identity (owner, permissions, attributes, a single name), else by
    // writing them over the file where it is. The copy goes once that is done, and stays
    // when it fails.
    FileFailure putBack();
    // Removes the copy: its bytes are no longer wanted.
    void discard();

  private:
    std::filesystem::path path_;
    std::filesystem::path kept_;
    bool sameIdentity_ = false;
};

}  // namespace qx::os
