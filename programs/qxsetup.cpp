// The setup screen: reads setup.qx1 from the current directory and writes the game's settings;
// --choose picks the game folder on a screen first.
#include <array>
#include <iostream>
#include <string>
#include <system_error>

#include "chooser/chooser.h"
#include "chooser/chooser_screen.h"
#include "chooser/sample_offer.h"
#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/program_end.h"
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

// Where a person finds the sample setup file to copy.
#ifdef _WIN32
constexpr std::string_view kSampleWhere = "sample\\setup.qx1 of the qxtools zip";
#else
constexpr std::string_view kSampleWhere = "the sample " QX_SAMPLE_SETUP_FILE;
#endif

// The setup screen; when the folder has no setup file, the person is told where the
// sample is, after the run-time error.
void runSetup(qx::Machine& machine) {
    try {
        qx::runSetupScreen(machine);
    } catch (const qx::ProgramHalt& halted) {
        if (halted.exitCode == qx::kErrorFileNotFound &&
            !qx::findEntry(machine, qx::kSetupFileName)) {
            machine.host.userMessage("No setup.qx1 here: copy " + std::string(kSampleWhere) +
                                         ", or run qxsetup --choose to make one.",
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
        if (!qx::findEntry(machine, qx::kSetupFileName) && !qx::offerSampleSetupFile(machine))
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
