/*
 * Pins down how DOS names are judged, matched with the entries of a real folder, and how failures
 * become DOS error codes. The plain checks need only strings or errno values; the folder checks go
 * through a Machine whose current directory is a temporary folder, so files written with any
 * spelling are then sought by DOS names. Failures arrive in two ways: as a returned code, where 0
 * is success, or as a ProgramHalt thrown by readExactly. The closing table covers level names,
 * where the answer is the kind of fault instead of a code.
 */
#include "dos/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dos/byte_file.h"
#include "dos/game_names.h"
#include "dos/os/posix/os_errors_posix.h"
#include "dos/program_end.h"
#include "pc/machine.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

TEST(DosNameTest, ValidityOfNames) {
    // Covers the limits of 8 and 3 characters, an empty extension after the dot, and bytes above
    // ASCII, which are allowed here though level names refuse them.
    for (const char* valid : {"A", "SETUP.QX1", "setup.qx1", "LEVEL1.QX", "12345678.123", "A.",
                              "~$#!.{}@", "\x82T\xE9.QX"}) {
        EXPECT_EQ(checkDosName(valid), 0) << valid;
    }
    // A malformed name counts as a path error, not as a missing file. That holds for an empty part
    // before the dot, 9 or 4 characters where 8 or 3 fit, a second dot, separators, wildcards and
    // reserved signs.
    for (const char* invalid :
         {"",         ".QX",       "123456789.QX", "A.QXYZ", "A.B.C", "A B.QX", "\"CASTLE\".QX",
          "DIR/A.QX", "DIR\\A.QX", "C:A.QX",       "..",     "A*.QX", "A?.QX",  "A|B",
          "A<B",      "A+B",       "A,B",          "A;B",    "A=B",   "A[B]"}) {
        EXPECT_EQ(checkDosName(invalid), kErrorPathNotFound) << invalid;
    }
}

class DosFolderTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    test::TestHost host;
    // Has to stay below folder and host: members are initialised in the order they are declared,
    // and this one is built from both.
    Machine machine{host, {}, folder.path()};
};

TEST_F(DosFolderTest, EntriesResolveCaseInsensitivelyExactSpellingFirst) {
    folder.write("castle.qx", "a");
    EXPECT_EQ(findEntry(machine, "CASTLE.QX")->filename(), "castle.qx");
    // On a file system that tells case apart this is a second file. Each spelling must now find
    // its own entry, where before either would have found the only one.
    folder.write("CASTLE.QX", "b");
    EXPECT_EQ(findEntry(machine, "CASTLE.QX")->filename(), "CASTLE.QX");
    EXPECT_EQ(findEntry(machine, "castle.qx")->filename(), "castle.qx");
    // A name that is merely the beginning of an entry does not match.
    EXPECT_FALSE(findEntry(machine, "CASTLE.Q"));
    // With no entry to match, the name is kept as it was asked for.
    EXPECT_EQ(resolveForWriting(machine, "NEW.QX"), folder.path() / "NEW.QX");
}

TEST_F(DosFolderTest, FileSearchGivesUpperCaseOrdinaryFiles) {
    folder.write("castle.qx", "");
    folder.write("Level1.QX", "");
    folder.write("other.txt", "");
    folder.write("longername.qx", "");  // no DOS name
    folder.write(".hidden.qx", "");
    // Matches the pattern but is a folder, so it must not be listed.
    std::filesystem::create_directory(folder.path() / "dir.qx");
    auto names = findFiles(machine, "*.qx");
    // The order in which a folder gives its entries is not fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CASTLE.QX", "LEVEL1.QX"}));
}

TEST_F(DosFolderTest, DeletingFilesAndTheirErrors) {
    folder.write("Castle.qx", "#1\r\n");
    EXPECT_EQ(deleteFile(machine, "CASTLE.QX"), 0);
    EXPECT_FALSE(folder.exists("Castle.qx"));
    EXPECT_EQ(deleteFile(machine, "CASTLE.QX"), kErrorFileNotFound);
    // The slash makes this no DOS name, hence the path error where the line above gets a missing
    // file.
    EXPECT_EQ(deleteFile(machine, "../CASTLE.QX"), kErrorPathNotFound);
}

