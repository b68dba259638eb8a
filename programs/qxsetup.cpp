#include "hosts/program_main.h"
#include "setup/main_screen.h"

// The setup screen takes no arguments; any given are ignored, as they always were.
int main(int argc, char** argv) {
    return qx::programMain("qxsetup", argc, argv,
                           [](qx::Machine& machine) { qx::runSetupScreen(machine); });
}
