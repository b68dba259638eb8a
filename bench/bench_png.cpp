// The PNG encoder's settings on the pictures qxlevel writes: a level as the editor shows it
// (the background picture and some hundred bricks) and a band of a contact sheet, at each
// zlib level and row filter worth trying. Time per picture, and the file size as a counter.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "editor/level_reader.h"
#include "editor/level_screen.h"
#include "graphics/pictures.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/screen_render.h"

namespace {

// A level of 150 bricks of every kind on the grid and both start positions, the same every
// run.
std::string levelFile() {
    std::mt19937 random(19);
    std::string text;
    const char* kinds[] = {"#1",  "#2",  "#3",  "#4",  "#5",  "#6",  "#7",
                           "#11", "#12", "#13", "#14", "#15", "#16", "#17",
                           "#21", "#22", "#23", "#24", "#25", "#26", "#27"};
    for (int brick = 0; brick < 150; ++brick) {
        if (brick % 10 == 0)
            text += std::string(kinds[random() % std::size(kinds)]) + "\r\n";
        text += std::to_string(15 + 10 * (random() % 29)) + "\r\n" +
                std::to_string(10 + 10 * (random() % 17)) + "\r\n";
    }
    text += "$1\r\n55\r\n50\r\ne\r\n$2\r\n255\r\n150\r\nw\r\n";
    return text;
}

const qx::RgbImage& levelPicture() {
    static const qx::RgbImage image = [] {
        const std::string text = levelFile();
        const qx::LevelReading reading =
            qx::readLevel(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        const std::optional<qx::Adapter> screen =
            qx::levelScreen(qx::LevelBackground{qx::builtInBackground()}, reading.records);
        qx::RgbImage picture;
        qx::renderScreen(*screen, qx::BlinkPhase{}, picture);
        return picture;
    }();
    return image;
}

// Four level pictures side by side with a grey margin, as one row of a contact sheet.
const qx::RgbImage& sheetBand() {
    static const qx::RgbImage image = [] {
        const qx::RgbImage& level = levelPicture();
        qx::RgbImage band;
        band.width = 4 * (level.width + 8) + 8;
        band.height = level.height + 16;
        band.pixels.assign(static_cast<size_t>(band.width) * band.height * 3, 40);
        for (int picture = 0; picture < 4; ++picture) {
            for (int y = 0; y < level.height; ++y) {
                const uint8_t* from = &level.pixels[static_cast<size_t>(y) * level.width * 3];
                uint8_t* to = &band.pixels[(static_cast<size_t>(y + 8) * band.width + 8 +
                                            picture * (level.width + 8)) *
                                           3];
                std::copy(from, from + level.width * 3, to);
            }
        }
        return band;
    }();
    return image;
}

constexpr int kDefault = -1;

void encode(benchmark::State& state, const qx::RgbImage& image) {
    const qx::PngSettings settings{static_cast<int>(state.range(0)),
                                   static_cast<qx::PngFilter>(state.range(1))};
    std::string bytes;
    std::string error;
    for (auto _ : state) {
        if (!qx::encodePng(image, bytes, error, settings))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_Level(benchmark::State& state) {
    encode(state, levelPicture());
}
void BM_SheetBand(benchmark::State& state) {
    encode(state, sheetBand());
}

// Levels 1, 3, 6 (zlib's default) and 9, each with libpng's adaptive filters and with
// every single filter (0 adaptive, 1 none, 2 sub, 3 up, 4 average, 5 Paeth).
void settings(benchmark::internal::Benchmark* b) {
    b->ArgNames({"level", "filter"});
    for (int level : {1, 3, kDefault, 9}) {
        for (int filter = 0; filter <= static_cast<int>(qx::PngFilter::Paeth); ++filter)
            b->Args({level, filter});
    }
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Level)->Apply(settings);
BENCHMARK(BM_SheetBand)->Apply(settings);

}  // namespace

BENCHMARK_MAIN();
