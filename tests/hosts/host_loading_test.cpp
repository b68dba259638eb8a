// A run loads only the host it runs on: headless runs and qxlevel never load SDL2, the
// window system's libraries or the window host's module, as the dynamic loader reports
// them (LD_DEBUG=libs); and a program whose window host cannot be loaded says why and
// takes the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

const std::string kSetupFile =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the dynamic loader said it loaded, from LD_DEBUG_OUTPUT's files.
std::string loaderReport(const fs::path& folder) {
    std::string report;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("ld."))
            report += readAll(entry.path());
    }
    return report;
}

TEST(HostLoadingTest, RunsWithoutAWindowLoadNothingOfTheWindowHost) {
    const struct {
        std::string program;
        std::vector<std::string> words;
        std::vector<std::string> environment;
    } runs[] = {
        {"qxsetup", {}, {"QX_VIDEO=headless"}},
        {"qxeditor", {"level"}, {"QX_VIDEO=headless"}},
        {"qxlevel", {"--version"}, {}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.program);
        test::TempFolder folder("qxloading-");
        test::TempFolder scratch("qxloading-");
        {
            std::ofstream(folder / "setup.qx1", std::ios::binary) << kSetupFile;
            std::ofstream(scratch / "keys.txt") << "<Esc>";
        }
        std::vector<std::string> environment = run.environment;
        environment.insert(environment.end(),
                           {"QX_KEYS=" + (scratch / "keys.txt").string(), "LD_DEBUG=libs",
                            "LD_DEBUG_OUTPUT=" + (scratch / "ld").string()});
        const test::ProgramResult result =
            test::runProgram(run.program, run.words, folder.path(), scratch.path(), environment);
        EXPECT_NE(result.exitCode, -1);
        const std::string report = loaderReport(scratch.path());
        ASSERT_NE(report.find("libstdc++"), std::string::npos) << "no loader report";
        for (const char* library : {"SDL2", "libX11", "qxtools-window"})
            EXPECT_EQ(report.find(library), std::string::npos) << library << " loaded";
    }
}

// A program copied away from its window host's module (as on a machine where it or SDL2's
// libraries are missing) tells why there is no window and goes on to the terminal, here
// none either.
TEST(HostLoadingTest, AWindowHostThatCannotBeLoadedIsSaidAndTheTerminalTried) {
    test::TempFolder folder("qxloading-");
    test::TempFolder alone("qxloading-");
    fs::create_directory(alone / "bin");
    fs::copy_file(fs::path(QX_BIN_DIR) / "qxsetup", alone / "bin/qxsetup");
    const std::string copy = fs::relative(alone / "bin/qxsetup", QX_BIN_DIR).string();
    const test::ProgramResult result =
        test::runProgram(copy, {}, folder.path(), alone.path(), {"QX_VIDEO=window", "DISPLAY=:0"});
    EXPECT_EQ(result.exitCode, 254);
    // One message: no terminal either, and why no window.
    EXPECT_NE(result.err.find("qxsetup: standard input and output are not a terminal and no "
                              "window can be opened (the window host cannot be loaded: "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("qxtools-window.so"), std::string::npos) << result.err;
}

// A display that cannot be opened is named, with the reason.
TEST(HostLoadingTest, ADisplayThatCannotBeOpenedIsSaidWithWhy) {
    test::TempFolder folder("qxloading-");
    const test::ProgramResult result =
        test::runProgram("qxsetup", {}, folder.path(), folder.path(),
                         // SDL's start that fails leaves memory of the system's D-Bus
                         // library behind, none of the program's: the sanitizer build's
                         // leak check is not asked about it.
                         {"QX_VIDEO=window", "DISPLAY=:987",
                          "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + folder.path().string(),
                          "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(result.exitCode, 254);
    EXPECT_NE(result.err.find("no window can be opened (the display :987 cannot be opened: no X "
                              "server runs there (no /tmp/.X11-unix/X987))"),
              std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace qx
