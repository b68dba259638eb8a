#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/guides.h"
#include "hosts/common/host_os.h"
#include "hosts/window/picture_geometry.h"

namespace qx {

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// What the window host keeps between runs: how the picture is scaled and shaped, and
// the window's state when the program last ended.
struct WindowSettings {
    Scaling scaling = Scaling::Sharp;
    Aspect aspect = Aspect::FourByThree;
    bool fullscreen = false;
    std::optional<PixelSize> size;       // the window's size when not fullscreen
    std::optional<PixelPoint> position;  // and its place on the desktop
    GuideMode guides = GuideMode::On;    // drawn over an editing program's picture
    bool maximised = false;  // opens maximised; size and position are those it returns to
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// The settings file (window.ini): lines of NAME = VALUE, blank lines, and comments
// starting with # or ; (a # comment may also follow a value). Reading never fails: a line that
// cannot be understood is passed over with a warning that names it, and the rest is read. Writing
// the file back changes only the lines of the values given and keeps every other line as it was.
class SettingsFile {
  public:
    // Reads text; each warning is "LINE: message".
    static SettingsFile parse(std::string_view text, std::vector<std::string>& warnings);

    const WindowSettings& settings() const { return settings_; }

    // The file's text with fullscreen, maximised, size, position and guides set to those of
    // remembered    // (lines for them replaced, or added at the end) and every other line
    // unchanged. A file that lacks scaling or aspect gets a line for its own value, so that the
    // choices can be found; one that lacks guides gets a line once they are not on.
    std::string withRemembered(const WindowSettings& remembered) const;

    // True when the file exists but could not be read (not an ordinary file, too large):
    // it is then left as it is, never replaced by what the program remembers.
    bool leftAlone() const { return leftAlone_; }
    void leaveAlone() { leftAlone_ = true; }

  private:
    struct Line {
        std::string text;
        std::string name;     // the setting it holds, lower case; empty for any other line
        std::string comment;  // a comment after the value, with the blanks before it
    };
    std::vector<Line> lines_;
    WindowSettings settings_;
    bool leftAlone_ = false;
};

// The environment's settings for one run: QX_SCALING, QX_ASPECT, QX_FULLSCREEN and
// QX_GUIDES replace the file's values. Each override given is noted in overridden; a value that
// is not understood is left out with a warning.
struct Overrides {
    bool scaling = false;
    bool aspect = false;
    bool fullscreen = false;
    bool guides = false;
};
Overrides applyEnvironment(WindowSettings& settings, std::vector<std::string>& warnings);

// qxtools/window.ini in the configuration folder.
std::optional<std::filesystem::path> windowSettingsPath();

// The most bytes a settings file may hold; a larger one is not read (and left alone).
inline constexpr size_t kWindowSettingsLimit = 64 * 1024;

// The most warnings shown for one settings file; the rest are counted.
inline constexpr size_t kWindowSettingsWarnings = 10;

// Reads the settings file at path through the one read path (never waiting on a FIFO,
// refusing what is not an ordinary file, at most kWindowSettingsLimit bytes); a missing
// file is no settings and no warning. Every warning is written to stderr as
// "PATH:LINE: message", quoting at most a short, escaped excerpt of the line.
SettingsFile loadSettingsFile(const std::filesystem::path& path);

// Saves text as the file at path through the one save path (os_save.h), making the folder
// when missing. False with the reason in error when it could not be saved.
bool saveSettingsFile(const std::filesystem::path& path, std::string_view text, std::string& error);

}  // namespace qx
