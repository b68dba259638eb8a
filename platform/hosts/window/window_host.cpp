#include "platform/hosts/window/window_host.h"

namespace qx {

// Placeholder until the SDL2 window host lands.
bool windowDisplayAvailable() { return false; }

std::unique_ptr<Host> makeWindowHost(std::string_view programName) {
    (void)programName;
    return nullptr;
}

}  // namespace qx
