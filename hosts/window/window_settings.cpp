/*
 * Reads, merges and writes the window's settings as text. parse splits the text into lines, hands
 * each NAME = VALUE to take, and keeps the lines beside the values so that withRemembered can
 * rebuild the text around them. applyEnvironment goes through the same take, so a variable accepts
 * the spellings the file does. loadSettingsFile and saveSettingsFile join this to the disk: a
 * failed read leaves the defaults and marks the file to be left alone, and a failed save comes
 * back as a reason.
 */
#include "hosts/window/window_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/escaped_text.h"
#include "dos/os/os_files.h"
#include "dos/os/os_read.h"
#include "dos/os/os_save.h"

namespace qx {
namespace {

// Written only when the file had no lines, so a header its owner has edited or removed does not
// come back.
constexpr std::string_view kHeader =
    "# qxtools window settings, remembered when a program ends.\n"
    "# scaling: sharp, nearest, smooth or integer. aspect: 4:3 or square.\n"
    "# guides (over the level editor's picture): yes, no, or grid (with a line around every "
    "cell).\n";

constexpr int kLargestSize = 32767;

// The names parse marks a line with, and the order in which withRemembered adds the missing ones.
// A new setting needs its name here as well as a case in take and in lineFor; without it, its line
// would be added again at each save.
constexpr std::array<std::string_view, 7> kNames{"scaling", "aspect",   "fullscreen", "maximised",
                                                 "size",    "position", "guides"};

// The values a program's end writes back.
bool isRemembered(std::string_view name) {
    // Scaling and aspect are absent: their lines are the user's choice and are kept as typed.
    return name == "fullscreen" || name == "maximised" || name == "size" || name == "position" ||
           name == "guides";
}

std::string_view trimmed(std::string_view text) {
    // The \r counts as a blank, so a file with Windows line ends reads the same; text of blanks
    // alone gives an empty view.
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only A to Z, so the result does not hang on the locale, and bytes outside ASCII pass
        // through unchanged.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<int> wholeNumber(std::string_view text) {
    text = trimmed(text);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must take up the whole text: "960px" stops at the p and is refused, as are a
    // leading +, an empty text and a number too large for an int.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<bool> yesOrNo(std::string_view text) {
    std::string value = lowered(text);
    if (value == "yes" || value == "on" || value == "true" || value == "1")
        return true;
    if (value == "no" || value == "off" || value == "false" || value == "0")
        return false;
    return std::nullopt;
}

// Two whole numbers separated by `separator` ("960x720", "100,50").
std::optional<std::pair<int, int>> numberPair(std::string_view text, char separator) {
    // Split at the first separator: "1x2x3" leaves "2x3" as the second part, which is no whole
    // number, so the pair is refused.
    size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::optional<int> first = wholeNumber(text.substr(0, at));
    std::optional<int> second = wholeNumber(text.substr(at + 1));
    if (!first || !second)
        return std::nullopt;
    return std::make_pair(*first, *second);
}

std::optional<PixelSize> sizeNamed(std::string_view text) {
    // Lowered first so that "960X720" is taken; blanks around either number are trimmed, so "960 x
    // 720" is too.
    auto pair = numberPair(lowered(text), 'x');
    if (!pair || pair->first < 1 || pair->second < 1 || pair->first > kLargestSize ||
        pair->second > kLargestSize)
        return std::nullopt;
    return PixelSize{pair->first, pair->second};
}

std::optional<PixelPoint> pointNamed(std::string_view text) {
    // Unlike a size, a place may be negative: a display left of or above the primary one has such
    // coordinates, as in "-1200,40".
    auto pair = numberPair(text, ',');
    if (!pair || std::abs(pair->first) > kLargestSize || std::abs(pair->second) > kLargestSize)
        return std::nullopt;
    return PixelPoint{pair->first, pair->second};
}

// A value or line quoted in a warning: short and with its control bytes escaped, so that
// nothing in the file can reach the terminal as it is.
std::string inQuotes(std::string_view text) {
    return "\"" + escapedExcerpt(text, 40) + "\"";
}

// Takes one NAME = VALUE into settings; the reason when it cannot.
std::optional<std::string> take(const std::string& name, std::string_view value,
                                WindowSettings& settings) {
    // The name must already be lower case. Settings change only once a value is understood, so a
    // bad one leaves what was there: the default, or the value of an earlier line. The reason
    // carries no line number or variable name; the caller puts that in front.
    if (name == "scaling") {
        if (auto scaling = scalingNamed(value)) {
            settings.scaling = *scaling;
            return std::nullopt;
        }
        return "scaling " + inQuotes(value) + " is not sharp, nearest, smooth or integer";
    }
    if (name == "aspect") {
        if (auto aspect = aspectNamed(value)) {
            settings.aspect = *aspect;
            return std::nullopt;
        }
        return "aspect " + inQuotes(value) + " is not 4:3 or square";
    }
    if (name == "fullscreen") {
        if (auto on = yesOrNo(value)) {
            settings.fullscreen = *on;
            return std::nullopt;
        }
        return "fullscreen " + inQuotes(value) + " is not yes or no";
    }
    if (name == "maximised") {
        if (auto on = yesOrNo(value)) {
            settings.maximised = *on;
            return std::nullopt;
        }
        return "maximised " + inQuotes(value) + " is not yes or no";
    }
    if (name == "size") {
        if (auto size = sizeNamed(value)) {
            settings.size = size;
            return std::nullopt;
        }
        return "size " + inQuotes(value) + " is not WIDTHxHEIGHT";
    }
    if (name == "position") {
        if (auto point = pointNamed(value)) {
            settings.position = point;
            return std::nullopt;
        }
        return "position " + inQuotes(value) + " is not X,Y";
    }
    if (name == "guides") {
        if (auto mode = guideModeNamed(value)) {
            settings.guides = *mode;
            return std::nullopt;
        }
        return "guides " + inQuotes(value) + " is not yes, no or grid";
    }
    return "unknown setting " + inQuotes(name);
}

std::string lineFor(std::string_view name, const WindowSettings& settings) {
    std::string value;
    if (name == "scaling") {
        value = scalingName(settings.scaling);
    } else if (name == "aspect") {
        value = aspectName(settings.aspect);
    } else if (name == "fullscreen") {
        value = settings.fullscreen ? "yes" : "no";
    } else if (name == "maximised") {
        value = settings.maximised ? "yes" : "no";
    } else if (name == "size" && settings.size) {
        value = std::to_string(settings.size->width) + "x" + std::to_string(settings.size->height);
    } else if (name == "guides") {
        value = guideModeName(settings.guides);
    } else if (name == "position" && settings.position) {
        value = std::to_string(settings.position->x) + "," + std::to_string(settings.position->y);
    } else {
        // Reached for a size or position that is not set, and for a name not known: the empty text
        // tells the caller there is nothing to write.
        return {};
    }
    return std::string(name) + " = " + value;
}

}  // namespace

SettingsFile SettingsFile::parse(std::string_view text, std::vector<std::string>& warnings) {
    SettingsFile file;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // On a last line without a line end, end is npos and substr takes all that is left.
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        // The line is kept whether or not it is understood, since withRemembered writes the file
        // back from these.
        Line line{std::string(raw), {}, {}};
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        std::string_view content = trimmed(raw);
        if (!content.empty() && content.front() != '#' && content.front() != ';') {
            // A comment may follow a value; values never hold a #. (Here the line does not
            // start with it, so something comes before it.)
            if (size_t hash = raw.find('#'); hash != std::string_view::npos) {
                // The blanks before the # go with the comment, so it keeps its distance when the
                // value is replaced. In "size = 960x720  # big" the # is at 16 and the value ends
                // at 13, so the comment is "  # big". hash is at least 1 here, so hash - 1 does
                // not wrap.
                size_t valueEnd = raw.find_last_not_of(" \t", hash - 1);
                line.comment = std::string(raw.substr(valueEnd + 1));
                if (line.comment.back() == '\r')
                    line.comment.pop_back();
                content = trimmed(raw.substr(0, hash));
            }
            // The first = divides the line; a later one belongs to the value.
            size_t equals = content.find('=');
            if (equals == std::string_view::npos) {
                warnings.push_back(std::to_string(number) + ": " + inQuotes(content) +
                                   " is not NAME = VALUE; passed over");
            } else {
                std::string name = lowered(trimmed(content.substr(0, equals)));
                std::string_view value = trimmed(content.substr(equals + 1));
                // A name given twice is taken twice, so the last value understood holds.
                if (auto problem = take(name, value, file.settings_)) {
                    warnings.push_back(std::to_string(number) + ": " + *problem + "; passed over");
                }
                // Known even when its value is not: a remembered value mends the line.
                if (std::find(kNames.begin(), kNames.end(), name) != kNames.end())
                    line.name = name;
            }
        }
        file.lines_.push_back(std::move(line));
    }
    return file;
}

