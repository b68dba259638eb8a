// On Windows the window host is part of the program: there is no terminal host to run
// without it, and the zip carries SDL2.dll beside the programs anyway.
#include "hosts/window/window_host.h"
#include "hosts/window_loader.h"

namespace qx {

std::unique_ptr<Host> openWindowHost(std::string_view programName, std::string& problem) {
    problem.clear();
    return makeWindowHost(programName);
}

bool windowCanBeOpened() {
    return windowDisplayAvailable();
}

void showDesktopErrorBox(std::string_view title, std::string_view text) {
    showErrorBox(title, text);
}

}  // namespace qx
