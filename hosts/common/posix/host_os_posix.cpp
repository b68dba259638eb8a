// The hosts' operating-system services on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "dos/os/os_files.h"
#include "hosts/common/host_os.h"

namespace qx {

void prepareConsole() {}

std::vector<std::string> commandLineWords(int argc, char** argv) {
    // With argc 0, argv + 1 would lie past argv + argc, and the vector would be built from a
    // backwards range.
    if (argc < 1)
        return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so userConfigFolder falls through to its next
    // choice.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> userConfigFolder() {
    if (std::optional<std::string> xdg = environmentVariable("XDG_CONFIG_HOME")) {
        std::filesystem::path folder = os::pathFromUtf8(*xdg);
        // A relative XDG_CONFIG_HOME is passed over in favour of HOME, as it would name a
        // different folder from each working directory.
        if (folder.is_absolute())
            return folder;
    }
    if (std::optional<std::string> home = environmentVariable("HOME"))
        return os::pathFromUtf8(*home) / ".config";
    return std::nullopt;
}

bool consoleAttached() {
    // One terminal is enough: with standard output sent to a file, a terminal on standard error
    // still counts.
    return isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
}

bool startedFromDesktop() {
    return false;
}

void releaseOwnConsole() {}

void showMessageBox(std::string_view title, std::string_view text, bool isError) {
    (void)isError;
    std::cerr << title << ": " << text << "\n";
}

std::string ownProgramPath() {
    return {};
}

void onConsoleBreak(void (*onBreak)()) {
    (void)onBreak;
}

}  // namespace qx
