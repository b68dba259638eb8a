// The level reader on any bytes: it never crashes, keeps within its bounds, lists problems
// in line order, and whatever it accepts replays through the editor's own steps into
// exactly the bytes it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "editor/editor_session.h"
#include "editor/level_info.h"
#include "editor/level_reader.h"
#include "editor/level_replay.h"
#include "fuzz/fuzz_support.h"
#include "graphics/vga.h"
#include "pc/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const qx::LevelReading reading = qx::readLevel(bytes);
    if (reading.problems.size() > qx::kMaxLevelProblems ||
        reading.records.size() > static_cast<size_t>(reading.lineCount)) {
        abort();
    }
    for (size_t i = 1; i < reading.problems.size(); ++i) {
        if (reading.problems[i].line < reading.problems[i - 1].line) {
            abort();
        }
    }
    int line = 0;
    for (const qx::LevelRecord& record : reading.records) {
        if (record.line <= line || record.line > reading.lineCount) {
            abort();
        }
        line = record.line;
    }
    (void)qx::levelInfo(reading.records);
    if (!reading.problems.empty()) {
        return 0;
    }
    qx::fuzz::QuietHost host;
    qx::Machine machine(host, {}, {});
    qx::Vga vga(machine);
    qx::EditorSession session(machine, vga);
    vga.enterGraphicsMode();
    qx::replayLevel(session, reading.records);
    const std::string& replayed = session.levelFile.replayed();
    if (replayed.size() != size || !std::equal(replayed.begin(), replayed.end(), data)) {
        abort();  // a file the reader accepts that the editor's keys would not write
    }
    return 0;
}
