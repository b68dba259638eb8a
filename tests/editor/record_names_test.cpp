// The records undo takes back, in the words the title names them with.
#include "editor/record_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

// What undo takes back, named from the record's own lines and, for a start position's
// place, the player its head line (left in the file) names.
TEST(RecordNames, NameTheRecordUndoTookBack) {
    const struct {
        std::string record;
        int headPlayer;
        std::string name;
    } cases[] = {
        {"#1\r\n", 0, "brick kind A1"},
        {"#0\r\n", 0, "brick kind black"},
        {"#13\r\n", 0, "brick kind B3"},
        {"#27\r\n", 0, "brick kind C7"},
        {"25\r\n170\r\n", 0, "brick at (25, 170)"},
        {"$2\r\n", 0, "start of player 2 begun"},
        {"304\r\n179\r\nw\r\n", 1, "start position of player 1"},
        {"15\r\n10\r\nn\r\n", 2, "start position of player 2"},
        {"15\r\n10\r\nn\r\n", 0, ""},
        {"15\r\n", 0, ""},
        {"15", 0, ""},
        {"#1\r\n15\r\n10\r\n25\r\n", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(takenBackRecordName(c.record, c.headPlayer), c.name) << c.record;
}

}  // namespace
}  // namespace qx
