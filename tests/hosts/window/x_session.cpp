/*
 * Starts programs on a private X server and checks what their windows show, driving them through
 * command line tools such as xdotool, xprop and import. Each child process goes through spawn,
 * with an environment rebuilt by environmentWith and its output sent to files that are read back
 * later. A VirtualDisplay has to be up first, because its display name is what a WindowProgram and
 * the tools connect to. waitForWindow then finds the window id that screenshots and geometry
 * queries need, and gives the window the focus that typed keys rely on. Pictures are checked by
 * sampling a screenshot back to the source size and comparing it pixel by pixel, repeatedly until
 * a deadline.
 */
#include "tests/hosts/window/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "hosts/window/picture_geometry.h"
#include "tests/hosts/headless/png_reader.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace qx::xtest {
namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, so callers cannot tell a missing file
// from an empty one.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// This process's environment without DISPLAY and QX_*, plus the given settings; a later
// setting of a name replaces an earlier one.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "QX_", 3) != 0 && std::strncmp(*entry, "DISPLAY=", 8) != 0)
            environment.push_back(*entry);
    }
    for (const std::string& setting : settings) {
        // The name keeps its '=', so "DISPLAY=:5" replaces "DISPLAY=..." but leaves an entry such
        // as "DISPLAY_MODE=..." alone. Each setting must contain an '=': without one the name is
        // empty, and an empty prefix matches every entry.
        std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(environment,
                      [&](const std::string& entry) { return entry.starts_with(name); });
        environment.push_back(setting);
    }
    return environment;
}

// The argument and environment arrays for posix_spawnp, ended by the null pointer it requires.
// They point into the given strings, so that vector must stay alive and unchanged until the call
// is done.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Spawns argv[0] (searched on PATH) with the given files for its standard streams.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment,
            const std::filesystem::path& folder, const std::string& out, const std::string& err,
            int extraFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added, so after the change of
    // folder a relative out or err path is resolved inside folder, not in the caller's directory.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The copy on descriptor 3 stays open in the new program even when extraFd itself is marked
    // close-on-exec.
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    pid_t pid = -1;
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(environment);
    int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno; callers only need to test for
    // a negative pid.
    return failed == 0 ? pid : -1;
}

// Waits for pid for at most timeout: its exit code, or nothing (still running or killed).
std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds timeout, bool& ended) {
    // ended tells apart the two cases that return nothing: true when the process is gone, false
    // when it still runs and the caller has to stop it.
    auto until = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return std::nullopt;
        }
        // The deadline is looked at after waitpid, so even a zero timeout checks the process once.
        // A waitpid error means there is no such child left to wait for, which counts as ended so
        // that nobody signals that pid.
        if (done < 0 || Clock::now() >= until) {
            ended = done < 0;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// SIGKILL cannot be caught or ignored, so the blocking waitpid that follows returns and leaves no
// zombie. Call it only for a child not yet waited for, since a reaped pid can be given to another
// process.
void stop(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

ToolResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                      const std::vector<std::string>& settings, std::chrono::milliseconds timeout) {
    ToolResult result;
    // Output goes to files and not to pipes, so a child that writes a lot never blocks while this
    // process only waits for its exit.
    test::TempFolder scratch("qxtool-");
    std::string out = (scratch.path() / "out").string();
    std::string err = (scratch.path() / "err").string();
    pid_t pid = spawn(argv, environmentWith(settings), folder, out, err);
    if (pid < 0) {
        result.err = "cannot start " + argv[0];
        return result;
    }
    bool ended = false;
    std::optional<int> code = waitFor(pid, timeout, ended);
    if (!ended) {
        stop(pid);
        result.err = argv[0] + " did not finish in time. ";
    }
    // -1 stands for a program that ran out of time or was ended by a signal. What it wrote until
    // then is still collected, with the timeout message in front of its own stderr.
    result.exitCode = code.value_or(-1);
    result.out = fileText(out);
    result.err += fileText(err);
    return result;
}

ToolResult runTool(const std::vector<std::string>& argv, const std::string& display,
                   std::chrono::milliseconds timeout) {
    // The empty folder leaves the tool in the current directory.
    return runProgram(argv, {}, {"DISPLAY=" + display}, timeout);
}

VirtualDisplay::VirtualDisplay(bool withWindowManager, const std::string& screenSize) {
    int fds[2];
    // Close-on-exec keeps both original ends out of the children; Xvfb gets just the copy that
    // spawn puts on descriptor 3.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    // Xvfb writes the display number it chose to descriptor 3, then a line end.
    pid_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screenSize + "x24", "-nolisten", "tcp",
                  "-noreset"},
                 environmentWith({}), {}, "/dev/null", "/dev/null", fds[1]);
    // With this process's write end closed, read reports end of file if Xvfb dies early, and the
    // loop below stops at once instead of waiting out its 20 seconds.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        error_ = "cannot start Xvfb (is the xvfb package installed?)";
        return;
    }
    std::string number;
    auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
        // Each poll waits 100 ms at most so that the deadline is checked again even if nothing
        // arrives. Reading byte by byte up to the line end turns "99\n" into "99", and the display
        // name becomes ":99".
        pollfd ready{fds[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not tell its display";
        stop(pid_);
        // Already stopped and reaped, so the destructor must not signal this pid again.
        pid_ = -1;
        return;
    }
    display_ = ":" + number;
    // An empty display name marks the failure, with the reason in error_. pid_ stays set because
    // the server is still running and the destructor has to end it.
    if (withWindowManager && !startWindowManager())
        display_.clear();
}

