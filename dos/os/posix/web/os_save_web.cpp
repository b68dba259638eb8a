// The steps of the writers (os_save_steps.h) where the browser differs from a disk. The
// page's memory file system has no owners, links or devices the programs could meet, and
// no other user: a save is never written in place and nothing is held. What is finished is
// stored in the game folder before the call returns: a save's whole new file in one step,
// the level file after each record.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "dos/dos_errors.h"
#include "dos/os/os_save.h"
#include "dos/os/os_save_steps.h"
#include "dos/os/posix/os_files_posix.h"
#include "dos/os/posix/os_save_steps_posix.h"
#include "dos/os/posix/web/os_game_folder_web.h"
#include "dos/os/save_file_names.h"

namespace qx::os {
namespace {

// A serial number is enough to tell a save's files apart: nobody else writes the page's
// memory file system.
std::string serialPart() {
    static unsigned serial = 0;
    char text[12];
    std::snprintf(text, sizeof text, "%08x", ++serial);
    return text;
}

}  // namespace

FileFailure mayWrite(const std::filesystem::path&) {
    return {};  // the read-only rule is the one permission the page keeps
}

FileFailure mayCreateIn(const std::filesystem::path&) {
    return {};  // the page's folder takes every new file
}

void removeLeftovers(const std::filesystem::path&) {}  // the page never stores them
void removeKeptLeftovers(const std::filesystem::path&, const std::filesystem::path&) {}

// Each record is stored in the game folder as it is written: nothing is left to flush.
void flushOnEndingSignals(File*) {}

// A page's program is never ended in the middle of a call.
void holdEnds() {}
void releaseEnds() {}
bool endIsWaiting() {
    return false;
}

FileFailure createTemporary(const std::filesystem::path& folder, bool, File& file,
                            std::filesystem::path& path, bool& folderRefuses) {
    folderRefuses = false;
    const int fd = createOwnFile(folder, kSaveFilePrefix, 0666, path, serialPart);
    if (fd < 0)
        return lastFailure(kErrorAccessDenied);
    FileAccess::adopt(file, fd);
    return {};
}

bool takeIdentity(File&, const std::filesystem::path&, const Entry&) {
    return true;  // the page keeps no owner or attributes
}

// Nothing else writes the page's folder while a save runs: a plain move is enough.
FileFailure moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          bool) {
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return lastFailure(kErrorAccessDenied);
    return {};
}

// The page's memory file system has no second names: the old file moves aside to a name of
// this program's own, then the new one takes its place.
FileFailure moveIntoPlaceKeepingOld(const std::filesystem::path& temporary,
                                    const std::filesystem::path& path,
                                    const std::filesystem::path& folder,
                                    std::filesystem::path& kept) {
    kept.clear();
    std::filesystem::path aside;
    const int fd = createOwnFile(folder, kSaveFilePrefix, 0600, aside, serialPart);
    if (fd < 0)
        return lastFailure(kErrorAccessDenied);
    ::close(fd);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        FileFailure failure = lastFailure(kErrorAccessDenied);
        ::unlink(aside.c_str());
        return failure;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        FileFailure failure = lastFailure(kErrorAccessDenied);
        ::rename(aside.c_str(), path.c_str());
        return failure;
    }
    kept = aside;
    return {};
}

FileFailure moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat entry {};
    const bool taken = ::lstat(to.c_str(), &entry) == 0;
    if (taken || ::rename(from.c_str(), to.c_str()) != 0)
        return systemFailure(taken ? EEXIST : errno, kErrorAccessDenied);
    return {};
}

void flushFolder(const std::filesystem::path&) {}  // memory has no disk to reach

FileFailure storeFinished(const std::filesystem::path& path) {
    return storeInGameFolder(path);
}

bool standardOutputIsTerminal() {
    return false;  // the page collects what a program prints: never a terminal
}

}  // namespace qx::os
