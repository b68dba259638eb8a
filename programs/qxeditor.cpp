// The level editor: qxeditor NAME creates the level file NAME.QX in the current directory;
// qxeditor --continue NAME goes on editing the existing NAME.QX.
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "editor/editing_loop.h"
#include "hosts/program_main.h"
#include "pc/machine.h"

namespace {

constexpr int kUsageExitCode = 2;

// The editor's own options, taken out before the DOS command line is made of the rest:
// "--continue NAME" or "--continue=NAME", whose NAME becomes the first word; "--" ends
// them. Gives false on a usage error.
bool takeOptions(int argc, char** argv, std::vector<char*>& rest, qx::EditorOptions& options) {
    rest.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (optionsEnded) {
            rest.push_back(argv[i]);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--continue") {
            if (i + 1 >= argc) {
                std::cerr << "qxeditor: --continue needs the name of a level\n";
                return false;
            }
            options.continueLevel = true;
            rest.insert(rest.begin() + 1, argv[++i]);
        } else if (word.starts_with("--continue=")) {
            options.continueLevel = true;
            rest.insert(rest.begin() + 1, argv[i] + std::strlen("--continue="));
        } else {
            rest.push_back(argv[i]);
        }
    }
    rest.push_back(nullptr);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    qx::EditorOptions options;
    if (!takeOptions(argc, argv, rest, options)) {
        return kUsageExitCode;
    }
    return qx::programMain("qxeditor", static_cast<int>(rest.size()) - 1, rest.data(),
                           [&options](qx::Machine& machine) { qx::runEditor(machine, options); });
}
