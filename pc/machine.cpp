/*
 * Sets up the machine for one run, filters repeated status reports and splits command lines into
 * words.
 */
#include "pc/machine.h"

#include <utility>

namespace qx {

Machine::Machine(Host& host, std::vector<std::string> arguments,
                 std::filesystem::path currentDirectory)
    : host(host), arguments(std::move(arguments)), currentDirectory(std::move(currentDirectory)) {}

void Machine::reportStatus(const ProgramStatus& status) {
    if (status == status_)
        return;
    // Stored before the call, so a host that asks status() meanwhile sees the new one.
    status_ = status;
    host.statusChanged(status_);
}

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    for (char c : commandLine) {
        // The cast keeps codes from 128 up out of the separators where char is signed.
        if (static_cast<uint8_t>(c) <= 32) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

}  // namespace qx
