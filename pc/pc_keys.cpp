/*
 * Maps key chords to the scan codes that follow a 0 in the keyboard queue. Named keys are looked
 * up in a table by key and modifier, while Alt with a character is computed from the character's
 * place in its keyboard row.
 */
#include "pc/pc_keys.h"

#include <array>
#include <string_view>

#include "pc/key_queue.h"

namespace qx {
namespace {

// One key's codes, with a column for each modifier that can win.
struct ScanCodes {
    uint8_t plain, shift, ctrl, alt;
};

// In the order of PcKey.
constexpr std::array<ScanCodes, 22> kScanCodes = {{
    {kScanUp, kScanUp, 141, 152},
    {kScanDown, kScanDown, 145, 160},
    {kScanLeft, kScanLeft, 115, 155},
    {kScanRight, kScanRight, 116, 157},
    {kScanHome, kScanHome, 119, 151},
    {kScanEnd, kScanEnd, 117, 159},
    {kScanPageUp, kScanPageUp, 132, 153},
    {kScanPageDown, kScanPageDown, 118, 161},
    {kScanInsert, kScanInsert, 146, 162},
    {kScanDelete, kScanDelete, 147, 163},
    {59, 84, 94, 104},
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},
    {kScanF11, 135, 137, 139},
    {kScanF12, 136, 138, 140},
}};

}  // namespace

// The enum value is the row number, so PcKey and kScanCodes must change together. F1 with Shift
// and Ctrl held gives 94, the Ctrl column.
uint8_t extendedScanCode(PcKey key, KeyModifiers modifiers) {
    const ScanCodes& codes = kScanCodes[static_cast<size_t>(key)];
    return modifiers.alt     ? codes.alt
           : modifiers.ctrl  ? codes.ctrl
           : modifiers.shift ? codes.shift
                             : codes.plain;
}

uint8_t altScanCode(char character) {
    static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Codes run on without gaps within a row, so 'd', at place 2 of the second row, gives 30 + 2 =
    // 32.
    static constexpr uint8_t kRowStarts[] = {16, 30, 44};
    if (character >= 'A' && character <= 'Z')
        character = static_cast<char>(character + 32);
    for (size_t row = 0; row < 3; ++row) {
        size_t at = kRows[row].find(character);
        if (at != std::string_view::npos)
            return static_cast<uint8_t>(kRowStarts[row] + at);
    }
    // Alt+1 to Alt+9 and Alt+0 are 120 to 129, Alt+- 130, Alt+= 131.
    if (character >= '1' && character <= '9')
        return static_cast<uint8_t>(120 + character - '1');
    if (character == '0')
        return 129;
    if (character == '-')
        return 130;
    if (character == '=')
        return 131;
    return 0;
}

}  // namespace qx
