/*
 * Appends one line of text for each picture reported to it, shown or dropped. fromEnvironment
 * opens the file and gives the log, or null, so a caller must check the pointer before recording.
 * Both record methods pass through write, which formats the line and appends it in the same call;
 * a failed append is ignored.
 */
#include "hosts/window/frame_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "dos/escaped_text.h"
#include "dos/os/os_files.h"

namespace qx {
namespace {

std::string frameLogLine(uint64_t frame, uint64_t startNs, uint64_t drawNs, const Adapter& adapter,
                         bool shown) {
    unsigned long long dacSum = 0;
    // Different colours can add up to the same sum, so it tells the steps of a fade apart but does
    // not identify a palette.
    for (const DacColor& color : adapter.dac)
        dacSum += color.red + color.green + color.blue;
    auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The longest line fits: five 64-bit fields of up to 20 characters, 10 for the mode, 1 for the
    // flag, 6 spaces and the final null make 118. Nanoseconds are cut to whole microseconds, so
    // 1999 is written as 1.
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
    const char* name = std::getenv("QX_FRAME_LOG");
    if (name == nullptr || *name == '\0')
        return nullptr;
    const std::filesystem::path path = os::pathFromUtf8(name);
    auto log = std::make_unique<FrameLog>();
    std::error_code code;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // existing and goes to openAtEnd, not to create.
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, code));
    const os::FileFailure failure = exists ? log->file_.openAtEnd(path) : log->file_.create(path);
    if (failure) {
        std::fprintf(stderr, "QX_FRAME_LOG: cannot open %s: %s\n", escapedText(name).c_str(),
                     failure.reason.c_str());
        return nullptr;
    }
    return log;
}

void FrameLog::record(uint64_t frame, uint64_t startNs, uint64_t drawNs, const Adapter& adapter) {
    write(frame, startNs, drawNs, adapter, true);
}

void FrameLog::recordDropped(uint64_t frame, uint64_t atNs, const Adapter& adapter) {
    write(frame, atNs, 0, adapter, false);
}

void FrameLog::write(uint64_t frame, uint64_t startNs, uint64_t drawNs, const Adapter& adapter,
                     bool shown) {
    // One record a frame, at once: a run that is killed still leaves its frames.
    (void)file_.append(frameLogLine(frame, startNs, drawNs, adapter, shown) + "\n");
}

}  // namespace qx
