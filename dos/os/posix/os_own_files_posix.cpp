// The files of its own a save makes on a POSIX disk (os_save_steps.h): temporary files and
// kept copies under unpredictable names, the leftovers of killed saves, signals held while
// those files exist, and the moves that put a file in place.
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
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "dos/os/os_save_steps.h"
#include "dos/os/posix/os_files_posix.h"
#include "dos/os/posix/os_save_steps_posix.h"
#include "dos/os/save_file_names.h"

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

// A thread's mask holds a signal back from that thread only: the system gives a signal for
// the process to any thread that takes it, and its default action ends every thread, those
// in the middle of a save too. So the signals that end a program by default are caught
// while saves run anywhere in it: one that comes while any thread holds is kept, and the
// last thread to release ends the program with it, once no save has files of its own.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The holds of every thread, and the ending signal that came meanwhile (0: none). Both are
// read and written in one order by the handler and by the holds, so that either the handler
// sees a hold or the hold sees the signal.
std::atomic<int> gProcessHolds = 0;
std::atomic<int> gEndingSignal = 0;

// Ends the program with signal as its default action would have.
void endWith(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

void onEndingSignal(int signal) {
    int none = 0;
    gEndingSignal.compare_exchange_strong(none, signal);
    if (gProcessHolds.load() == 0)
        endWith(gEndingSignal.load());
}

// Catches the ending signals that still have their default action (a program's own
// handler, or a signal ignored, is left as it is), the first time any thread holds.
void catchEndingSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kEndingSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
                (current.sa_flags & SA_SIGINFO) != 0) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = onEndingSignal;
            sigfillset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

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

namespace {

// The descriptor of the level file whose records an ending signal puts on the disk before
// the program ends, and the handlers that were there before (a terminal's, which puts the
// terminal back; or the default), which then run.
volatile sig_atomic_t gRecordFd = -1;
struct sigaction gBeforeFlush[NSIG];

// Async-signal-safe: fdatasync, sigaction and raise only.
void flushThenEnd(int signal) {
    const int savedErrno = errno;
    if (gRecordFd >= 0)
        ::fdatasync(gRecordFd);
    ::sigaction(signal, &gBeforeFlush[signal], nullptr);
    ::raise(signal);
    errno = savedErrno;
}

}  // namespace

void flushOnEndingSignals(File* file) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const int signal : kEndingSignals) {
            struct sigaction action {};
            action.sa_handler = flushThenEnd;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            struct sigaction previous {};
            ::sigaction(signal, nullptr, &previous);
            // A signal the user chose to ignore (nohup) stays ignored.
            if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO))
                continue;
            ::sigaction(signal, &action, &gBeforeFlush[signal]);
        }
    });
    gRecordFd = file ? FileAccess::fd(*file) : -1;
}

void holdEnds() {
    if (gHold.depth++ != 0)
        return;
    catchEndingSignals();
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &gHold.previousMask);
    gProcessHolds.fetch_add(1);
    // The program is already ending: no file of a save is made now. The last save still
    // running ends it; when none is, this one does.
    if (const int signal = gEndingSignal.load()) {
        if (gProcessHolds.fetch_sub(1) == 1)
            endWith(signal);
        for (;;)
            ::pause();
    }
}

bool endIsWaiting() {
    return gEndingSignal.load() != 0;
}

void releaseEnds() {
    if (gHold.depth <= 0 || --gHold.depth != 0)
        return;
    const bool last = gProcessHolds.fetch_sub(1) == 1;
    if (const int signal = gEndingSignal.load(); last && signal != 0)
        endWith(signal);
    ::pthread_sigmask(SIG_SETMASK, &gHold.previousMask, nullptr);
}