TEST_F(DosFolderTest, ByteFilesOpenReadAndReportErrors) {
    folder.write("EDBACK.PCX", "0123456789");
    ByteFile file(machine);
    EXPECT_EQ(file.tryOpen("missing.pcx"), kErrorFileNotFound);
    EXPECT_EQ(file.tryOpen("a/b.pcx"), kErrorPathNotFound);
    // The same object opens a file after two failed attempts, and the lower-case name finds
    // EDBACK.PCX.
    ASSERT_EQ(file.tryOpen("edback.pcx"), 0);
    EXPECT_EQ(file.size(), 10);
    char buffer[8] = {};
    // From 7 only 3 of the 10 bytes remain, so asking for 8 gives 3 and no error.
    file.seek(7);
    EXPECT_EQ(file.read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    file.seek(-5);  // before the start: reads nothing
    EXPECT_EQ(file.read(buffer, 1), 0u);
    // Two bytes remain where four are demanded. Unlike read, readExactly treats that as a disk
    // error and ends the program by throwing.
    file.seek(8);
    try {
        file.readExactly(buffer, 4);
        FAIL();
    } catch (const ProgramHalt& halted) {
        EXPECT_EQ(halted.exitCode, kErrorDiskRead);
    }
}

TEST(DosErrorTest, OsErrorsMapToDosCodes) {
    EXPECT_EQ(os::dosErrorFromErrno(ENOENT, 0), kErrorFileNotFound);
    EXPECT_EQ(os::dosErrorFromErrno(ENOTDIR, 0), kErrorPathNotFound);
    EXPECT_EQ(os::dosErrorFromErrno(EMFILE, 0), kErrorTooManyOpenFiles);
    EXPECT_EQ(os::dosErrorFromErrno(EACCES, 0), kErrorAccessDenied);
    EXPECT_EQ(os::dosErrorFromErrno(EROFS, 0), kErrorAccessDenied);
    EXPECT_EQ(os::dosErrorFromErrno(ENOSPC, 0), kErrorDiskWrite);
    // An errno value without a DOS code of its own gives back the second argument.
    EXPECT_EQ(os::dosErrorFromErrno(EIO, 77), 77);
}

TEST(CommandLineTest, SplitsAsDosDoes) {
    // Blanks, tabs and control characters separate words, while quotes are ordinary characters and
    // hold nothing together. The literal is split after \x01 because the d that follows is a
    // hexadecimal digit and would be read as part of the escape.
    EXPECT_EQ(splitCommandLine("  a b\tc\x01"
                               "d \"e f\" "),
              (std::vector<std::string>{"a", "b", "c", "d", "\"e", "f\""}));
    EXPECT_TRUE(splitCommandLine("").empty());
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// The one rule for level files' names: at most 8 ASCII characters DOS allows, then .qx.
TEST(GameNameFaultTest, NamesTheGameTakes) {
    // Some names have two faults, and the table fixes which is told: my big castle is 13
    // characters long and has blanks, and counts as too long. With 7 characters, my cast is
    // faulted for its blank alone.
    const struct {
        const char* name;
        GameNameFault fault;
    } cases[] = {
        {"castle.qx", GameNameFault::None},
        {"CASTLE_1.QX", GameNameFault::None},
        {"a-b.Qx", GameNameFault::None},
        {"LEVEL0001.QX", GameNameFault::TooLong},
        {"my big castle.qx", GameNameFault::TooLong},
        {"ch\u00e2teau.QX", GameNameFault::BeyondAscii},
        {"\u00e9t\u00e9.qx", GameNameFault::BeyondAscii},
        {"my cast.qx", GameNameFault::NotForDos},
        {"a+b.qx", GameNameFault::NotForDos},
        {".qx", GameNameFault::NotForDos},
        {"con.qx", GameNameFault::Device},
        {"castle", GameNameFault::NotQx},
        {"castle.qx.bak", GameNameFault::NotQx},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gameNameFault(c.name), c.fault) << c.name;
}

}  // namespace
}  // namespace qx
