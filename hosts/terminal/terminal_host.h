#pragma once

#include <memory>
#include <string_view>

#include "pc/host.h"

namespace qx {

// The terminal host on the controlling terminal; nothing when standard input or output
// is not a terminal.
std::unique_ptr<Host> makeTerminalHost(std::string_view programName);

}  // namespace qx
