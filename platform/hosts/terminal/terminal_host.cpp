#include "platform/hosts/terminal/terminal_host.h"

namespace qx {

// Placeholder until the terminal host lands.
std::unique_ptr<Host> makeTerminalHost(std::string_view programName) {
    (void)programName;
    return nullptr;
}

}  // namespace qx
