// The level editor: qxeditor NAME creates the level file NAME.QX in the current directory;
// qxeditor --continue NAME goes on editing the existing NAME.QX; --choose and --open PATH
// are the ways in from a desktop.
#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "chooser/chooser.h"
#include "chooser/chooser_screen.h"
#include "dos/escaped_text.h"
#include "dos/game_names.h"
#include "dos/os/os_files.h"
#include "editor/editing_loop.h"
#include "editor/start_up.h"
#include "hosts/common/host_os.h"
#include "hosts/program_main.h"
#include "hosts/window_loader.h"
#include "pc/machine.h"
#include "programs/command_line.h"
#include "programs/level_to_open.h"
#include "programs/remembered_folder.h"

namespace {

constexpr std::string_view kContinue = "--continue";
constexpr std::string_view kChoose = "--choose";
constexpr std::string_view kOpen = "--open";

// The editor's own options; --help, --version and -- come with every program.
constexpr std::array<qx::CommandLineOption, 3> kOptions = {{
    {.name = kContinue,
     .valueName = "NAME",
     .help = "go on editing the existing level NAME.QX, appending to it"},
    {.name = kChoose,
     .valueName = {},
     .help = "choose the folder and the level, or type a new name, on a screen"},
    {.name = kOpen,
     .valueName = "PATH",
     .help = "go on with the level file PATH in its folder, or start it there"},
}};

constexpr qx::CommandLineSyntax kSyntax = {
    .program = "qxeditor",
    .operandName = "NAME",
    .maxOperands = 1,
    .summary =
        "The level editor of BLORVIK-ZAP: creates the level file NAME.QX in the current\n"
        "folder and writes every brick and start position placed into it at once; with\n"
        "--continue, shows an existing level as it was left and appends to it.",
    .options = kOptions,
#ifdef _WIN32
    // Windows has no manual pages: the package's README.txt tells the same.
    .details =
        "See README.txt beside qxeditor.exe for the keys (its section \"Keys\"), the\n"
        "files and the exit codes (\"Messages\").\n",
#else
    .details = "See qxeditor(6) for the keys, the files and the exit codes.\n",
#endif
    .desktopChooseOption = kChoose,
    .desktopOpenOption = kOpen,
};

// One level name, as DOS would take it: one word, without blanks or control characters.
bool isOneWord(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ';
    });
}

// The run goes on in folder, as if it had been started there.
bool changeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) {
        std::cerr << kSyntax.program << ": cannot change into " << qx::escapedPath(folder) << ": "
                  << error.message() << "\n";
    }
    return !error;
}

// Nobody reads the standard error of a program a desktop started (a file manager, Explorer):
// a refusal is then also shown in a message box, as the window shows the program's last
// messages.
void tellDesktopUser(const std::string& text) {
    const std::optional<std::string> video = qx::environmentVariable("QX_VIDEO");
    if ((qx::startedFromDesktop() || !qx::consoleAttached()) && (!video || *video == "window"))
        qx::showDesktopErrorBox(kSyntax.program, text);
}

// --choose: the chooser, then the editor on the level chosen, in its folder.
int runChooser() {
    const std::optional<std::filesystem::path> start = qx::rememberedFolder();
    return qx::programMain(kSyntax.program, {}, [&start](qx::Machine& machine) {
        if (start)
            machine.currentDirectory = *start;
        const std::optional<qx::LevelChoice> choice = qx::chooseLevel(machine);
        if (!choice)
            qx::leaveChooser(machine);
        qx::rememberFolder(machine.currentDirectory);
        std::error_code ignored;
        std::filesystem::current_path(machine.currentDirectory, ignored);
        qx::resetTextScreen(machine);
        machine.arguments = {choice->name};
        qx::runEditor(machine, {.continueLevel = choice->exists});
    });
}

}  // namespace

int main(int argc, char** argv) {
    return qx::runCommandLine(kSyntax, argc, argv, [](const qx::CommandLine& commandLine) {
        qx::EditorOptions options;
        std::vector<std::string> words = commandLine.operands;
        const int waysIn =
            commandLine.has(kContinue) + commandLine.has(kChoose) + commandLine.has(kOpen);
        if (waysIn > 1) {
            return qx::refuseCommandLine(kSyntax, std::cerr,
                                         "--continue, --choose and --open go one at a time");
        }
        if ((commandLine.has(kChoose) || commandLine.has(kOpen)) && !words.empty()) {
            return qx::refuseCommandLine(
                kSyntax, std::cerr,
                std::string(commandLine.has(kChoose) ? kChoose : kOpen) + " takes no NAME");
        }
        if (commandLine.has(kChoose))
            return runChooser();
        if (const std::optional<std::string> path = commandLine.value(kOpen)) {
            std::variant<qx::LevelToOpen, std::string> level = qx::levelToOpen(*path);
            if (const std::string* problem = std::get_if<std::string>(&level)) {
                tellDesktopUser("The level cannot be opened:\n" + *problem + ".");
                return qx::refuseCommandLine(kSyntax, std::cerr, "--open: " + *problem);
            }
            const qx::LevelToOpen& open = std::get<qx::LevelToOpen>(level);
            if (!changeFolder(open.folder))
                return qx::kNotStartedExitCode;
            options.continueLevel = open.exists;
            words = {open.name};
        }
        if (const std::optional<std::string> name = commandLine.value(kContinue)) {
            if (!words.empty() || !isOneWord(*name)) {
                return qx::refuseCommandLine(kSyntax, std::cerr,
                                             "--continue takes the one level name to go on "
                                             "with, and no other");
            }
            options.continueLevel = true;
            words = {*name};
        }
        // The game reads no letter beyond ASCII in a level's name (dos/game_names.h).
        if (!words.empty() && !qx::isAsciiText(qx::namePart(words.front()))) {
            return qx::refuseCommandLine(
                kSyntax, std::cerr,
                "\"" + qx::escapedText(words.front()) +
                    "\": " + std::string(qx::gameNameReason(qx::GameNameFault::BeyondAscii)));
        }
        return qx::programMain(kSyntax.program, words, [&options](qx::Machine& machine) {
            qx::runEditor(machine, options);
        });
    });
}
