// readSetupFile on any bytes: it gives values or ends the program with a run-time error,
// and never crashes or hangs.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "dos/program_end.h"
#include "fuzz/fuzz_support.h"
#include "setup/settings_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qx::fuzz::WorkFolder folder("fuzz-setup-file");
    {
        std::ofstream out(folder.path() / "setup.qx1", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    qx::fuzz::QuietHost host;
    qx::Machine machine(host, {}, folder.path());
    qx::GameSettings settings;
    try {
        qx::readSetupFile(machine, settings);
    } catch (const qx::ProgramHalt& halt) {
        if (halt.exitCode != qx::kErrorInvalidNumericFormat) {
            abort();  // a file that exists and can be read fails only on a malformed number
        }
    }
    return 0;
}
