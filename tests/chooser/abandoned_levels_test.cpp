// What ESC throws away is kept in the user's data folder (a fresh XDG_DATA_HOME for each
// test), bounded, and offered back by the level chooser's "ABANDONED LEVELS" entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/chooser/chooser_test_support.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::levelText;
using test::readFile;
using test::writeFile;

class AbandonedLevelsTest : public testing::Test, public test::ChooserRun {
  protected:
    AbandonedLevelsTest() {
        fs::create_directories(game);
        chmod(game.c_str(), 0777);
        test::installBackground(game);
    }

    test::ProgramResult editor(const std::vector<std::string>& words, const std::string& keys) {
        test::ProgramResult result = run("qxeditor", words, "<Enter>" + keys, game);
        EXPECT_NE(result.exitCode, -1) << "qxeditor did not run";
        return result;
    }

    // The kept copies' names and bytes, oldest first.
    std::vector<std::pair<std::string, std::string>> kept() const {
        std::vector<std::pair<std::string, std::string>> copies;
        if (!fs::exists(keptFolder))
            return copies;
        for (const fs::directory_entry& entry : fs::directory_iterator(keptFolder))
            copies.emplace_back(entry.path().filename().string(), readFile(entry.path()));
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    const fs::path game = root / "game";
    const fs::path keptFolder = aux / "data" / "qxtools" / "abandoned";
};

// The name of a kept copy: its time, then the level's name.
bool namedByTimeAndLevel(const std::string& name, const std::string& level) {
    return name.size() == 20 + level.size() && name[4] == '-' && name[10] == '_' &&
           name[19] == '_' && name.substr(20) == level;
}

TEST_F(AbandonedLevelsTest, EscKeepsWhatItThrowsAwayOutsideTheGameFolder) {
    // A new level: deleted from the game folder, kept whole in the data folder.
    ASSERT_EQ(editor({"castle"}, "<Space><Right><Space>b<Esc>").exitCode, 0);
    EXPECT_FALSE(fs::exists(game / "CASTLE.QX"));
    auto copies = kept();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(namedByTimeAndLevel(copies[0].first, "CASTLE.QX")) << copies[0].first;
    EXPECT_EQ(copies[0].second, levelText({"#1", "15", "10", "25", "10", "#11"}));

    // Nothing typed: nothing to keep.
    ASSERT_EQ(editor({"fort"}, "<Esc>").exitCode, 0);
    EXPECT_EQ(kept().size(), 1u);

    // A continued level: its old bytes stay in the game folder, the run's level is kept.
    const std::string old = levelText({"#1", "$1", "15", "10", "n"});
    writeFile(game / "KEEP.QX", old);
    ASSERT_EQ(editor({"--continue", "keep"}, "<Esc>").exitCode, 0);
    EXPECT_EQ(kept().size(), 1u) << "nothing added, nothing kept";
    ASSERT_EQ(editor({"--continue", "keep"}, "3<Space><Bksp><Right><Space><Esc>").exitCode, 0);
    EXPECT_EQ(readFile(game / "KEEP.QX"), old);
    copies = kept();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(namedByTimeAndLevel(copies[1].first, "KEEP.QX")) << copies[1].first;
    EXPECT_EQ(copies[1].second, old + levelText({"#3", "25", "10"}));
    for (const fs::directory_entry& entry : fs::directory_iterator(game))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(AbandonedLevelsTest, ACopyThatCannotBeKeptNeverStopsEsc) {
    // The data folder's place is taken by a file: no folder can be made there.
    writeFile(aux / "data", "not a folder");
    const test::ProgramResult result = editor({"castle"}, "<Space><Esc>");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(fs::exists(game / "CASTLE.QX")) << "ESC deletes the new level as ever";
    EXPECT_NE(result.err.find("CASTLE.QX was not kept among the abandoned levels: "),
              std::string::npos)
        << result.err;
}

TEST_F(AbandonedLevelsTest, TheNewestHundredOfThirtyDaysAreKept) {
    fs::create_directories(keptFolder);
    // 100 copies of this year, the oldest first, and one of long ago.
    for (int i = 0; i < 100; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "2026-06-%02d_10-00-%02d_OLD.QX", 1 + i / 60, i % 60);
        writeFile(keptFolder / name, "#1\r\n");
    }
    writeFile(keptFolder / "2020-01-01_00-00-00_STALE.QX", "#1\r\n");
    fs::last_write_time(keptFolder / "2020-01-01_00-00-00_STALE.QX",
                        fs::file_time_type::clock::now() - std::chrono::days(31));
    ASSERT_EQ(editor({"castle"}, "<Space><Esc>").exitCode, 0);
    const auto copies = kept();
    ASSERT_EQ(copies.size(), 100u);
    EXPECT_EQ(copies.front().first, "2026-06-01_10-00-01_OLD.QX") << "the oldest went";
    EXPECT_TRUE(namedByTimeAndLevel(copies.back().first, "CASTLE.QX"));
}

TEST_F(AbandonedLevelsTest, TheChooserOffersThemBackUnderTheirNames) {
    ASSERT_EQ(editor({"castle"}, "<Space><Right><Space><Esc>").exitCode, 0);
    const std::string level = levelText({"#1", "15", "10", "25", "10"});
    ASSERT_EQ(kept().size(), 1u);
    const std::string copyName = kept()[0].first;

    // ABANDONED LEVELS comes last; ENTER lists the kept levels, ENTER on one puts it back.
    test::ProgramResult result =
        run("qxeditor", {"--choose"},
            "<End><Shot folder><Enter><Shot list><Enter><Shot restored><Esc>", game);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(selected("folder"), "ABANDONED LEVELS");
    EXPECT_EQ(listed("list").front(), "..");
    EXPECT_EQ(selected("list"), "CASTLE.QX");
    // Its date and time, as its name holds them.
    std::string when = copyName.substr(0, 19);
    when[10] = ' ';
    when[13] = ':';
    when[16] = ':';
    EXPECT_EQ(entryInfo("list", "CASTLE.QX"), when);
    EXPECT_EQ(message("restored"), "CASTLE.QX IS BACK IN THIS FOLDER");
    EXPECT_EQ(selected("restored"), "CASTLE.QX");
    EXPECT_EQ(readFile(game / "CASTLE.QX"), level);
    EXPECT_TRUE(kept().empty()) << "the copy went back";
    EXPECT_EQ(listed("restored").back(), "CASTLE.QX") << "no kept level: no entry";

    // A level of that name in the folder is never replaced; the copy stays kept.
    ASSERT_EQ(editor({"castle2"}, "<Space><Esc>").exitCode, 0);
    ASSERT_EQ(kept().size(), 1u);
    const fs::path copy = keptFolder / kept()[0].first;
    fs::rename(copy, keptFolder / (kept()[0].first.substr(0, 20) + "CASTLE.QX"));
    result = run("qxeditor", {"--choose"}, "<End><Enter><Enter><Shot refused><Esc>", game);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(message("refused"), "CASTLE.QX IS HERE ALREADY: IT IS NOT REPLACED");
    EXPECT_EQ(readFile(game / "CASTLE.QX"), level);
    EXPECT_EQ(kept().size(), 1u);
}

}  // namespace
}  // namespace qx
