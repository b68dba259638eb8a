// The setup screen: reads setup.qx1 from the current directory and writes the game's settings.
#include "hosts/program_main.h"
#include "programs/command_line.h"
#include "setup/main_screen.h"

namespace {

constexpr qx::CommandLineSyntax kSyntax = {
    .program = "qxsetup",
    .operandName = {},
    .maxOperands = 0,
    .summary =
        "The setup screen of BLORVIK-ZAP: reads setup.qx1 from the current folder and, on\n"
        "\"EXIT AND SAVE\", writes it and the key files p1keys.qx1 and p2keys.qx1 of the\n"
        "players whose keys were captured.",
    .options = {},
    .details = "See qxsetup(6) for the keys, the files and the exit codes.\n",
};

}  // namespace

int main(int argc, char** argv) {
    return qx::runCommandLine(kSyntax, argc, argv, [](const qx::CommandLine& commandLine) {
        return qx::programMain(kSyntax.program, commandLine.operands,
                               [](qx::Machine& machine) { qx::runSetupScreen(machine); });
    });
}
