#include "hosts/program_main.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dos/escaped_text.h"
#include "dos/os/file_failure.h"
#include "dos/os/os_files.h"
#include "dos/os/os_read.h"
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

std::string keyScriptTooLong() {
    return "longer than " + std::to_string(kMaxKeyScriptSize) + " bytes (" +
           std::to_string(kMaxKeyScriptSize / (1024 * 1024)) + " MiB), the most a key script " +
           "may have";
}

// Reads the key script named in UTF-8, of at most kMaxKeyScriptSize bytes, through the one
// read path; gives the reason it cannot be read, if any. An ordinary file's size is checked
// before a byte of it is read. A pipe or a device (bash's <(...), /dev/stdin) is read as it
// comes, never more than one byte past the bound, so /dev/zero is refused as too long
// without filling memory.
std::optional<std::string> readKeyScriptFile(const std::string& name, std::string& text) {
    const std::filesystem::path path = os::pathFromUtf8(name);
    // Told apart before it is opened: a FIFO opened twice could lose what its writer wrote
    // in between.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::character) {
        bool cut = false;
        if (os::FileFailure streamFailure = os::readStreamStart(path, kMaxKeyScriptSize, text, cut))
            return streamFailure.reason;
        if (cut) {
            text.clear();
            return keyScriptTooLong();
        }
        return std::nullopt;
    }
    os::File file;
    if (os::FileFailure failure = os::openRegularFile(path, file))
        return failure.reason;
    int64_t size = 0;
    if (os::fileSize(file, size) != 0)
        return "cannot be read";
    if (static_cast<uint64_t>(size) > kMaxKeyScriptSize)
        return keyScriptTooLong();
    // One byte more than the bound shows a file that grew since its size was asked.
    text.resize(static_cast<size_t>(size) + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            if (text.size() > kMaxKeyScriptSize)
                return keyScriptTooLong();
            text.resize(std::min<size_t>(text.size() * 2, kMaxKeyScriptSize + 1));
        }
        size_t got = 0;
        if (os::read(file, text.data() + filled, text.size() - filled, got) != 0)
            return "cannot be read";
        if (got == 0)
            break;
        filled += got;
    }
    text.resize(filled);
    return std::nullopt;
}

int runHeadless(std::string_view programName, const std::vector<std::string>& arguments,
                const std::filesystem::path& currentDirectory, const ProgramBody& body) {
    KeyScript script;
    if (std::optional<std::string> keysFile = environmentVariable("QX_KEYS")) {
        std::string text;
        if (std::optional<std::string> failure = readKeyScriptFile(*keysFile, text)) {
            std::cerr << programName << ": cannot read the key script " << escapedText(*keysFile)
                      << ": " << *failure << "\n";
            return kNotStartedExitCode;
        }
        auto parsed = parseKeyScript(text);
        if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
            std::cerr << escapedText(*keysFile) << ":" << error->line << ":" << error->column
                      << ": " << error->message << "\n";
            return kNotStartedExitCode;
        }
        script = std::move(std::get<KeyScript>(parsed));
    }

    std::optional<std::filesystem::path> shotsDirectory;
    if (std::optional<std::string> shots = environmentVariable("QX_SHOTS")) {
        // A relative folder is the one of the folder the program was started in, wherever a
        // chooser takes the run later.
        std::error_code absoluteError;
        shotsDirectory = std::filesystem::absolute(os::pathFromUtf8(*shots), absoluteError);
        if (absoluteError)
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
            std::cerr << programName << ": QX_GUIDES is \"" << escapedText(*value)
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
        std::cerr << programName << ": QX_VIDEO is \"" << escapedText(*video)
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
    std::string windowProblem;
    const bool windowTried = video == "window" || !video;
    if (windowTried) {
        // Opening the window is the test of whether one can be opened: asking first
        // would start the window system twice.
        host = openWindowHost(programName, windowProblem);
    }
    if (!host && noTerminalHost) {
        std::cerr << programName << ": no window can be opened"
                  << (windowProblem.empty() ? "" : " (" + windowProblem + ")") << ", and "
                  << *noTerminalHost << "; set QX_VIDEO=headless to run without a screen\n";
        return kNotStartedExitCode;
    }
    if (!host) {
        host = makeTerminalHost(programName);
        // Told once it is known where the run goes instead, when a window was wanted or
        // could have been opened (asked only now: it starts the window system again).
        if (host && windowTried &&
            (!windowProblem.empty() || video == "window" || windowCanBeOpened())) {
            std::cerr << programName << ": "
                      << (windowProblem.empty() ? "no window can be opened" : windowProblem)
                      << "; using the terminal\n";
        }
    }
    if (!host) {
        std::cerr << programName
                  << ": standard input and output are not a terminal and no window can be "
                     "opened"
                  << (windowProblem.empty() ? "" : " (" + windowProblem + ")")
                  << "; run it in a terminal, or set QX_VIDEO=headless\n";
        return kNotStartedExitCode;
    }
    return runOnHost(*host, arguments, currentDirectory, body);
}

}  // namespace qx
