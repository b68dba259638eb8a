#include "platform/run_program.h"

#include <csignal>
#include <exception>
#include <string>
#include <utility>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace qx {

int runOnHost(Host& host, std::vector<std::string> arguments,
              const std::filesystem::path& currentDirectory, const ProgramBody& body) {
    // A write past the file-size limit must fail as a full disk does (error 101) rather
    // than kill the program with the file half written.
    std::signal(SIGXFSZ, SIG_IGN);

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
