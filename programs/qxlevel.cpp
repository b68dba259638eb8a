// qxlevel: renders, checks and describes the level files of the level editor.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/os/os_files.h"
#include "hosts/common/host_os.h"
#include "programs/qxlevel/level_tool.h"

namespace {

// The usage as a message box shows it, in a font of letters of many widths: each form on
// a line of its own, without the columns of spaces that line it up on a terminal.
std::string usageForMessageBox() {
    std::istringstream lines{std::string(qx::levelToolUsage())};
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        line.erase(0, start);
        const bool newForm = line.starts_with("Usage:") || line.starts_with("qxlevel ");
        if (!result.empty())
            result += newForm ? "\n" : " ";
        result += line;
    }
    return result + "\n";
}

// What a person who double-clicked qxlevel.exe needs to hear: that it is a tool for a
// command prompt, and what to type there.
std::string desktopIntroduction() {
    std::string program = qx::ownProgramPath();
    if (program.empty())
        program = "qxlevel.exe";
    if (program.find(' ') != std::string::npos)
        program = '"' + program + '"';
    return "qxlevel is a command-line tool: it renders, checks and describes level files, "
           "and opens no window of its own.\n\n"
           "Open a Command Prompt in the folder of your levels and type, for example:\n\n" +
           program + " check LEVEL1.QX\n" + program + " --help\n\n" + usageForMessageBox();
}

// Started from the desktop (a double-click, a file dropped on it), qxlevel has no console:
// what it says is shown in a message box.
int runFromDesktop(const std::vector<std::string>& args) {
    if (args.empty()) {
        qx::showMessageBox("qxlevel", desktopIntroduction(), false);
        return qx::kLevelToolTrouble;
    }
    std::ostringstream out;
    std::ostringstream err;
    const int code = qx::runLevelTool(args, out, err);
    std::string text = out.str() + err.str();
    if (text.empty())
        text = "qxlevel ended with exit code " + std::to_string(code) + ".";
    qx::showMessageBox("qxlevel", text, code != qx::kLevelToolOk);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    qx::os::prepareProcess();
    qx::prepareConsole();
    // Names in UTF-8 on every system (on Windows, argv is in the ANSI code page).
    const std::vector<std::string> args = qx::commandLineWords(argc, argv);
    if (qx::startedFromDesktop())
        return runFromDesktop(args);
    const int code = qx::runLevelTool(args, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "qxlevel: the results could not be written\n";
        return qx::kLevelToolTrouble;
    }
    return code;
}
