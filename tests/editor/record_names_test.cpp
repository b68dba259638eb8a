// The records undo takes back, in the words the title names them with.
#include "editor/record_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

// What undo takes back, named from the level file's last lines.
TEST(RecordNames, NameTheRecordAtTheEndOfALevelFile) {
    const struct {
        std::string text;
        std::string name;
    } cases[] = {
        {"#1\r\n", "brick kind A1"},
        {"#1\r\n#0\r\n", "brick kind black"},
        {"#1\r\n#11\r\n#13\r\n", "brick kind B3"},
        {"#1\r\n#27\r\n", "brick kind C7"},
        {"#1\r\n15\r\n10\r\n25\r\n170\r\n", "brick at (25, 170)"},
        {"#1\r\n$2\r\n", "start of player 2 begun"},
        {"#1\r\n$1\r\n304\r\n179\r\nw\r\n", "start position of player 1"},
        {"15\r\n", ""},
        {"#1\r\n15", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recordNameAtEnd(c.text), c.name) << c.text;
}

}  // namespace
}  // namespace qx
