#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace qx {

// Scan codes of the extended keys, as readKey delivers them after a 0.
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanPageUp = 73;
inline constexpr uint8_t kScanPageDown = 81;
inline constexpr uint8_t kScanInsert = 82;
inline constexpr uint8_t kScanDelete = 83;
inline constexpr uint8_t kScanF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;

inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEscape = 27;
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyTab = 9;

// The BIOS keyboard buffer, without its 15-key limit: characters in the order readKey
// delivers them. An extended key is the character 0 followed by its scan code; as in DOS's
// readKey, a character read right after a 0 is always that key's scan code.
class KeyQueue {
  public:
    void pushCharacter(uint8_t character) { characters_.push_back(character); }
    void pushExtended(uint8_t scanCode) {
        characters_.push_back(0);
        characters_.push_back(scanCode);
    }
    bool empty() const { return characters_.empty(); }
    size_t size() const { return characters_.size(); }
    uint8_t pop() {
        uint8_t character = characters_.front();
        characters_.pop_front();
        lastWasScanCode_ = scanCodeNext_;
        scanCodeNext_ = character == 0 && !lastWasScanCode_;
        return character;
    }
    // True when the character last popped was the scan code of an extended key (the one
    // after a 0), not a character typed as itself: F6 gives 0 then 64, which is not "@".
    bool lastWasScanCode() const { return lastWasScanCode_; }
    void clear() {
        characters_.clear();
        scanCodeNext_ = false;
        lastWasScanCode_ = false;
    }

  private:
    std::deque<uint8_t> characters_;
    bool scanCodeNext_ = false;
    bool lastWasScanCode_ = false;
};

}  // namespace qx
