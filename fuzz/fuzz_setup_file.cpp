// readSetupFile on any bytes: it gives values or ends the program with a run-time error,
// and never crashes or hangs.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/program_end.h"
#include "fuzz/quiet_host.h"
#include "pc/machine.h"
#include "setup/settings_files.h"

namespace {

// A folder of its own for the file, removed when the fuzzer ends.
class WorkFolder {
  public:
    WorkFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz-setup-file-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            abort();
        }
        path_ = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

const std::filesystem::path& workFolder() {
    static const WorkFolder folder;
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(workFolder() / "setup.qx1", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    qx::fuzz::QuietHost host;
    qx::Machine machine(host, {}, workFolder());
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
