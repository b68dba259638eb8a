// The level editor: qxeditor NAME creates the level file NAME.QX in the current directory.
#include <array>

#include "editor/editing_loop.h"
#include "hosts/program_main.h"
#include "pc/machine.h"
#include "programs/command_line.h"

namespace {

// The editor's own options; --help, --version and -- come with every program.
constexpr std::array<qx::CommandLineOption, 0> kOptions = {};

constexpr qx::CommandLineSyntax kSyntax = {
    .program = "qxeditor",
    .operandName = "NAME",
    .maxOperands = 1,
    .summary =
        "The level editor of BLORVIK-ZAP: creates the level file NAME.QX in the current\n"
        "folder and writes every brick and start position placed into it at once.",
    .options = kOptions,
    .details = "See qxeditor(6) for the keys, the files and the exit codes.\n",
};

}  // namespace

int main(int argc, char** argv) {
    return qx::runCommandLine(kSyntax, argc, argv, [](const qx::CommandLine& commandLine) {
        return qx::programMain(kSyntax.program, commandLine.operands,
                               [](qx::Machine& machine) { qx::runEditor(machine); });
    });
}
