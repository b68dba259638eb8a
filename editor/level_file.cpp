#include "editor/level_file.h"

#include <algorithm>
#include <string>

#include "dos/byte_file.h"
#include "dos/dos_names.h"
#include "editor/level_reader.h"

namespace qx {

LevelFile::LevelFile(Machine& machine) : file_(machine) {}

void LevelFile::create(std::string_view name) {
    file_.assign(name);
    file_.rewrite(CreateMode::Exclusive);
}

void LevelBytes::add(std::span<const uint8_t> bytes) {
    constexpr uint64_t kPrime = 0x100000001B3;
    for (const uint8_t byte : bytes) {
        hash = (hash ^ byte) * kPrime;
    }
    length += static_cast<int64_t>(bytes.size());
}

void LevelFile::startReplay() {
    replaying_ = true;
    replayed_.clear();
    replayedBytes_ = LevelBytes{};
}

int64_t LevelFile::append(std::string_view name) {
    file_.assign(name);
    const int64_t length = file_.append();
    replaying_ = false;
    return length;
}

void LevelFile::writeBrickCode(BrickKind kind) {
    writeLine("#" + std::to_string(kind.code()));
    endRecord();
}

void LevelFile::writeStartMarkerHead(int player) {
    writeLine("$" + std::to_string(player));
    endRecord();
}

void LevelFile::writeBrickPosition(int16_t x, int16_t y) {
    writeLine(std::to_string(x));
    writeLine(std::to_string(y));
    endRecord();
}

void LevelFile::writeStartPosition(int16_t x, int16_t y, uint8_t direction) {
    writeLine(std::to_string(x));
    writeLine(std::to_string(y));
    writeLine(std::string(1, static_cast<char>(direction)));
    endRecord();
}

void LevelFile::cutBackAndClose(int64_t length) {
    file_.truncate(length);
    file_.close();
}

void LevelFile::close() {
    file_.close();
}

void LevelFile::writeLine(std::string_view text) {
    if (replaying_) {
        constexpr std::string_view kLineEnd = "\r\n";
        for (const std::string_view part : {text, kLineEnd}) {
            replayedBytes_.add(
                std::span(reinterpret_cast<const uint8_t*>(part.data()), part.size()));
            if (keepReplayed_) {
                replayed_ += part;
            }
        }
        return;
    }
    file_.writeText(text);
    file_.writeLineEnd();
}

void LevelFile::endRecord() {
    if (!replaying_)
        file_.flush();
}

void deleteLevelFile(Machine& machine, std::string_view name) {
    (void)deleteFile(machine, name);
}

LevelBytes readLevelFile(Machine& machine, std::string_view name, LevelReader& reader) {
    constexpr size_t kPieceSize = 64 * 1024;
    ByteFile file(machine);
    file.open(name);
    std::vector<uint8_t> piece(kPieceSize);
    LevelBytes read;
    while (!reader.stopped()) {
        const size_t got = file.read(piece.data(), piece.size());
        if (got == 0) {
            break;
        }
        const std::span<const uint8_t> bytes(piece.data(), got);
        read.add(bytes);
        reader.read(bytes);
    }
    file.close();
    reader.finish();
    return read;
}

}  // namespace qx
