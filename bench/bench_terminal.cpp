// What the terminal host sends and how long it takes: a full redraw and one fade step of
// the setup screen and of a graphics screen, and the whole setup session (start, fade-in,
// ESC, fade-out) as the host would send it with no frame dropped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/run_program.h"
#include "graphics/vga.h"
#include "hosts/terminal/frame_encoder.h"
#include "hosts/terminal/screen_composer.h"
#include "pc/bios_palettes.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "setup/main_screen.h"

namespace qx {
namespace {

const std::string kSetupFile =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";

// A folder with the sample setup file, for the setup screen to read.
std::filesystem::path setupFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxbench-XXXXXX").string();
        std::filesystem::path path = ::mkdtemp(pattern.data());
        std::ofstream(path / "setup.qx1", std::ios::binary) << kSetupFile;
        return path;
    }();
    return folder;
}

// Shows every change on an 80x25 terminal, in virtual time, as the terminal host does
// when the terminal keeps up: one picture per display frame that changed. Types ESC when
// the program first looks for a key, and keeps the screen it showed then.
class CountingHost : public Host {
  public:
    CountingHost(ColorDepth depth, int columns, int rows)
        : composer_(depth), encoder_(depth), columns_(columns), rows_(rows) {}

    uint64_t nowNs() override { return now_; }
    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override {
        present(machine);
        if (stopOnInput) {
            if (!keyTyped) {
                menu = machine.adapter;
                bytesBeforeKey = bytes;
                keyTyped = true;
            }
            machine.keyboard.pushCharacter(27);
            return;
        }
        if (deadlineNs > now_)
            now_ = deadlineNs;
    }
    void userMessage(std::string_view, bool) override {}

    uint64_t bytes = 0;
    uint64_t pictures = 0;
    uint64_t bytesBeforeKey = 0;
    bool keyTyped = false;
    Adapter menu;

  private:
    void present(Machine& machine) {
        if (machine.adapter.changeCount == presented_)
            return;
        presented_ = machine.adapter.changeCount;
        composer_.compose(machine.adapter, columns_, rows_, frame_);
        out_.clear();
        encoder_.encode(frame_, out_);
        bytes += out_.size();
        if (!out_.empty())
            ++pictures;
    }

    ScreenComposer composer_;
    FrameEncoder encoder_;
    TerminalFrame frame_;
    std::string out_;
    int columns_;
    int rows_;
    uint64_t now_ = 0;
    uint64_t presented_ = ~0ull;
};

CountingHost runSetupSession(ColorDepth depth) {
    CountingHost host(depth, 80, 25);
    runOnHost(host, {}, setupFolder(), [](Machine& machine) { runSetupScreen(machine); });
    return host;
}

const Adapter& setupMenu() {
    static const Adapter menu = runSetupSession(ColorDepth::TrueColor).menu;
    return menu;
}

ColorDepth depthOf(const benchmark::State& state) {
    return state.range(0) == 24 ? ColorDepth::TrueColor : ColorDepth::Palette256;
}

// The whole setup session: bytes of its start with the fade-in, and of all of it.
void BM_SetupSession(benchmark::State& state) {
    CountingHost last(depthOf(state), 80, 25);
    for (auto _ : state)
        last = runSetupSession(depthOf(state));
    state.counters["bytes_start_and_fade_in"] = static_cast<double>(last.bytesBeforeKey);
    state.counters["bytes_whole_session"] = static_cast<double>(last.bytes);
    state.counters["pictures"] = static_cast<double>(last.pictures);
}
BENCHMARK(BM_SetupSession)->Arg(24)->Arg(256)->Unit(benchmark::kMillisecond);

// Draws adapter on a fresh terminal: every cell.
void fullRedraw(benchmark::State& state, const Adapter& adapter, int columns, int rows) {
    ScreenComposer composer(depthOf(state));
    TerminalFrame frame;
    std::string out;
    for (auto _ : state) {
        FrameEncoder encoder(depthOf(state));
        composer.compose(adapter, columns, rows, frame);
        out.clear();
        encoder.encode(frame, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] = static_cast<double>(out.size());
}

// One step of a fade-out (every register one lower), after the full picture: what
// changes, as the terminal is sent it. Steps go on until the screen is black and then
// start again.
void fadeStep(benchmark::State& state, const Adapter& picture, int columns, int rows) {
    ScreenComposer composer(depthOf(state));
    FrameEncoder encoder(depthOf(state));
    TerminalFrame frame;
    std::string out;
    Adapter adapter = picture;
    composer.compose(adapter, columns, rows, frame);
    encoder.encode(frame, out);
    uint64_t bytes = 0;
    int step = 0;
    for (auto _ : state) {
        if (++step > 63) {
            state.PauseTiming();
            adapter.dac = picture.dac;
            composer.compose(adapter, columns, rows, frame);
            out.clear();
            encoder.encode(frame, out);
            step = 1;
            state.ResumeTiming();
        }
        for (size_t index = 1; index < 256; ++index) {
            DacColor& color = adapter.dac[index];
            color = {static_cast<uint8_t>(color.red ? color.red - 1 : 0),
                     static_cast<uint8_t>(color.green ? color.green - 1 : 0),
                     static_cast<uint8_t>(color.blue ? color.blue - 1 : 0)};
        }
        composer.compose(adapter, columns, rows, frame);
        out.clear();
        encoder.encode(frame, out);
        bytes += out.size();
    }
    state.counters["bytes_per_step"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_SetupMenuFullRedraw(benchmark::State& state) {
    fullRedraw(state, setupMenu(), 80, 25);
}
void BM_SetupMenuFadeStep(benchmark::State& state) {
    fadeStep(state, setupMenu(), 80, 25);
}
BENCHMARK(BM_SetupMenuFullRedraw)->Arg(24)->Arg(256);
BENCHMARK(BM_SetupMenuFadeStep)->Arg(24)->Arg(256);

// A graphics screen with as much detail as a picture has: the default colours in small
// bands, changing every few pixels both ways.
const Adapter& graphicsPicture() {
    static const Adapter picture = [] {
        Adapter adapter;
        adapter.setMode(kGraphicsMode);
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                adapter.frameBuffer[static_cast<size_t>(y * kScreenWidth + x)] =
                    static_cast<uint8_t>(16 + (x / 3 + y / 2 * 7) % 200);
            }
        }
        return adapter;
    }();
    return picture;
}

void BM_GraphicsFullRedraw(benchmark::State& state) {
    fullRedraw(state, graphicsPicture(), static_cast<int>(state.range(1)),
               static_cast<int>(state.range(2)));
}
void BM_GraphicsFadeStep(benchmark::State& state) {
    fadeStep(state, graphicsPicture(), static_cast<int>(state.range(1)),
             static_cast<int>(state.range(2)));
}
BENCHMARK(BM_GraphicsFullRedraw)->Args({24, 320, 100})->Args({256, 320, 100})->Args({24, 80, 25});
BENCHMARK(BM_GraphicsFadeStep)->Args({24, 320, 100})->Args({256, 320, 100})->Args({24, 80, 25});

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
