#include "hosts/window/frame_log.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qx {
namespace {

std::string frameLogLine(uint64_t frame, uint64_t startNs, uint64_t drawNs, const Adapter& adapter,
                         bool shown) {
    unsigned long long dacSum = 0;
    for (const DacColor& color : adapter.dac)
        dacSum += color.red + color.green + color.blue;
    auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%llu %lld %llu %llu %u %llu %d",
                  static_cast<unsigned long long>(frame), static_cast<long long>(wall.count()),
                  static_cast<unsigned long long>(startNs / 1000),
                  static_cast<unsigned long long>(drawNs / 1000), adapter.mode, dacSum,
                  shown ? 1 : 0);
    return buffer;
}

}  // namespace

std::unique_ptr<FrameLog> FrameLog::fromEnvironment() {
    const char* path = std::getenv("QX_FRAME_LOG");
    if (path == nullptr || *path == '\0')
        return nullptr;
    std::FILE* file = std::fopen(path, "ae");
    if (file == nullptr) {
        std::fprintf(stderr, "QX_FRAME_LOG: cannot open %s: %s\n", path, std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<FrameLog>(file);
}

FrameLog::~FrameLog() {
    std::fclose(file_);
}

void FrameLog::record(uint64_t frame, uint64_t startNs, uint64_t drawNs, const Adapter& adapter) {
    write(frame, startNs, drawNs, adapter, true);
}

void FrameLog::recordDropped(uint64_t frame, uint64_t atNs, const Adapter& adapter) {
    write(frame, atNs, 0, adapter, false);
}

void FrameLog::write(uint64_t frame, uint64_t startNs, uint64_t drawNs, const Adapter& adapter,
                     bool shown) {
    std::string line = frameLogLine(frame, startNs, drawNs, adapter, shown);
    line += '\n';
    // One write a frame, flushed at once: a run that is killed still leaves its frames.
    std::fputs(line.c_str(), file_);
    std::fflush(file_);
}

}  // namespace qx
