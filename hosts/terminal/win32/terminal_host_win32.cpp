// Windows has no terminal host: the host draws with a POSIX terminal's raw mode and escape
// sequences and reads its keys as bytes, which a Windows console gives neither of in the
// same way.
#include "hosts/terminal/terminal_host.h"

namespace qx {

std::unique_ptr<Host> makeTerminalHost(std::string_view programName) {
    (void)programName;
    return nullptr;
}

std::optional<std::string_view> terminalHostMissing() {
    return "the terminal host is not available on Windows; the window (QX_VIDEO=window, the "
           "default) and headless hosts are";
}

}  // namespace qx