std::string SettingsFile::withRemembered(const WindowSettings& remembered) const {
    // Starts from the file's own values, so scaling and aspect stay the file's even when
    // remembered carries others, such as those the environment gave for one run.
    WindowSettings merged = settings_;
    merged.fullscreen = remembered.fullscreen;
    merged.maximised = remembered.maximised;
    merged.size = remembered.size;
    merged.position = remembered.position;
    merged.guides = remembered.guides;
    std::vector<std::string> present;
    std::string out;
    if (lines_.empty())
        out = kHeader;
    for (const Line& line : lines_) {
        bool remembers = isRemembered(line.name);
        std::string replacement = remembers ? lineFor(line.name, merged) : std::string();
        // With no size or position to remember, the replacement is empty and the old line stays.
        // Otherwise "size = big  # mine" becomes "size = 960x720  # mine". Of lines with the same
        // name, each gets the new value.
        out += remembers && !replacement.empty() ? replacement + line.comment : line.text;
        out += '\n';
        if (!line.name.empty())
            present.push_back(line.name);
    }
    for (std::string_view name : kNames) {
        if (std::find(present.begin(), present.end(), name) != present.end())
            continue;
        // Guides on is what a file without the line means: the line comes once they are off.
        if (name == "guides" && merged.guides == WindowSettings{}.guides)
            continue;
        std::string line = lineFor(name, merged);
        // No line is added for a size or position that is not set.
        if (!line.empty())
            out += line + '\n';
    }
    return out;
}

