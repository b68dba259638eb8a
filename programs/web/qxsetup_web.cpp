// The setup screen in the browser, in the page's game folder.
#include "hosts/program_main.h"
#include "pc/machine.h"
#include "setup/main_screen.h"

int main() {
    return qx::programMain("qxsetup", {},
                           [](qx::Machine& machine) { qx::runSetupScreen(machine); });
}
