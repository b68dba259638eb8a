// The background loader on a real file of any bytes, named edback.pcx: the header checks,
// the seek to the palette block, reads that come up short. It shows the picture, leaves the
// screen as it was, or ends the program with "Unable to find file." (exit code 0) or a read
// error (100); it never reads or writes outside its buffers, and never hangs. The fade-in
// that follows a decoded picture is left out.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "dos/dos_errors.h"
#include "dos/program_end.h"
#include "fuzz/fuzz_support.h"
#include "graphics/pcx.h"
#include "graphics/vga.h"

namespace {

// The fade-in reads no file and would take most of each run: the run stops at its first
// wait, the second of the loader (the first blacks the screen out before the decoding).
struct FadeBegins {};

class LoaderHost : public qx::fuzz::QuietHost {
  public:
    void runUntil(qx::Machine& machine, uint64_t deadlineNs, bool stopOnInput) override {
        if (++waits_ == 2)
            throw FadeBegins{};
        QuietHost::runUntil(machine, deadlineNs, stopOnInput);
    }
    void startCounting() { waits_ = 0; }

  private:
    int waits_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qx::fuzz::WorkFolder folder("fuzz-pcx-file");
    {
        std::ofstream out(folder.path() / "edback.pcx", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    LoaderHost host;
    qx::Machine machine(host, {}, folder.path());
    qx::Vga vga(machine);
    vga.enterGraphicsMode();
    host.startCounting();
    try {
        qx::showPcxFile(machine, vga, "edback.pcx");
    } catch (const FadeBegins&) {
    } catch (const qx::ProgramHalt& halt) {
        if (halt.exitCode != qx::kErrorDiskRead)
            abort();  // the file exists and is a file: only a read can fail
    }
    return 0;
}
