#include "hosts/program_main.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "hosts/headless/snapshot.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace qx {
namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

// DOS hands a program one command line; it is made of the words in code page 437, joined
// with blanks, and split again as DOS splits it.
std::vector<std::string> dosArguments(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line.push_back(' ');
        line += utf8ToCp437(word);
    }
    return splitCommandLine(line);
}

// Reads a file; on failure gives false with errno set.
bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    bool failed = std::ferror(file) != 0;
    int readErrno = errno;
    std::fclose(file);
    errno = readErrno;
    return !failed;
}

int runHeadless(std::string_view programName, const std::vector<std::string>& arguments,
                const std::filesystem::path& currentDirectory, const ProgramBody& body) {
    KeyScript script;
    if (std::optional<std::string> keysFile = environment("QX_KEYS")) {
        std::string text;
        if (!readWholeFile(*keysFile, text)) {
            std::cerr << programName << ": cannot read the key script " << *keysFile << ": "
                      << std::strerror(errno) << "\n";
            return kNotStartedExitCode;
        }
        auto parsed = parseKeyScript(text);
        if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
            std::cerr << *keysFile << ":" << error->line << ":" << error->column << ": "
                      << error->message << "\n";
            return kNotStartedExitCode;
        }
        script = std::move(std::get<KeyScript>(parsed));
    }

    std::optional<std::filesystem::path> shotsDirectory;
    if (std::optional<std::string> shots = environment("QX_SHOTS")) {
        if (std::optional<std::string> error = prepareShotsDirectory(*shots)) {
            std::cerr << programName << ": " << *error << "\n";
            return kNotStartedExitCode;
        }
        shotsDirectory = *shots;
    }

    HeadlessHost host(std::move(script), shotsDirectory, std::cerr);
    int exitCode = runOnHost(host, arguments, currentDirectory, body);
    return host.snapshotFailed() ? kNotStartedExitCode : exitCode;
}

}  // namespace

int programMain(std::string_view programName, const std::vector<std::string>& words,
                const ProgramBody& body) {
    std::optional<std::string> video = environment("QX_VIDEO");
    if (video && *video != "window" && *video != "terminal" && *video != "headless") {
        std::cerr << programName << ": QX_VIDEO is \"" << *video
                  << "\"; it must be window, terminal or headless\n";
        return kNotStartedExitCode;
    }

    std::error_code code;
    std::filesystem::path currentDirectory = std::filesystem::current_path(code);
    if (code) {
        std::cerr << programName << ": no current directory: " << code.message() << "\n";
        return kNotStartedExitCode;
    }
    std::vector<std::string> arguments = dosArguments(words);

    if (video == "headless")
        return runHeadless(programName, arguments, currentDirectory, body);

    std::unique_ptr<Host> host;
    if (video == "window" || !video) {
        // Opening the window is the test of whether one can be opened: asking first
        // would start the window system twice.
        host = makeWindowHost(programName);
        if (!host && (video == "window" || windowDisplayAvailable()))
            std::cerr << programName << ": no window can be opened; using the terminal\n";
    }
    if (!host)
        host = makeTerminalHost(programName);
    if (!host) {
        std::cerr << programName
                  << ": standard input and output are not a terminal and no window can be "
                     "opened; run it in a terminal, or set QX_VIDEO=headless\n";
        return kNotStartedExitCode;
    }
    return runOnHost(*host, arguments, currentDirectory, body);
}

}  // namespace qx
