#include "dos/run_program.h"

#include <exception>
#include <string>
#include <utility>

#include "dos/os/os_files.h"
#include "dos/program_end.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace qx {

int runOnHost(Host& host, std::vector<std::string> arguments,
              const std::filesystem::path& currentDirectory, const ProgramBody& body) {
    os::prepareProcess();

    Machine machine(host, std::move(arguments), currentDirectory);
    int exitCode = 0;
    try {
        body(machine);
    } catch (const ProgramHalt& halted) {
        exitCode = halted.exitCode;
    } catch (const std::exception& error) {
        // Not a DOS outcome: an internal fault. Say so instead of pretending success, through
        // the host, so that a terminal or window host shows it after restoring the screen.
        host.userMessage(std::string("internal error: ") + error.what(), true);
        exitCode = 1;
    }
    host.programEnded(machine, exitCode);
    return exitCode;
}

}  // namespace qx
