#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qx {

class Host;
class Machine;

using ProgramBody = std::function<void(Machine&)>;

// Runs a program body on a new machine shown by host and gives its exit code: 0 when the
// body returns, the code of halt otherwise. Calls host.programEnded exactly once.
int runOnHost(Host& host, std::vector<std::string> arguments,
              const std::filesystem::path& currentDirectory, const ProgramBody& body);

}  // namespace qx
