#pragma once

namespace qx {

class Machine;

// The setup screen from start to end: reads the setup file, shows the main menu, and on
// leaving fades the screen away, restores the colours and the cursor and ends the program
// with exit code 0. A failing file operation ends it earlier with its run-time error.
[[noreturn]] void runSetupScreen(Machine& machine);

}  // namespace qx
