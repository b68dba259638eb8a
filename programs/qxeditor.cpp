// The level editor: qxeditor NAME creates the level file NAME.QX in the current directory.
#include "editor/editing_loop.h"
#include "hosts/program_main.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
    return qx::programMain("qxeditor", argc, argv,
                           [](qx::Machine& machine) { qx::runEditor(machine); });
}
