#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/adapter.h"
#include "pc/host.h"
#include "pc/key_queue.h"
#include "pc/program_status.h"

namespace qx {

// The current window and colours of the text console. Coordinates are 1-based screen
// columns and rows, inclusive.
struct ConsoleState {
    int windowLeft = 1;
    int windowTop = 1;
    int windowRight = 80;
    int windowBottom = 25;
    uint8_t textAttribute = 0x07;
};

// The emulated PC that a program runs on: adapter, keyboard, console state, command line
// and current directory, and the host that shows it. One object per program run, so a
// test process can run many.
class Machine {
  public:
    Machine(Host& host, std::vector<std::string> arguments, std::filesystem::path currentDirectory);

    Host& host;
    Adapter adapter;
    KeyQueue keyboard;
    ConsoleState console;

    // Set by the host when Ctrl-Break is pressed; acted on at the next keyboard test or
    // read or console write.
    bool breakRequested = false;

    // The command-line words as DOS splits them (code page 437), without the program name.
    std::vector<std::string> arguments;

    // The folder that stands for the DOS current directory. Every file name is resolved
    // inside it and never outside.
    std::filesystem::path currentDirectory;

    // What the program last told its host about itself.
    const ProgramStatus& status() const { return status_; }
    // Tells the host when the program's description of itself changes; the same status
    // again is not passed on.
    void reportStatus(const ProgramStatus& status);

  private:
    ProgramStatus status_;
};

// Splits a command line into words as DOS does: any character with a code up to 32
// separates; quotation marks have no special meaning.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

}  // namespace qx
