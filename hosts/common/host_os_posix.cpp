// The hosts' operating-system services on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/os_files.h"
#include "hosts/common/host_os.h"

namespace qx {

void prepareConsole() {}

std::vector<std::string> commandLineWords(int argc, char** argv) {
    // With argc 0 there is no program name to skip, and argv + 1 would lie beyond argv + argc,
    // which is no valid range.
    if (argc < 1)
        return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so an empty HOME gives no configuration folder instead of a
    // relative ".config".
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> userConfigFolder() {
    if (std::optional<std::string> xdg = environmentVariable("XDG_CONFIG_HOME")) {
        std::filesystem::path folder = os::pathFromUtf8(*xdg);
        if (folder.is_absolute())
            return folder;
    }
    if (std::optional<std::string> home = environmentVariable("HOME"))
        return os::pathFromUtf8(*home) / ".config";
    return std::nullopt;
}

bool consoleAttached() {
    // One of the two streams on a terminal is enough: with stdout sent to a file, messages on
    // stderr still show.
    return isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
}

bool startedFromDesktop() {
    return false;
}

void releaseOwnConsole() {}

void onConsoleBreak(void (*onBreak)()) {
    (void)onBreak;
}

bool createNewFile(const std::filesystem::path& path, bool& exists, std::string& error) {
    exists = false;
    // O_EXCL makes the test for an existing file and the creation one step, so no other program
    // can create the file between them and an existing one is never opened.
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        exists = errno == EEXIST;
        error = std::strerror(errno);
        return false;
    }
    close(descriptor);
    return true;
}

// Writes the bytes to a new file in the target's own folder, then renames it over the target.
// Until the rename, path keeps its old content, and a failure on the way removes the new file and
// leaves the old one as it was. Being in the same folder keeps both names on one file system,
// which rename needs.
bool replaceFileWith(const std::filesystem::path& path, std::string_view bytes,
                     std::string& error) {
    static unsigned serial = 0;
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary =
            path.parent_path() / ("." + path.filename().string() + ".new-" +
                                  std::to_string(getpid()) + "-" + std::to_string(serial++));
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try, with the next serial; another error,
        // such as a folder that can't be written, would come back each time.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so done counts what went out and the loop goes on
        // from there; a call interrupted by a signal is repeated.
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error = wrote < 0 ? std::strerror(errno) : "nothing written";
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    // close can report a write error that came late, so it is checked first, and the rename is
    // skipped when it fails.
    if (close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace qx
