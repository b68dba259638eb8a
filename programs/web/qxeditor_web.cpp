// The level editor in the browser. The page starts it with the level's name, or with
// --continue and the name of a level of the folder; the page's own controls stand for the
// rest of the command line.
#include <string>
#include <vector>

#include "editor/editing_loop.h"
#include "hosts/program_main.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    qx::EditorOptions options;
    if (!words.empty() && words.front() == "--continue") {
        options.continueLevel = true;
        words.erase(words.begin());
    }
    return qx::programMain("qxeditor", words,
                           [&options](qx::Machine& machine) { qx::runEditor(machine, options); });
}
