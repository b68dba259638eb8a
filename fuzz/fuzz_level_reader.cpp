// The level reader on any bytes: it never crashes, keeps within its bounds, lists problems
// in line order, reads the same in pieces of any size as whole, and whatever it accepts
// replays through the editor's own steps into exactly the bytes it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "editor/editor_session.h"
#include "editor/level_info.h"
#include "editor/level_reader.h"
#include "editor/level_replay.h"
#include "fuzz/fuzz_support.h"
#include "graphics/vga.h"
#include "pc/machine.h"

namespace {

bool sameRecords(const qx::LevelRecord& a, const qx::LevelRecord& b) {
    return a.kind == b.kind && a.line == b.line && a.brickKind == b.brickKind && a.x == b.x &&
           a.y == b.y && a.player == b.player && a.direction == b.direction;
}

// The bytes read in pieces whose sizes come from the bytes themselves.
void readInPieces(std::span<const uint8_t> bytes, const qx::LevelReading& whole) {
    std::vector<qx::LevelRecord> records;
    qx::LevelReader reader([&](const qx::LevelRecord& record) { records.push_back(record); });
    size_t at = 0;
    for (size_t step = 0; at < bytes.size(); ++step) {
        const size_t size = 1 + bytes[step % bytes.size()] % 7;
        const size_t count = std::min(size, bytes.size() - at);
        reader.read(bytes.subspan(at, count));
        at += count;
    }
    reader.finish();
    const std::vector<qx::LevelProblem> problems = reader.check();
    const std::vector<qx::LevelProblem> expected = qx::checkLevel(whole);
    if (problems.size() != expected.size() || records.size() != whole.records.size() ||
        reader.lineCount() != whole.lineCount) {
        abort();
    }
    for (size_t i = 0; i < problems.size(); ++i) {
        if (problems[i].line != expected[i].line || problems[i].message != expected[i].message) {
            abort();
        }
    }
    for (size_t i = 0; i < records.size(); ++i) {
        if (!sameRecords(records[i], whole.records[i])) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const qx::LevelReading reading = qx::readLevel(bytes);
    if (reading.problems.size() > qx::kMaxLevelProblems + 1 ||
        reading.records.size() > static_cast<size_t>(reading.lineCount)) {
        abort();
    }
    // A file read to its end lists at most the bound; one stopped says so in its last line.
    if (reading.readToTheEnd && reading.problems.size() > qx::kMaxLevelProblems) {
        abort();
    }
    for (size_t i = 1; i < reading.problems.size(); ++i) {
        if (reading.problems[i].line < reading.problems[i - 1].line) {
            abort();
        }
    }
    for (const qx::LevelProblem& problem : reading.problems) {
        for (const char c : problem.message) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                abort();  // a line of the file reaches a terminal only escaped
            }
        }
    }
    int64_t line = 0;
    for (const qx::LevelRecord& record : reading.records) {
        if (record.line <= line || record.line > reading.lineCount) {
            abort();
        }
        line = record.line;
    }
    readInPieces(bytes, reading);
    (void)qx::levelInfo(reading.records);
    if (!reading.problems.empty()) {
        return 0;
    }
    qx::fuzz::QuietHost host;
    qx::Machine machine(host, {}, {});
    qx::Vga vga(machine);
    qx::EditorSession session(machine, vga);
    vga.enterGraphicsMode();
    session.levelFile.keepReplayedLines();
    qx::replayLevel(session, reading.records);
    const std::string& replayed = session.levelFile.replayed();
    if (replayed.size() != size || !std::equal(replayed.begin(), replayed.end(), data)) {
        abort();  // a file the reader accepts that the editor's keys would not write
    }
    qx::LevelBytes read;
    read.add(bytes);
    if (session.levelFile.replayedBytes() != read) {
        abort();
    }
    return 0;
}
