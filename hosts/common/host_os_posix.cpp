// The hosts' operating-system services on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hosts/common/host_os.h"

namespace qx {

void prepareConsole() {}

std::vector<std::string> commandLineWords(int argc, char** argv) {
    if (argc < 1)
        return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

bool consoleAttached() {
    return isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
}

void releaseOwnConsole() {}

void onConsoleBreak(void (*onBreak)()) {
    (void)onBreak;
}

bool createNewFile(const std::filesystem::path& path, bool& exists, std::string& error) {
    exists = false;
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        exists = errno == EEXIST;
        error = std::strerror(errno);
        return false;
    }
    close(descriptor);
    return true;
}

}  // namespace qx
