#include "hosts/program_main.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dos/os_files.h"
#include "hosts/common/guides.h"
#include "hosts/common/host_os.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "hosts/headless/snapshot.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window_loader.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace qx {
namespace {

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

// Reads a file named in UTF-8; on failure gives false with errno set.
bool readWholeFile(const std::string& name, std::string& text) {
    std::ifstream file(os::pathFromUtf8(name), std::ios::binary);
    if (!file)
        return false;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
        text.append(buffer, static_cast<size_t>(file.gcount()));
    return !file.bad();
}

int runHeadless(std::string_view programName, const std::vector<std::string>& arguments,
                const std::filesystem::path& currentDirectory, const ProgramBody& body) {
    KeyScript script;
    if (std::optional<std::string> keysFile = environmentVariable("QX_KEYS")) {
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
    if (std::optional<std::string> shots = environmentVariable("QX_SHOTS")) {
        shotsDirectory = os::pathFromUtf8(*shots);
        if (std::optional<std::string> error = prepareShotsDirectory(*shotsDirectory)) {
            std::cerr << programName << ": " << *error << "\n";
            return kNotStartedExitCode;
        }
    }

    // Guides are drawn only when asked for: the snapshots themselves are the PC's screen.
    GuideMode guides = GuideMode::Off;
    std::optional<std::string> value = environmentVariable("QX_GUIDES");
    if (value && !value->empty()) {
        std::optional<GuideMode> mode = guideModeNamed(*value);
        if (!mode) {
            std::cerr << programName << ": QX_GUIDES is \"" << *value
                      << "\"; it must be yes, no or grid\n";
            return kNotStartedExitCode;
        }
        guides = *mode;
    }

    HeadlessHost host(std::move(script), shotsDirectory, std::cerr, guides);
    int exitCode = runOnHost(host, arguments, currentDirectory, body);
    return host.snapshotFailed() ? kNotStartedExitCode : exitCode;
}

}  // namespace

int programMain(std::string_view programName, const std::vector<std::string>& words,
                const ProgramBody& body) {
    std::optional<std::string> video = environmentVariable("QX_VIDEO");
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
    const std::optional<std::string_view> noTerminalHost = terminalHostMissing();
    if (video == "terminal" && noTerminalHost) {
        std::cerr << programName << ": " << *noTerminalHost << "\n";
        return kNotStartedExitCode;
    }

    std::unique_ptr<Host> host;
    if (video == "window" || !video) {
        // Opening the window is the test of whether one can be opened: asking first
        // would start the window system twice.
        std::string problem;
        host = openWindowHost(programName, problem);
        if (!host && !noTerminalHost && !problem.empty())
            std::cerr << programName << ": " << problem << "; using the terminal\n";
        else if (!host && !noTerminalHost && (video == "window" || windowCanBeOpened()))
            std::cerr << programName << ": no window can be opened; using the terminal\n";
    }
    if (!host && noTerminalHost) {
        std::cerr << programName << ": no window can be opened, and " << *noTerminalHost
                  << "; set QX_VIDEO=headless to run without a screen\n";
        return kNotStartedExitCode;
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
