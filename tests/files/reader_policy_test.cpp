// Every reader of the programs over the same hostile inputs: a FIFO with no writer, a link
// to /dev/zero, a folder, a 100 MB file, a line of 10 MB, and terminal escapes among binary
// bytes. Expected everywhere: no wait, the reader's usual error or its defaults, and nothing
// of the file on the terminal beyond a short, escaped excerpt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

enum class Input { Fifo, LinkToDevZero, Folder, HundredMegabytes, TenMegabyteLine, EscapeBytes };

const char* nameOf(Input input) {
    switch (input) {
        case Input::Fifo:
            return "a FIFO";
        case Input::LinkToDevZero:
            return "a link to /dev/zero";
        case Input::Folder:
            return "a folder";
        case Input::HundredMegabytes:
            return "100 MB";
        case Input::TenMegabyteLine:
            return "a line of 10 MB";
        case Input::EscapeBytes:
            return "escapes and binary bytes";
    }
    return "";
}

// Puts the hostile input at path.
void make(Input input, const fs::path& path) {
    fs::create_directories(path.parent_path());
    switch (input) {
        case Input::Fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            return;
        case Input::LinkToDevZero:
            fs::create_symlink("/dev/zero", path);
            return;
        case Input::Folder:
            fs::create_directory(path);
            return;
        case Input::HundredMegabytes: {
            std::ofstream out(path, std::ios::binary);
            const std::string block(1 << 20, 'x');
            for (int i = 0; i < 100; ++i)
                out << block;
            return;
        }
        case Input::TenMegabyteLine: {
            std::ofstream out(path, std::ios::binary);
            out << std::string(10 << 20, 'a') << "\r\n";
            return;
        }
        case Input::EscapeBytes: {
            std::ofstream out(path, std::ios::binary);
            out << "\x1b]0;TITLE\x07\x1b[2J" << std::string("\0\x01\x7f\xff\x9b", 5)
                << " = \x1b[31mred\r\n";
            return;
        }
    }
}

struct Reader {
    const char* name;
    const char* file;  // where the input goes, in the reader's folder
    // The exit code for each input, in the order of Input.
    std::vector<int> exitCodes;
    // A refusal names the file it is about.
    bool namesFile = true;
    std::function<test::ProgramResult(const fs::path& folder, const fs::path& aux)> run;
};

// Test names and failures show a reader by its name.
void PrintTo(const Reader& value, std::ostream* out) {
    *out << value.name;
}

test::ProgramResult headless(const char* program, const std::vector<std::string>& words,
                             const std::string& keys, const fs::path& folder, const fs::path& aux) {
    {
        std::ofstream out(aux / "keys.txt", std::ios::binary);
        out << keys;
    }
    return test::runProgram(program, words, folder, aux,
                            {"QX_VIDEO=headless", "QX_KEYS=" + (aux / "keys.txt").string()},
                            {"timeout", "20"});
}

const std::string kLevel = "#1\r\n15\r\n10\r\n$1\r\n20\r\n30\r\nn\r\n";

void putFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        // The setup screen ends with the run-time error of the read; a text past the read
        // bound is error 100, a word that is no number 106.
        {"SetupFile",
         "setup.qx1",
         {5, 5, 5, 100, 100, 106},
         true,
         [](const fs::path& folder, const fs::path& aux) {
             return headless("qxsetup", {}, "<Esc>", folder, aux);
         }},
        {"LevelFileChecked",
         "castle.qx",
         {2, 2, 2, 1, 1, 1},
         true,
         [](const fs::path& folder, const fs::path& aux) {
             return test::runProgram("qxlevel", {"check", "castle.qx"}, folder, aux, {},
                                     {"timeout", "20"});
         }},
        // A level that is no file is refused as such (5); one the editor finds but cannot
        // take is refused with 65.
        {"LevelFileContinued",
         "CASTLE.QX",
         {5, 5, 5, 65, 65, 65},
         true,
         [](const fs::path& folder, const fs::path& aux) {
             return headless("qxeditor", {"--continue", "castle"}, "<Enter>Q", folder, aux);
         }},
        // qxlevel draws what the editor shows: a background that is no picture is passed
        // over (the level on black, with a note), as the editor passes over it.
        {"BackgroundOfAPicture",
         "edback.pcx",
         {2, 2, 2, 0, 0, 0},
         true,
         [](const fs::path& folder, const fs::path& aux) {
             putFile(folder / "castle.qx", kLevel);
             return test::runProgram("qxlevel", {"render", "castle.qx", "-o", "castle.png"}, folder,
                                     aux, {}, {"timeout", "20"});
         }},
        // The editor's background: what is no ordinary file is not found; what is no picture
        // is passed over, as DOS's editor did.
        {"BackgroundOfTheEditor",
         "edback.pcx",
         {2, 2, 2, 0, 0, 0},
         false,
         [](const fs::path& folder, const fs::path& aux) {
             return headless("qxeditor", {"castle"}, "<Enter>!<Space>nQ", folder, aux);
         }},
        // The window starts with its defaults, whatever the file.
        {"WindowSettings",
         "window.ini",
         {0, 0, 0, 0, 0, 0},
         false,
         [](const fs::path& folder, const fs::path& aux) {
             return test::runProgram("file_helper", {"load-window", "window.ini"}, folder, aux, {},
                                     {"timeout", "20"});
         }},
        // A terminal type whose entry cannot be read has no colours of its own.
        {"TerminfoEntry",
         "terminfo/q/qx-test",
         {0, 0, 0, 0, 0, 0},
         false,
         [](const fs::path& folder, const fs::path& aux) {
             return test::runProgram("file_helper", {"terminfo", "qx-test"}, folder, aux,
                                     {"TERMINFO=" + (folder / "terminfo").string()},
                                     {"timeout", "20"});
         }},
    };
    return all;
}

class ReaderPolicy : public testing::TestWithParam<Reader> {};

TEST_P(ReaderPolicy, HostileInputs) {
    const Reader& reader = GetParam();
    const Input inputs[] = {Input::Fifo,
                            Input::LinkToDevZero,
                            Input::Folder,
                            Input::HundredMegabytes,
                            Input::TenMegabyteLine,
                            Input::EscapeBytes};
    for (size_t i = 0; i < std::size(inputs); ++i) {
        SCOPED_TRACE(nameOf(inputs[i]));
        test::TempFolder folder{"qxreader-"};
        test::TempFolder aux{"qxreader-"};
        make(inputs[i], folder / reader.file);
        const test::ProgramResult result = reader.run(folder.path(), aux.path());
        EXPECT_NE(result.exitCode, 124) << "the reader waited";
        EXPECT_EQ(result.exitCode, reader.exitCodes[i]) << result.err;
        if (reader.namesFile && result.exitCode != 0) {
            EXPECT_NE((result.out + result.err).find(fs::path(reader.file).filename().string()),
                      std::string::npos)
                << result.err;
        }
        // What the user sees: a few short lines, nothing raw of the file.
        const std::string shown = result.out + result.err;
        EXPECT_LT(shown.size(), 4096u) << shown.substr(0, 400);
        for (char c : shown) {
            const auto byte = static_cast<unsigned char>(c);
            ASSERT_TRUE(byte >= 0x20 || c == '\n') << "byte " << int{byte} << " shown";
        }
        if (inputs[i] == Input::EscapeBytes) {
            EXPECT_EQ(shown.find("TITLE\x07"), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, ReaderPolicy, testing::ValuesIn(readers()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx
