// Saves one text file the way the setup screen saves its files, for tests that run it as
// another user: save_helper FOLDER NAME TEXT. The exit code is 0 or the run-time error.
#include <cstdio>
#include <string>

#include "dos/program_end.h"
#include "dos/text_file.h"
#include "pc/machine.h"
#include "tests/support/test_host.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_helper FOLDER NAME TEXT\n");
        return 2;
    }
    qx::test::TestHost host;
    qx::Machine machine{host, {}, argv[1]};
    try {
        qx::TextFile file(machine);
        file.assign(argv[2]);
        file.rewrite(qx::CreateMode::Replace);
        file.writeText(argv[3]);
        file.writeLineEnd();
        file.close();
    } catch (const qx::ProgramHalt& halt) {
        return halt.exitCode;
    }
    return 0;
}
