// The one read path: what each reading call gives for files and for what is no file, and the
// excerpt a reader shows of a bad line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "dos/dos_errors.h"
#include "dos/escaped_text.h"
#include "dos/os/os_read.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

TEST(ReadPath, OrdinaryFilesAreReadUpToTheirBound) {
    test::TempFolder folder;
    folder.write("ten", "0123456789");
    struct Case {
        size_t limit;
        int wholeError;
        std::string start;
        bool cut;
    };
    // The limits lie around the file's 10 bytes: a limit of exactly 10 still takes the whole file,
    // and 9 is the first that does not.
    const Case cases[] = {{20, 0, "0123456789", false},
                          {10, 0, "0123456789", false},
                          {9, kErrorDiskRead, "012345678", true},
                          {0, kErrorDiskRead, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // Not empty at the start, so that a refused read is seen to clear what the string held.
        std::string bytes = "left over";
        const os::FileFailure whole = os::readWholeFile(folder / "ten", c.limit, bytes);
        EXPECT_EQ(whole.dosError, c.wholeError);
        EXPECT_EQ(bytes, c.wholeError ? "" : "0123456789");
        // A FileFailure is true when something failed, so EXPECT_FALSE around a reading call means
        // that it succeeded.
        if (whole) {
            EXPECT_EQ(whole.reason, "larger than " + std::to_string(c.limit) + " bytes");
        }
        bool cut = false;
        // A file over the limit is no failure here: with a limit of 9 the call gives 012345678 and
        // sets cut.
        EXPECT_FALSE(os::readFileStart(folder / "ten", c.limit, bytes, cut));
        EXPECT_EQ(bytes, c.start);
        EXPECT_EQ(cut, c.cut);
    }
}

// What is no ordinary file is refused at once by the readers of files, and read as a
// stream, bounded, by the reader of streams.
TEST(ReadPath, WhatIsNoFileIsRefusedAtOnceOrReadAsABoundedStream) {
    test::TempFolder folder;
    // Nobody has this pipe open for writing, so a plain blocking open for reading would wait
    // without end. The refusal must come before that.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // A link to a device that never runs out of bytes: it is judged by what it leads to, and a
    // read without a bound would not finish.
    fs::create_symlink("/dev/zero", folder / "zero");
    fs::create_directory(folder / "folder");
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c : {Case{"fifo", "not an ordinary file"},
                          Case{"zero", "not an ordinary file"}, Case{"folder", "is a folder"}}) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        const os::FileFailure failure = os::readWholeFile(folder / c.name, 100, bytes);
        EXPECT_EQ(failure.dosError, kErrorAccessDenied);
        // Only the beginning is compared, so the reason may go on after these words.
        EXPECT_TRUE(failure.reason.starts_with(c.reason)) << failure.reason;
    }
    std::string missing;
    EXPECT_EQ(os::readWholeFile(folder / "missing", 100, missing).dosError, kErrorFileNotFound);

    std::string bytes;
    bool cut = false;
    EXPECT_FALSE(os::readStreamStart(folder / "zero", 1000, bytes, cut));
    EXPECT_EQ(bytes, std::string(1000, '\0'));
    EXPECT_TRUE(cut);
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs a
    // thread of its own while this one reads. Closing the pipe is what gives the reader its end of
    // stream, and so cut stays false.
    std::thread writer([&] {
        const int fd = open((folder / "fifo").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, "keys", 4), 4);
        close(fd);
    });
    EXPECT_FALSE(os::readStreamStart(folder / "fifo", 1000, bytes, cut));
    writer.join();
    EXPECT_EQ(bytes, "keys");
    EXPECT_FALSE(cut);
    EXPECT_EQ(os::readStreamStart(folder / "folder", 1000, bytes, cut).dosError,
              kErrorAccessDenied);
}

TEST(EscapedExcerpt, ShowsPrintableTextAndEscapesTheRestWithinItsLength) {
    // The backslash is doubled so that one in the text cannot be confused with the start of an
    // escape. The text with a zero byte is given its length, 6, because it would otherwise end at
    // that byte.
    const struct {
        std::string text;
        // Bounds the characters shown, not counting the three dots. With 4, ab takes two and the
        // escape \x1B would need four more, so it is dropped whole and ab... remains.
        size_t length;
        std::string shown;
    } cases[] = {
        {"size = big", 40, "size = big"},
        {"\x1b]0;TITLE\x07", 40, "\\x1B]0;TITLE\\x07"},
        {std::string("a\0b\\c\xff", 6), 40, "a\\x00b\\\\c\\xFF"},
        {std::string(10 << 20, 'a'), 8, "aaaaaaaa..."},
        {"ab\x1b", 4, "ab..."},  // an escape is never cut in two
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapedExcerpt(c.text, c.length), c.shown);
}

}  // namespace
}  // namespace qx
