// The level editor: qxeditor NAME creates the level file NAME.QX in the current directory;
// qxeditor --continue NAME goes on editing the existing NAME.QX.
#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "editor/editing_loop.h"
#include "hosts/program_main.h"
#include "pc/machine.h"
#include "programs/command_line.h"

namespace {

constexpr std::string_view kContinue = "--continue";

// The editor's own options; --help, --version and -- come with every program.
constexpr std::array<qx::CommandLineOption, 1> kOptions = {{
    {.name = kContinue,
     .valueName = "NAME",
     .help = "go on editing the existing level NAME.QX, appending to it"},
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
    .details = "See qxeditor(6) for the keys, the files and the exit codes.\n",
};

// One level name, as DOS would take it: one word, without blanks or control characters.
bool isOneWord(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ';
    });
}

}  // namespace

int main(int argc, char** argv) {
    return qx::runCommandLine(kSyntax, argc, argv, [](const qx::CommandLine& commandLine) {
        qx::EditorOptions options;
        std::vector<std::string> words = commandLine.operands;
        if (const std::optional<std::string> name = commandLine.value(kContinue)) {
            if (!words.empty() || !isOneWord(*name)) {
                return qx::refuseCommandLine(kSyntax, std::cerr,
                                             "--continue takes the one level name to go on "
                                             "with, and no other");
            }
            options.continueLevel = true;
            words = {*name};
        }
        return qx::programMain(kSyntax.program, words, [&options](qx::Machine& machine) {
            qx::runEditor(machine, options);
        });
    });
}
