#include <gtest/gtest.h>

#include <string>

#include "editor/start_up.h"

namespace qx {
namespace {

struct NameCase {
    std::string argument;
    std::string expectedNamePart;
    std::string expectedFileName;
};

class LevelNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(LevelNameTest, DerivesNamePartAndFileName) {
    const NameCase& c = GetParam();
    EXPECT_EQ(namePart(c.argument), c.expectedNamePart);
    EXPECT_EQ(levelFileNameFor(c.argument), c.expectedFileName);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, LevelNameTest,
    testing::Values(NameCase{"castle", "castle", "CASTLE.QX"},
                    NameCase{"C:\\LEVELS\\CASTLE.LEV", "CASTLE", "CASTLE.QX"},
                    NameCase{"C:\\LEVELS\\Castle.lev", "Castle", "CASTLE.QX"},
                    NameCase{"VERYLONGNAME", "VERYLONG", "VERYLONG.QX"},
                    NameCase{"A:.X", "", ".QX"}, NameCase{"CASTLE.TXT", "CASTLE", "CASTLE.QX"},
                    // The first full stop after the folder ends the name, even several.
                    NameCase{"my.level.qx", "my", "MY.QX"}, NameCase{"D:NAME", "NAME", "NAME.QX"},
                    // The cut to 8 characters comes after the extension is dropped.
                    NameCase{"ABCDEFGHIJ.TXT", "ABCDEFGH", "ABCDEFGH.QX"},
                    // Folders never reach the name, whichever separator they use.
                    NameCase{"../../etc/passwd", "passwd", "PASSWD.QX"},
                    NameCase{"/tmp/x/evil", "evil", "EVIL.QX"},
                    NameCase{"levels/castle.lev", "castle", "CASTLE.QX"},
                    NameCase{"a/b\\c:d/e", "e", "E.QX"}, NameCase{"dir/", "", ".QX"},
                    // A folder's full stop is not the name's.
                    NameCase{"old.dir\\new", "new", "NEW.QX"},
                    // Quotation marks are part of the word.
                    NameCase{"\"castle\"", "\"castle\"", "\"CASTLE\".QX"},
                    NameCase{"", "", ".QX"}));

TEST(UpperCaseTest, ChangesOnlyLettersAToZ) {
    EXPECT_EQ(upperCase("level1.qx"), "LEVEL1.QX");
    EXPECT_EQ(upperCase("azAZ09_-~{}`@[]"), "AZAZ09_-~{}`@[]");
    // Code page 437 letters outside a to z (here a-umlaut, 0x84) stay as they are.
    EXPECT_EQ(upperCase("\x84x\xff"), "\x84X\xff");
    EXPECT_EQ(upperCase(""), "");
}

}  // namespace
}  // namespace qx