Overrides applyEnvironment(WindowSettings& settings, std::vector<std::string>& warnings) {
    Overrides given;
    struct Variable {
        const char* name;
        const char* setting;
        bool Overrides::*flag;
    };
    // The middle column must be a name take knows. Maximised, size and position have no variable.
    const Variable variables[] = {
        {"QX_SCALING", "scaling", &Overrides::scaling},
        {"QX_ASPECT", "aspect", &Overrides::aspect},
        {"QX_FULLSCREEN", "fullscreen", &Overrides::fullscreen},
        {"QX_GUIDES", "guides", &Overrides::guides},
    };
    for (const Variable& variable : variables) {
        const char* value = std::getenv(variable.name);
        // A variable set to nothing counts as not set: no warning, and no override noted.
        if (value == nullptr || *value == '\0')
            continue;
        if (auto problem = take(variable.setting, value, settings)) {
            warnings.push_back(std::string(variable.name) + ": " + *problem + "; left out");
        } else {
            // Noted only when the value was taken, so the caller can tell a value given for this
            // run from the file's.
            given.*variable.flag = true;
        }
    }
    return given;
}

std::optional<std::filesystem::path> windowSettingsPath() {
    std::optional<std::filesystem::path> folder = userConfigFolder();
    if (!folder)
        return std::nullopt;
    return *folder / "qxtools" / "window.ini";
}

SettingsFile loadSettingsFile(const std::filesystem::path& path) {
    std::vector<std::string> warnings;
    std::string text;
    const os::FileFailure failure = os::readWholeFile(path, kWindowSettingsLimit, text);
    // A missing file goes on to parse like any other and may be created later. Any other failure
    // returns early with the mark set; saveSettingsFile does not know of it, so the caller must
    // ask leftAlone() before saving.
    if (failure && failure.dosError != kErrorFileNotFound) {
        std::fprintf(stderr, "%s: %s; the window starts with its defaults\n",
                     escapedPath(path).c_str(), failure.reason.c_str());
        SettingsFile file;
        file.leaveAlone();
        return file;
    }
    SettingsFile file = SettingsFile::parse(text, warnings);
    // No blank after the colon: each warning begins with its line number, which gives PATH:LINE:
    // message.
    for (size_t i = 0; i < warnings.size() && i < kWindowSettingsWarnings; ++i)
        std::fprintf(stderr, "%s:%s\n", escapedPath(path).c_str(), warnings[i].c_str());
    // With 13 warnings, 10 are shown and this line counts the other 3.
    if (warnings.size() > kWindowSettingsWarnings) {
        std::fprintf(stderr, "%s: %zu more lines passed over\n", escapedPath(path).c_str(),
                     warnings.size() - kWindowSettingsWarnings);
    }
    return file;
}

bool saveSettingsFile(const std::filesystem::path& path, std::string_view text,
                      std::string& error) {
    std::filesystem::path folder = path.parent_path();
    std::error_code code;
    // The form with an error code does not throw; a folder that is already there is no error.
    std::filesystem::create_directories(folder, code);
    if (code) {
        error = escapedPath(folder) + ": " + code.message();
        return false;
    }
    // A FileFailure tests true when the save failed, so the block is the failing case; error is
    // left untouched on success.
    if (os::FileFailure failure = os::saveFile(path, text)) {
        error = escapedPath(path) + ": " + failure.reason;
        return false;
    }
    return true;
}

}  // namespace qx
