#pragma once

#include <cstdint>

#include "graphics/pictures.h"

namespace qx {

// The three brick sets; the digit keys choose a colour of the current one.
enum class BrickSet : uint8_t { A = 0, B = 1, C = 2 };

inline constexpr int kBrickColorCount = 7;

// One of the 22 brick kinds: colour 1 to 7 of a set, or the black brick. Held as its code
// in the level file: the set's number times 10 plus the colour, 0 for black.
class BrickKind {
  public:
    static constexpr BrickKind black() { return BrickKind(0); }
    static constexpr BrickKind of(BrickSet set, int color) {
        return BrickKind(static_cast<uint8_t>(static_cast<int>(set) * 10 + color));
    }

    constexpr int code() const { return code_; }
    constexpr bool isBlack() const { return code_ == 0; }

    // BrickBlack for the black brick, else the brick picture of the same set and colour.
    Picture picture() const;

    friend constexpr bool operator==(BrickKind, BrickKind) = default;

  private:
    explicit constexpr BrickKind(uint8_t code) : code_(code) {}
    uint8_t code_;
};

}  // namespace qx
