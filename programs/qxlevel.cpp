// qxlevel: renders, checks and describes the level files of the level editor.
#include <iostream>
#include <string>
#include <vector>

#include "dos/os_files.h"
#include "programs/qxlevel/level_tool.h"

int main(int argc, char** argv) {
    qx::os::prepareProcess();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int code = qx::runLevelTool(args, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "qxlevel: the results could not be written\n";
        return qx::kLevelToolTrouble;
    }
    return code;
}