namespace {

// Removes each ordinary file of folder whose name saverOfName tells was made by a save of a
// process that is no longer running (a save killed outright cannot remove its own files);
// saverOfName gives 0 for a name that is none of them.
template <typename SaverOfName>
void removeFilesOfEndedSaves(const std::filesystem::path& folder, SaverOfName saverOfName) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return;
    const int folderFd = ::dirfd(directory);
    while (const struct dirent* entry = ::readdir(directory)) {
        const pid_t saver = static_cast<pid_t>(saverOfName(std::string_view(entry->d_name)));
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

}  // namespace

namespace {

// The folders this run has saved in, each known by its name and its inode (a folder made
// anew may get either), with whether another process's kept copy lay in it when it was
// first read. Saves may run on several threads at once (qxlevel's).
struct SavedFolders {
    std::mutex mutex;
    std::map<std::tuple<std::string, dev_t, ino_t>, bool> keptCopiesSeen;
};

SavedFolders& savedFolders() {
    static SavedFolders folders;
    return folders;
}

std::optional<std::tuple<std::string, dev_t, ino_t>> folderKey(
    const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return std::nullopt;
    return std::tuple{folder.native(), status.st_dev, status.st_ino};
}

}  // namespace

// Removes the temporary files that saves of processes no longer running left in folder (a
// save killed outright cannot remove its own), the first time this run saves there. Files of
// running processes, whoever they belong to, and anything that is not an ordinary file stay.
void removeLeftovers(const std::filesystem::path& folder) {
    // Once a run per folder: a folder of many snapshots is not read again for each one.
    SavedFolders& folders = savedFolders();
    std::lock_guard lock(folders.mutex);
    const auto key = folderKey(folder);
    if (!key || folders.keptCopiesSeen.contains(*key))
        return;
    bool keptCopies = false;
    const pid_t self = ::getpid();
    removeFilesOfEndedSaves(folder, [&keptCopies, self](std::string_view name) {
        const uint32_t keeper = saverOf(name, kKeptCopyPrefix);
        keptCopies = keptCopies || (keeper != 0 && static_cast<pid_t>(keeper) != self);
        return saverOf(name);
    });
    folders.keptCopiesSeen.emplace(*key, keptCopies);
}

void removeKeptLeftovers(const std::filesystem::path& folder, const std::filesystem::path& name) {
    // Only a folder that held another process's kept copies when this run first read it is
    // read again, once for each file saved: a folder of many pictures is never read again.
    {
        SavedFolders& folders = savedFolders();
        std::lock_guard lock(folders.mutex);
        const auto key = folderKey(folder);
        const auto seen = key ? folders.keptCopiesSeen.find(*key) : folders.keptCopiesSeen.end();
        if (seen != folders.keptCopiesSeen.end() && !seen->second)
            return;
    }
    const std::string file = name.native();
    removeFilesOfEndedSaves(folder, [&file](std::string_view found) {
        return keepsFile(found, std::string_view(file)) ? saverOf(found, kKeptCopyPrefix) : 0;
    });
}

void flushFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileFailure createTemporary(const std::filesystem::path& folder, bool createsNew, File& file,
                            std::filesystem::path& path, bool& folderRefuses) {
    // A replacement is private until it has the old file's permissions.
    const int fd =
        createOwnFile(folder, kSaveFilePrefix, createsNew ? 0666 : 0600, path, randomPart);
    if (fd < 0) {
        const int error = errno;
        folderRefuses = error == EACCES || error == EPERM || error == EROFS;
        return systemFailure(error, kErrorAccessDenied);
    }
    FileAccess::adopt(file, fd);
    return {};
}

FileFailure moveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to) {
    int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // A file system without that kind of move: a second name, then the first goes.
    if (moved != 0 && errno == EINVAL) {
        moved = ::link(from.c_str(), to.c_str());
        if (moved == 0)
            ::unlink(from.c_str());
    }
    if (moved != 0)
        return lastFailure(kErrorAccessDenied);
    return {};
}

FileFailure moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          bool createsNew) {
    if (createsNew)
        return moveToFreeName(temporary, path);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return lastFailure(kErrorAccessDenied);
    return {};
}

FileFailure moveIntoPlaceKeepingOld(const std::filesystem::path& temporary,
                                    const std::filesystem::path& path,
                                    const std::filesystem::path& folder,
                                    std::filesystem::path& kept) {
    kept.clear();
    // In one step the two names swap their files: the temporary name then holds the old one.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        kept = temporary;
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS)
        return lastFailure(kErrorAccessDenied);
    // A file system without that kind of move: a second name for the old file, then the
    // move over it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            folder /
            (std::string(kSaveFilePrefix) + std::to_string(::getpid()) + "-" + randomPart());
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            kept = candidate;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        FileFailure failure = lastFailure(kErrorAccessDenied);
        if (!kept.empty())
            ::unlink(kept.c_str());
        kept.clear();
        return failure;
    }
    return {};
}

}  // namespace qx::os
