// qxlevel: renders, checks and describes the level files of the level editor.
#include <iostream>
#include <string>
#include <vector>

#include "dos/os/os_files.h"
#include "hosts/common/host_os.h"
#include "programs/qxlevel/level_tool.h"

int main(int argc, char** argv) {
    qx::os::prepareProcess();
    qx::prepareConsole();
    // Names in UTF-8 on every system (on Windows, argv is in the ANSI code page).
    const std::vector<std::string> args = qx::commandLineWords(argc, argv);
    const int code = qx::runLevelTool(args, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "qxlevel: the results could not be written\n";
        return qx::kLevelToolTrouble;
    }
    return code;
}
