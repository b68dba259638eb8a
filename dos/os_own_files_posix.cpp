// What the POSIX writers of the seam share: their own files in a folder, signals held while
// those exist, whole writes, and failures in the seam's terms.
#include "dos/os_own_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "dos/os_errors_posix.h"
#include "dos/save_file_names.h"

namespace qx::os {
namespace {

// Signals are held back while a save has files of its own in the folder (a temporary
// file, a kept copy), so that a signal that ends the program never leaves one behind: it
// takes effect right after. Saves may nest (one holds while another runs).
struct SignalHold {
    int depth = 0;
    sigset_t previousMask{};
};
// Each thread's own: signal masks belong to threads, and qxlevel saves from several at once.
thread_local SignalHold gHold;

// An unpredictable part of a name: 64 bits from the system's random source.
std::string randomPart() {
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        static std::atomic<uint64_t> serial = 0;
        value = (static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull) ^
                (static_cast<uint64_t>(::getpid()) << 32) ^ ++serial;
    }
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

FileFailure systemFailure(int error, int fallback) {
    return {dosErrorFromErrno(error, fallback), std::strerror(error)};
}

FileFailure lastFailure(int fallback) {
    return systemFailure(errno, fallback);
}

FileFailure refused(std::string_view reason, int dosError) {
    return {dosError, std::string(reason)};
}

// DOS has one "read-only" attribute: a file nobody may write, not even the superuser.
bool readOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void holdSignals() {
    if (gHold.depth++ == 0) {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &gHold.previousMask);
    }
}

void releaseSignals() {
    if (gHold.depth > 0 && --gHold.depth == 0)
        ::pthread_sigmask(SIG_SETMASK, &gHold.previousMask, nullptr);
}

// Creates a new file of this process in folder, named prefix, the process id, a dash, a
// random part and tail, with exclusive create and no-follow: a planted file or link at the
// name is never opened, another name is tried.
int createOwnFile(const std::filesystem::path& folder, std::string_view prefix, mode_t permissions,
                  std::filesystem::path& path, std::string_view tail) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            folder / (std::string(prefix) + std::to_string(::getpid()) + "-" + randomPart() +
                      std::string(tail));
        int fd =
            ::open(candidate.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, permissions);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporary files that saves of processes no longer running left in folder (a
// save killed outright cannot remove its own), the first time this run saves there. Files of
// running processes, whoever they belong to, and anything that is not an ordinary file stay.
void removeLeftovers(const std::filesystem::path& folder) {
    // Once a run per folder: a folder of many snapshots is not read again for each one.
    // A folder is known by its name and its inode (a folder made anew may get either).
    // Saves may run on several threads at once (qxlevel's).
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    static std::set<std::tuple<std::string, dev_t, ino_t>> cleaned;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 ||
        !cleaned.insert({folder.native(), status.st_dev, status.st_ino}).second) {
        return;
    }
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return;
    const int folderFd = ::dirfd(directory);
    while (const struct dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        const pid_t saver = static_cast<pid_t>(saverOf(name));
        if (saver <= 0 || saver == ::getpid() || ::kill(saver, 0) == 0 || errno != ESRCH)
            continue;
        struct stat status {};
        if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(directory);
}

void flushFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int writeFully(int fd, std::string_view bytes, int64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                                   : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                              static_cast<off_t>(offset + done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (wrote == 0)
            return ENOSPC;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

int moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to) {
    int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // A file system without that kind of move: a second name, then the first goes.
    if (moved != 0 && errno == EINVAL) {
        moved = ::link(from.c_str(), to.c_str());
        if (moved == 0)
            ::unlink(from.c_str());
    }
    return moved;
}

}  // namespace qx::os
