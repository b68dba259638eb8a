#pragma once

#include <cstdint>
#include <string_view>

#include "dos/text_file.h"
#include "editor/brick_kind.h"

namespace qx {

class Machine;

// The level file the editor writes: one item a line, appended as the user acts, never read
// back. Each record (a brick kind, a brick's X and Y, a start position's head, or its X, Y
// and direction) reaches the file in one write as soon as it is written, so a run that ends
// in any way keeps every record written before, and never half of one.
class LevelFile {
  public:
    explicit LevelFile(Machine& machine);

    // Creates the file new in the current directory. A file of that name that appeared
    // since the start-up check is never truncated: that ends the program with run-time
    // error 80, as does a name DOS could not create with its DOS error.
    void create(std::string_view name);

    // "#" and the kind's code: "#0", "#1" to "#7", "#11" to "#17", "#21" to "#27".
    void writeBrickCode(BrickKind kind);

    // The head of a start position, "$1" or "$2", for player 1 or 2.
    void writeStartMarkerHead(int player);

    // A brick's top-left pixel: X, then Y.
    void writeBrickPosition(int16_t x, int16_t y);

    // The rest of a start position: X, Y and the direction letter n, s, e or w.
    void writeStartPosition(int16_t x, int16_t y, uint8_t direction);

    void close();

  private:
    void writeNumberLine(int32_t value);

    TextFile file_;
};

// Deletes an abandoned level file. Whether the file could be deleted is not reported: the
// user left without saving and there is nothing further to do about it.
void deleteLevelFile(Machine& machine, std::string_view name);

}  // namespace qx
