#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/screen_render.h"

namespace qx::xtest {

// What a helper tool printed and how it ended.
struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a tool (found on PATH) on the given X display, waits for it (at most timeout) and
// collects its output.
ToolResult runTool(const std::vector<std::string>& argv, const std::string& display,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs a program in folder with this process's environment less DISPLAY and QX_*, plus
// settings ("NAME=value"); standard input from /dev/null.
ToolResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                      const std::vector<std::string>& settings,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A private X server for one test: Xvfb on a display number it picks itself, a screen of
// screenSize ("WIDTHxHEIGHT") in 24-bit colour, no TCP, and when asked a window manager
// (openbox), as on a desktop. Stopped when the object goes.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(bool withWindowManager = false,
                            const std::string& screenSize = "1280x1024");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool started() const { return !display_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }  // ":N"

  private:
    bool startWindowManager();

    pid_t pid_ = -1;
    pid_t windowManagerPid_ = -1;
    std::string display_;
    std::string error_;
};

// One run of a program in a real window, driven with real key events (xdotool) and watched
// with screenshots of its window (ImageMagick's import).
class WindowProgram {
  public:
    // Starts binary with arguments in folder, with QX_VIDEO=window on display, nearest
    // scaling, the window settings file in folder/config and the given further settings
    // ("NAME=value", which may override those), standard input from /dev/null and standard
    // output and error into files of folder.
    WindowProgram(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder, const std::string& display,
                  const std::vector<std::string>& settings = {});
    ~WindowProgram();  // ends the program if it still runs
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    // Waits for the window titled title (a program's name, perhaps followed by " - " and
    // what it works on) to be shown and gives it the keyboard focus.
    bool waitForWindow(const std::string& title,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
    const std::string& windowId() const { return windowId_; }

    // Types keys by their X key names ("Right", "shift+1", "space", "a", "Return").
    bool pressKeys(const std::vector<std::string>& keys);

    std::optional<RgbImage> screenshot();

    // Waits for the program to end; its exit code, or nothing on a timeout or a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    std::string standardOutput() const;
    std::string standardError() const;
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path folder_;
    std::string display_;
    std::string windowId_;
};

// Where a window is and how big, as the X server tells (xdotool getwindowgeometry).
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};
std::optional<WindowGeometry> windowGeometry(const WindowProgram& program);

// Waits until the window has size width x height (a window manager answers in its own
// time); its geometry then, or the last one seen.
std::optional<WindowGeometry> waitForWindowSize(const WindowProgram& program, int width,
                                                int height);

// The source picture a window shows, read back from a screenshot: the pixel at the centre
// of each source pixel's place in the 4:3 picture. Nothing when the window
// is too small to give every source pixel a device pixel.
std::optional<RgbImage> samplePicture(const RgbImage& window, int sourceWidth, int sourceHeight);

// Whether a screenshot of a window shows screen (a headless snapshot: 320x200 or 720x400)
// as the window host places it: the largest 4:3 picture, each source pixel sampled
// at its centre, and, when given, the border around it in that colour. On a difference,
// why tells the first one.
bool showsPicture(const RgbImage& window, const RgbImage& screen, std::optional<Rgb> border,
                  std::string& why);

// Takes screenshots until one shows screen (blink phases and fades settle within a second
// or two), at most for timeout.
bool waitForPicture(WindowProgram& program, const RgbImage& screen, std::optional<Rgb> border,
                    std::string& why, std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace qx::xtest
