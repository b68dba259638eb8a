/*
 * Prints a program's messages as trimmed, flushed UTF-8 lines; warnings take the error path.
 */
#include "pc/host.h"

#include <cstdio>
#include <string>

#include "pc/cp437.h"

namespace qx {

void Host::userMessage(std::string_view cp437Line, bool isError) {
    std::string line = cp437ToUtf8(cp437Line);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first);
    line += '\n';
    std::fputs(line.c_str(), isError ? stderr : stdout);
    std::fflush(isError ? stderr : stdout);
}

void Host::startWarning(std::string_view cp437Line) {
    // The qualified call bypasses virtual dispatch, so a derived host's userMessage override is
    // not used here.
    Host::userMessage(cp437Line, true);
}

}  // namespace qx
