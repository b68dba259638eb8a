#pragma once

#include <cstdint>
#include <memory>

#include "dos/os/os_save.h"
#include "pc/adapter.h"

namespace qx {

// A record of every picture the window host presents or drops, for the timing tests and
// the window benchmark. When the environment variable QX_FRAME_LOG names a file, each
// picture appends one line to it:
//   FRAME WALL_US START_US DRAW_US MODE DAC_SUM SHOWN
// the display frame number; when drawing began, as wall-clock microseconds since 1970 (to
// set beside the moment a program was launched) and as microseconds of the steady clock
// since the window opened (to measure durations with); how long the drawing took; the
// video mode (3 or 19); the sum of the 768 colour register values, so that the steps of a
// fade can be told apart; and 1 for a picture shown, 0 for one dropped because the host was
// still busy with an earlier picture when its frame came (then the times are when it was
// dropped, and DRAW_US is 0).
class FrameLog {
  public:
    // The log QX_FRAME_LOG names, made or appended to as every writer writes (a link, a
    // special file or a read-only file is refused), or nothing when it is unset or cannot
    // be opened (a warning then says so on stderr).
    static std::unique_ptr<FrameLog> fromEnvironment();

    FrameLog() = default;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void record(uint64_t frame, uint64_t startNs, uint64_t drawNs, const Adapter& adapter);
    void recordDropped(uint64_t frame, uint64_t atNs, const Adapter& adapter);

  private:
    void write(uint64_t frame, uint64_t startNs, uint64_t drawNs, const Adapter& adapter,
               bool shown);

    os::RecordFile file_;
};

}  // namespace qx