bool VirtualDisplay::startWindowManager() {
    windowManagerPid_ = spawn({"openbox", "--sm-disable"}, environmentWith({"DISPLAY=" + display_}),
                              {}, "/dev/null", "/dev/null");
    if (windowManagerPid_ < 0) {
        error_ = "cannot start openbox (is the openbox package installed?)";
        return false;
    }
    // It names itself on the root window before its event loop runs, and a window mapped
    // in between can wait unmanaged until some later event wakes that loop. So it is ready
    // once it has answered two requests, sent until answered: a move to the second desktop
    // and back.
    auto until = Clock::now() + std::chrono::seconds(20);
    // The calls below share the one deadline, so the 20 seconds cover the whole start and not each
    // step. An empty request only asks the query; any other is sent again on every round.
    auto answered = [&](const std::vector<std::string>& request, const std::string& query,
                        const std::string& answer) {
        while (Clock::now() < until) {
            if (!request.empty())
                runTool(request, display_);
            if (runTool({"xprop", "-root", query}, display_).out.find(answer) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    bool ready = answered({}, "_NET_SUPPORTING_WM_CHECK", "window id");
    // The order matters: asking for desktop 0 first could be matched by the value the root window
    // already has, before any request was handled. After one failure the remaining steps are
    // skipped.
    for (const std::string desktop : {"1", "0"}) {
        ready = ready && answered({"xdotool", "set_desktop", desktop}, "_NET_CURRENT_DESKTOP",
                                  "= " + desktop);
    }
    if (!ready)
        error_ = "openbox did not start";
    return ready;
}

// The window manager goes first, while its server is still up. Xvfb gets SIGTERM and five seconds,
// which lets it remove its lock file and socket; it is killed only if it has not ended by then.
VirtualDisplay::~VirtualDisplay() {
    if (windowManagerPid_ > 0)
        stop(windowManagerPid_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        bool ended = false;
        waitFor(pid_, std::chrono::seconds(5), ended);
        if (!ended)
            stop(pid_);
    }
}

WindowProgram::WindowProgram(const std::filesystem::path& binary,
                             const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder, const std::string& display,
                             const std::vector<std::string>& settings)
    : folder_(folder), display_(display) {
    std::vector<std::string> argv{binary.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Pictures are compared one sample per source pixel, which nearest scaling keeps
    // exact (the scaling modes have tests of their own), and without the editor's guides
    // over them (which have tests of their own too); the settings file is the run's own,
    // never the user's.
    std::vector<std::string> environment{"DISPLAY=" + display,
                                         "QX_VIDEO=window",
                                         "QX_SCALING=nearest",
                                         "QX_GUIDES=no",
                                         "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                         "XDG_DATA_HOME=" + (folder / "data").string()};
    // The caller's settings come last, and environmentWith lets a later one win:
    // "QX_SCALING=integer" from a test replaces the "nearest" above.
    environment.insert(environment.end(), settings.begin(), settings.end());
    // The folder must exist already, as the child changes into it and its output files are created
    // there. A second program started in the same folder truncates the first one's output.
    pid_ = spawn(argv, environmentWith(environment), folder, (folder / "window-stdout").string(),
                 (folder / "window-stderr").string());
}

WindowProgram::~WindowProgram() {
    // A stored exit code means the pid was reaped, and killing it then could hit an unrelated
    // process.
    if (pid_ > 0 && !exitCode_)
        stop(pid_);
}

// The title is used as a regular expression, unescaped. For "qxdemo" the pattern accepts "qxdemo"
// and "qxdemo - level", but not "qxdemo2".
bool WindowProgram::waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
    if (pid_ < 0)
        return false;
    auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        ToolResult found = runTool(
            {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "( - |$)"}, display_);
        if (found.exitCode == 0 && !found.out.empty()) {
            // Of several matching windows the first listed is taken. It needs the focus because
            // pressKeys names no window, so its keys go to whichever one has the focus.
            windowId_ = found.out.substr(0, found.out.find('\n'));
            return runTool({"xdotool", "windowfocus", "--sync", windowId_}, display_).exitCode == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// One xdotool call types all the keys in order. Success means that they were sent, not that the
// program has handled them, so callers wait for a visible effect or for the exit.
bool WindowProgram::pressKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return runTool(argv, display_).exitCode == 0;
}

std::optional<RgbImage> WindowProgram::screenshot() {
    test::TempFolder scratch("qxtool-");
    std::filesystem::path file = scratch.path() / "window.png";
    // Needs the id that waitForWindow found. The png24 prefix makes the file plain RGB whatever
    // colours the window holds, where a picture of few colours might otherwise be saved with a
    // palette.
    ToolResult taken =
        runTool({"import", "-window", windowId_, "png24:" + file.string()}, display_);
    if (taken.exitCode != 0)
        return std::nullopt;
    return readPng(file);
}

std::optional<int> WindowProgram::waitForExit(std::chrono::milliseconds timeout) {
    if (exitCode_)
        return exitCode_;
    if (pid_ < 0)
        return std::nullopt;
    bool ended = false;
    std::optional<int> code = waitFor(pid_, timeout, ended);
    if (ended) {
        // Stored as -1 when a signal ended the program, so that the destructor knows there is
        // nothing left to stop. After a timeout nothing is stored, and the call can be repeated.
        exitCode_ = code.value_or(-1);
        return code;
    }
    return std::nullopt;
}

std::string WindowProgram::standardOutput() const {
    return fileText(folder_ / "window-stdout");
}
// Can be read while the program still runs, and then holds what it has written so far.
std::string WindowProgram::standardError() const {
    return fileText(folder_ / "window-stderr");
}

std::optional<WindowGeometry> windowGeometry(const WindowProgram& program) {
    ToolResult geometry =
        runTool({"xdotool", "getwindowgeometry", program.windowId()}, program.display());
    // Each label is located first and parsed from there, so other text in the tool's output does
    // not matter: "Geometry: 960x720" gives width 960 and height 720. A missing label or number
    // gives no geometry at all, never a half-filled one.
    size_t position = geometry.out.find("Position: ");
    size_t size = geometry.out.find("Geometry: ");
    WindowGeometry g;
    if (geometry.exitCode != 0 || position == std::string::npos || size == std::string::npos ||
        std::sscanf(geometry.out.c_str() + position, "Position: %d,%d", &g.x, &g.y) != 2 ||
        std::sscanf(geometry.out.c_str() + size, "Geometry: %dx%d", &g.width, &g.height) != 2)
        return std::nullopt;
    return g;
}

std::optional<WindowGeometry> waitForWindowSize(const WindowProgram& program, int width,
                                                int height) {
    std::optional<WindowGeometry> seen;
    for (int i = 0; i < 100; ++i) {
        seen = windowGeometry(program);
        if (seen && seen->width == width && seen->height == height)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // This is the last geometry seen, even if the wanted size never came, so callers must compare
    // it themselves. It is empty if the last query failed. The pauses alone add up to about three
    // seconds.
    return seen;
}

namespace {

Rgb pixelAt(const RgbImage& image, int x, int y) {
    // Rows follow each other without padding, three bytes a pixel: in an image 1280 wide, pixel
    // (2,1) starts at byte (1280 + 2) * 3 = 3846. Nothing checks the range, so callers must keep x
    // and y inside the image.
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

std::string describe(Rgb c) {
    std::string text = "(";
    text += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
    return text;
}

}  // namespace

std::optional<RgbImage> samplePicture(const RgbImage& window, int sourceWidth, int sourceHeight) {
    PixelRect rect = placePicture({window.width, window.height}, {sourceWidth, sourceHeight},
                                  Scaling::Nearest, Aspect::FourByThree)
                         .rect;
    // In a picture scaled down, some source pixels would have no window pixel of their own to
    // compare.
    if (rect.width < sourceWidth || rect.height < sourceHeight)
        return std::nullopt;
    RgbImage out;
    out.width = sourceWidth;
    out.height = sourceHeight;
    out.pixels.resize(static_cast<size_t>(sourceWidth) * sourceHeight * 3);
    for (int y = 0; y < sourceHeight; ++y) {
        // The window row at the middle of source row y, (y + 1/2) * height / sourceHeight in whole
        // numbers. With 400 rows shown 1024 high, row 0 reads 1024 / 800 = 1 and row 399 reads 799
        // * 1024 / 800 = 1022, both inside the picture. Middles stay clear of the edges between
        // scaled pixels, where rounding could pick the neighbour.
        int wy = rect.y + static_cast<int>((2LL * y + 1) * rect.height / (2LL * sourceHeight));
        for (int x = 0; x < sourceWidth; ++x) {
            int wx = rect.x + static_cast<int>((2LL * x + 1) * rect.width / (2LL * sourceWidth));
            Rgb c = pixelAt(window, wx, wy);
            uint8_t* p = &out.pixels[(static_cast<size_t>(y) * sourceWidth + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return out;
}

bool showsPicture(const RgbImage& window, const RgbImage& screen, std::optional<Rgb> border,
                  std::string& why) {
    std::optional<RgbImage> shown = samplePicture(window, screen.width, screen.height);
    if (!shown) {
        why = "window too small for a whole picture";
        return false;
    }
    int differences = 0;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            Rgb want = pixelAt(screen, x, y);
            Rgb got = pixelAt(*shown, x, y);
            if (want == got)
                continue;
            // Only the first difference is described, and the others are just counted, which keeps
            // the message short when the whole picture is wrong.
            if (differences++ == 0) {
                why = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") shows " +
                      describe(got) + " instead of " + describe(want);
            }
        }
    }
    if (differences > 0) {
        why += " (" + std::to_string(differences) + " pixels differ)";
        return false;
    }
    PixelRect rect = placePicture({window.width, window.height}, {screen.width, screen.height},
                                  Scaling::Nearest, Aspect::FourByThree)
                         .rect;
    if (border) {
        // One point just outside the middle of each side of the picture. Where the picture reaches
        // the window's edge there is no bar, and the point falls outside the window and is
        // skipped.
        const std::pair<int, int> outside[] = {{rect.x - 1, rect.y + rect.height / 2},
                                               {rect.x + rect.width, rect.y + rect.height / 2},
                                               {rect.x + rect.width / 2, rect.y - 1},
                                               {rect.x + rect.width / 2, rect.y + rect.height}};
        for (auto [x, y] : outside) {
            if (x < 0 || y < 0 || x >= window.width || y >= window.height)
                continue;
            if (!(pixelAt(window, x, y) == *border)) {
                why = "border at (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                      describe(pixelAt(window, x, y)) + " instead of " + describe(*border);
                return false;
            }
        }
    }
    return true;
}

bool waitForPicture(WindowProgram& program, const RgbImage& screen, std::optional<Rgb> border,
                    std::string& why, std::chrono::milliseconds timeout) {
    auto until = Clock::now() + timeout;
    // A program draws in its own time, so a mismatch is only final at the deadline. The picture is
    // checked at least once, even with a zero timeout. On failure why tells about the last
    // attempt; on success it may still hold the reason of an earlier one.
    do {
        std::optional<RgbImage> shot = program.screenshot();
        if (!shot) {
            why = "no screenshot of window " + program.windowId();
        } else if (showsPicture(*shot, screen, border, why)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (Clock::now() < until);
    return false;
}

}  // namespace qx::xtest
