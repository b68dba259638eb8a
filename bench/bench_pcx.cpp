// The PCX decoders beside SDL2_image's PCX loader, on the same bytes: the full-screen
// background edback.pcx, and all 29 built-in pictures.
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "graphics/pcx.h"
#include "graphics/pictures.h"

namespace {

// Reads the file on the first call and keeps it for the rest of the run. Both background
// benchmarks call this ahead of their timing loop, so disk access stays out of the measured time.
const std::vector<uint8_t>& background() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(QX_ASSETS_DIR "/edback.pcx", std::ios::binary);
        if (!in)
            throw std::runtime_error(QX_ASSETS_DIR "/edback.pcx cannot be read");
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// The stream borrows bytes, which must stay alive until the load returns. It is closed before the
// null check, so a failed load throws without leaking it. The caller owns the surface and frees it
// with SDL_FreeSurface.
SDL_Surface* sdlLoad(std::span<const uint8_t> bytes) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = IMG_LoadPCX_RW(stream);
    SDL_RWclose(stream);
    if (surface == nullptr)
        throw std::runtime_error(IMG_GetError());
    return surface;
}

void BM_Background_Ours(benchmark::State& state) {
    std::span<const uint8_t> file = background();
    auto header = file.first<qx::kPcxHeaderSize>();
    // The encoded pixels lie between the header and the palette block at the end. The sizes are
    // unsigned, so the file must be at least as long as those two together.
    auto encoded = file.subspan(qx::kPcxHeaderSize,
                                file.size() - qx::kPcxHeaderSize - qx::kPcxPaletteBlockSize);
    std::array<uint8_t, qx::kFrameBufferSize> screen{};
    for (auto _ : state) {
        qx::decodePcxScreen(header, encoded, screen);
        // Makes the compiler treat the pixels as used, so it cannot drop the decoding as dead
        // work.
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    // Counts decoded pixels, not file bytes, so the rate compares directly with the SDL
    // benchmark's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * qx::kFrameBufferSize);
}
BENCHMARK(BM_Background_Ours);

void BM_Background_SdlImage(benchmark::State& state) {
    std::span<const uint8_t> file = background();
    for (auto _ : state) {
        // Allocating and freeing the surface is part of the measured time here, while the other
        // decoder writes into one reused buffer.
        SDL_Surface* surface = sdlLoad(file);
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * qx::kFrameBufferSize);
}
BENCHMARK(BM_Background_SdlImage);

void BM_AllPictures_Ours(benchmark::State& state) {
    std::array<uint8_t, qx::kFrameBufferSize> screen{};
    for (auto _ : state) {
        for (int index = 0; index < qx::kPictureCount; ++index) {
            auto picture = static_cast<qx::Picture>(index);
            // The x positions run 15, 25, 35 and so on, up to 15 + 10 * 28 = 295 for the last of
            // 29 pictures.
            qx::drawPcxImage(static_cast<uint16_t>(15 + 10 * index), 100, qx::pictureData(picture),
                             screen);
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * qx::kPictureCount);
}
BENCHMARK(BM_AllPictures_Ours);

void BM_AllPictures_SdlImage(benchmark::State& state) {
    for (auto _ : state) {
        for (int index = 0; index < qx::kPictureCount; ++index) {
            SDL_Surface* surface = sdlLoad(qx::pictureData(static_cast<qx::Picture>(index)));
            benchmark::DoNotOptimize(surface->pixels);
            SDL_FreeSurface(surface);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * qx::kPictureCount);
}
BENCHMARK(BM_AllPictures_SdlImage);

}  // namespace

BENCHMARK_MAIN();
