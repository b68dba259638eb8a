#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "pc/host.h"

namespace qx {

// The terminal host on the controlling terminal; nothing when standard input or output
// is not a terminal.
std::unique_ptr<Host> makeTerminalHost(std::string_view programName);

// Why this operating system has no terminal host at all, or nothing when it has one.
std::optional<std::string_view> terminalHostMissing();

}  // namespace qx
