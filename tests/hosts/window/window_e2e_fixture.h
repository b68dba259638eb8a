#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/png_writer.h"
#include "hosts/common/screen_render.h"
#include "tests/hosts/headless/png_reader.h"
#include "tests/hosts/window/x_session.h"
#include "tests/support/temp_folder.h"

namespace qx::xtest {

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A test that runs a program once in a real window on a private X server and once on the
// headless host with the same keys, in two folders prepared alike, and compares them.
class WindowE2eTest : public testing::Test {
  protected:
    explicit WindowE2eTest(bool withWindowManager = false,
                           const std::string& screenSize = "1280x1024")
        : display_(withWindowManager, screenSize) {}

    void SetUp() override {
        ASSERT_TRUE(display_.started()) << display_.error();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // A folder of its own for each run, so that runs of two builds never meet.
        // Parameterised tests have slashes in their names.
        std::string name =
            "window_e2e-" + std::string(info->test_suite_name()) + "." + info->name() + "-";
        std::replace(name.begin(), name.end(), '/', '_');
        work_.emplace(name, testing::TempDir());
        std::filesystem::create_directories(windowFolder());
        std::filesystem::create_directories(headlessFolder());
    }

    // What a failed test leaves stays for a look; a passed test cleans up.
    void TearDown() override {
        if (work_ && HasFailure())
            work_->keep();
    }

    std::filesystem::path windowFolder() const { return *work_ / "window"; }
    std::filesystem::path headlessFolder() const { return *work_ / "headless"; }
    std::filesystem::path shots() const { return *work_ / "shots"; }
    const std::string& display() const { return display_.display(); }

    // Puts the same file into both folders.
    void provide(const std::string& name, const std::string& bytes) {
        std::ofstream(windowFolder() / name, std::ios::binary) << bytes;
        std::ofstream(headlessFolder() / name, std::ios::binary) << bytes;
    }

    ToolResult runHeadless(const std::filesystem::path& binary,
                           const std::vector<std::string>& arguments, const std::string& keys) {
        std::filesystem::path script = *work_ / "keys.txt";
        std::ofstream(script, std::ios::binary) << keys;
        std::vector<std::string> argv{binary.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProgram(
            argv, headlessFolder(),
            {"QX_VIDEO=headless", "QX_KEYS=" + script.string(), "QX_SHOTS=" + shots().string()});
    }

    RgbImage shot(const std::string& name) {
        std::optional<RgbImage> image = readPng(shots() / (name + ".png"));
        EXPECT_TRUE(image) << "no headless snapshot " << name;
        return image.value_or(RgbImage{});
    }

    // The colour of register 0 in a headless snapshot: the colour of the window's border.
    Rgb borderOf(const std::string& name) {
        std::string dac = fileBytes(shots() / (name + ".dac"));
        EXPECT_EQ(dac.size(), 768u) << name;
        auto widen = [](char v) {
            uint8_t c = static_cast<uint8_t>(v) & 0x3F;
            return static_cast<uint8_t>((c << 2) | (c >> 4));
        };
        if (dac.size() < 3)
            return {};
        return Rgb{widen(dac[0]), widen(dac[1]), widen(dac[2])};
    }

    // Expects the window to come to show the headless snapshot `name`.
    void expectShows(WindowProgram& program, const std::string& name) {
        std::string why;
        if (waitForPicture(program, shot(name), borderOf(name), why))
            return;
        // Keep what the window showed beside the snapshots, to look at.
        std::filesystem::path kept = shots() / (name + ".window.png");
        std::string error;
        if (std::optional<RgbImage> last = program.screenshot())
            writePng(kept, *last, error);
        ADD_FAILURE() << "window does not show snapshot " << name << ": " << why
                      << "; the window's picture is in " << kept;
    }

  private:
    VirtualDisplay display_;
    std::optional<test::TempFolder> work_;
};

}  // namespace qx::xtest
