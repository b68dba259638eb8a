// The setup screen: reads setup.qx1 from the current directory and writes the game's settings;
// --choose picks the game folder on a screen first.

#include <array>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "chooser/chooser.h"
#include "chooser/chooser_screen.h"
#include "chooser/save_warning.h"
#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/os/os_files.h"
#include "dos/program_end.h"
#include "dos/unsaved_files.h"
#include "hosts/common/host_os.h"
#include "hosts/program_main.h"
#include "pc/machine.h"
#include "programs/command_line.h"
#include "programs/remembered_folder.h"
#include "setup/main_screen.h"
#include "setup/settings_files.h"

namespace {

constexpr std::string_view kChoose = "--choose";

constexpr std::array<qx::CommandLineOption, 1> kOptions = {{
    {.name = kChoose,
     .valueName = {},
     .help = "choose the game folder on a screen first (and give it a setup.qx1)"},
}};

constexpr qx::CommandLineSyntax kSyntax = {
    .program = "qxsetup",
    .operandName = {},
    .maxOperands = 0,
    .summary =
        "The setup screen of BLORVIK-ZAP: reads setup.qx1 from the current folder and, on\n"
        "\"EXIT AND SAVE\", writes it and the key files p1keys.qx1 and p2keys.qx1 of the\n"
        "players whose keys were captured.",
    .options = kOptions,
#ifdef _WIN32
    // Windows has no manual pages: the package's README.txt tells the same.
    .details =
        "See README.txt beside qxsetup.exe for the keys (its section \"Keys\"), the\n"
        "files and the exit codes (\"Messages\").\n",
#else
    .details = "See qxsetup(6) for the keys, the files and the exit codes.\n",
#endif
    .desktopChooseOption = kChoose,
};

// The sample setup file a person may copy, where it is installed: beside the programs on
// Windows (sample\setup.qx1 of the zip), in the data folder elsewhere. Nothing when it is
// not there, as for a program run from its build folder.
std::optional<std::filesystem::path> sampleSetupFile() {
#ifdef _WIN32
    const std::string program = qx::ownProgramPath();
    if (program.empty())
        return std::nullopt;
    const std::filesystem::path sample =
        qx::os::pathFromUtf8(program).parent_path() / "sample" / "setup.qx1";
#else
    const std::filesystem::path sample = QX_SAMPLE_SETUP_FILE;
#endif
    std::error_code error;
    if (!std::filesystem::is_regular_file(sample, error))
        return std::nullopt;
    return sample;
}

// The setup screen; when the folder has no setup file, the person is told where one comes
// from, after the run-time error: the sample, only where it is, or the chooser, which
// offers the game's usual settings.
void runSetup(qx::Machine& machine) {
    try {
        qx::runSetupScreen(machine);
    } catch (const qx::ProgramHalt& halted) {
        if (halted.exitCode == qx::kErrorFileNotFound &&
            !qx::findEntry(machine, qx::kSetupFileName)) {
            const std::optional<std::filesystem::path> sample = sampleSetupFile();
            machine.host.userMessage(
                sample ? "No setup.qx1 here: copy " +
                             qx::printablePath(qx::os::utf8FromPath(*sample)) +
                             ", or run qxsetup --choose to make one."
                       : std::string("No setup.qx1 here: run qxsetup --choose to make one with "
                                     "the game's usual settings."),
                true);
        }
        throw;
    }
}

// --choose: the folder chooser, the offer of the sample when the folder has no setup file,
// then the setup screen there.
int runChooser() {
    const std::optional<std::filesystem::path> start = qx::rememberedFolder();
    return qx::programMain(kSyntax.program, {}, [&start](qx::Machine& machine) {
        if (start)
            machine.currentDirectory = *start;
        if (!qx::chooseSetupFolder(machine))
            qx::leaveChooser(machine);
        if (!qx::warnOfUnsaveableSetupFolder(machine))
            qx::leaveChooser(machine);
        qx::rememberFolder(machine.currentDirectory);
        std::error_code ignored;
        std::filesystem::current_path(machine.currentDirectory, ignored);
        qx::resetTextScreen(machine);
        runSetup(machine);
    });
}

}  // namespace

int main(int argc, char** argv) {
    return qx::runCommandLine(kSyntax, argc, argv, [](const qx::CommandLine& commandLine) {
        if (commandLine.has(kChoose))
            return runChooser();
        return qx::programMain(kSyntax.program, commandLine.operands, runSetup);
    });
}
