#include "programs/qxlevel/level_tool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "dos/file_failure.h"
#include "dos/os_files.h"
#include "dos/os_read.h"
#include "dos/os_save.h"
#include "editor/level_info.h"
#include "editor/level_reader.h"
#include "editor/level_screen.h"
#include "graphics/pictures.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/screen_render.h"
#include "programs/command_line.h"
#include "programs/qxlevel/level_pictures.h"
#include "programs/qxlevel/picture_fit.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "qxlevel";
// The output name that means standard output.
constexpr std::string_view kStandardOutput = "-";
constexpr int kLargestScale = 8;
// A background picture larger than this is no 320x200 picture.
constexpr uintmax_t kLargestBackground = 1024 * 1024;
// The largest picture written, in pixels: a sheet of 64 levels at scale 2 is 16 million.
constexpr int64_t kLargestPicture = int64_t{64} * 1024 * 1024;

constexpr std::string_view kUsage =
    "Usage: qxlevel render LEVEL.QX... [-o OUT] [--sheet OUT.png]\n"
    "                      [--background FILE | --no-background] [--scale N | --size N]\n"
    "                      [--exact]\n"
    "       qxlevel check LEVEL.QX...\n"
    "       qxlevel info LEVEL.QX...\n";

constexpr std::string_view kHelp =
    "\n"
    "Renders, checks and describes the level files of the BLORVIK-ZAP level editor.\n"
    "\n"
    "Commands:\n"
    "  render  a PNG picture of each level as the editor shows it after its last line,\n"
    "          every start position marked by an arrow and its player's number\n"
    "  check   every problem of each file as FILE:LINE: message, in file order\n"
    "  info    bricks by kind, start positions, bricks hidden under later ones\n"
    "\n"
    "Options of render:\n"
    "  -o, --output OUT       the picture's file (default NAME.png in the current\n"
    "                         folder), - for standard output; with several levels,\n"
    "                         a folder to put them in\n"
    "      --sheet OUT.png    all levels on one contact sheet, each with its name\n"
    "      --background FILE  the background picture (default: edback.pcx in the\n"
    "                         level's folder, else the built-in one)\n"
    "      --no-background    black instead of the background picture\n"
    "      --scale N          each pixel as N by N pixels (1 to 8; default 1)\n"
    "      --size N           the picture made to fit in N by N pixels, its shape kept\n"
    "                         (1 to 4096), as file managers ask for thumbnails\n"
    "      --exact            exactly the editor's screen, with no marks added\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "Pictures replace older files of their name, keeping their owner and permissions;\n"
    "a symbolic link, a read-only file, a folder or a device of that name is refused.\n"
    "\n"
    "Exit status: 0 all well, 1 problems found, 2 a usage error, unreadable input or\n"
    "an output that could not be written.\n";

struct RenderOptions {
    std::optional<std::string> output;
    std::optional<std::string> sheet;
    std::optional<std::string> background;
    bool noBackground = false;
    int scale = 1;
    std::optional<int> size;
    bool exact = false;
};

struct LevelCommandLine {
    std::string command;
    std::vector<std::string> levels;
    RenderOptions render;
    bool help = false;
    bool version = false;
};

// A usage error: its message, printed after "qxlevel: ".
struct UsageError {
    std::string message;
};

// A whole number from 1 to largest, in plain digits.
std::optional<int> parseNumber(std::string_view text, int largest) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int value = std::stoi(std::string(text));
    if (value < 1 || value > largest) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseScale(std::string_view text) {
    return parseNumber(text, kLargestScale);
}

// getopt_long's rules: options and operands in any order, "--" ends the options, a long
// option's value after "=" or as the next word, -oVALUE or -o VALUE.
std::optional<UsageError> parse(const std::vector<std::string>& args, LevelCommandLine& line) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
            if (line.command.empty() && !optionsEnded) {
                line.command = word;
            } else {
                line.levels.push_back(word);
            }
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word;
        std::optional<std::string> value;
        if (word.starts_with("--")) {
            if (const size_t equals = word.find('='); equals != std::string::npos) {
                name = word.substr(0, equals);
                value = word.substr(equals + 1);
            }
        } else if (word.size() > 2) {
            name = word.substr(0, 2);
            value = word.substr(2);
        }
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value) {
                return value;
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        const auto flag = [&](bool& target) -> std::optional<UsageError> {
            if (value) {
                return UsageError{"option '" + name + "' takes no value"};
            }
            target = true;
            return std::nullopt;
        };
        std::optional<UsageError> error;
        if (name == "-h" || name == "--help") {
            error = flag(line.help);
        } else if (name == "--version") {
            error = flag(line.version);
        } else if (name == "--no-background") {
            error = flag(line.render.noBackground);
        } else if (name == "--exact") {
            error = flag(line.render.exact);
        } else if (name == "-o" || name == "--output" || name == "--sheet" ||
                   name == "--background" || name == "--scale" || name == "--size") {
            const std::optional<std::string> taken = takeValue();
            if (!taken) {
                return UsageError{"option '" + name + "' needs a value"};
            }
            if (name == "--size") {
                const std::optional<int> size = parseNumber(*taken, kLargestFitSize);
                if (!size) {
                    return UsageError{"--size takes a whole number from 1 to " +
                                      std::to_string(kLargestFitSize) + ", not '" + *taken + "'"};
                }
                line.render.size = *size;
            } else if (name == "--scale") {
                const std::optional<int> scale = parseScale(*taken);
                if (!scale) {
                    return UsageError{"--scale takes a whole number from 1 to 8, not '" + *taken +
                                      "'"};
                }
                line.render.scale = *scale;
            } else if (name == "--sheet") {
                line.render.sheet = *taken;
            } else if (name == "--background") {
                line.render.background = *taken;
            } else {
                line.render.output = *taken;
            }
        } else {
            return UsageError{"unknown option '" + name + "'"};
        }
        if (error) {
            return error;
        }
    }
    return std::nullopt;
}

// What the render options allow, checked before any file is read.
std::optional<UsageError> checkUsage(const LevelCommandLine& line) {
    const RenderOptions& r = line.render;
    const bool renderOptionsGiven =
        r.output || r.sheet || r.background || r.noBackground || r.scale != 1 || r.size || r.exact;
    if (line.command != "render" && line.command != "check" && line.command != "info") {
        return UsageError{line.command.empty() ? "no command given"
                                               : "unknown command '" + line.command + "'"};
    }
    if (line.command != "render" && renderOptionsGiven) {
        return UsageError{"the options of render do not go with " + line.command};
    }
    if (line.levels.empty()) {
        return UsageError{"no level file given"};
    }
    if (r.background && r.noBackground) {
        return UsageError{"--background and --no-background do not go together"};
    }
    if (r.output && r.sheet) {
        return UsageError{"-o and --sheet do not go together"};
    }
    if (r.size && (r.scale != 1 || r.sheet)) {
        return UsageError{r.sheet ? "--size and --sheet do not go together"
                                  : "--size and --scale do not go together"};
    }
    return std::nullopt;
}

// Reads a file piece by piece through the one read path, never waiting on it: what is not
// an ordinary file (a folder, a FIFO, a device) is refused before a byte is read. take gets
// each piece and gives false to read no further. Gives the reason the file could not be
// read, if any.
std::optional<std::string> readPieces(const fs::path& path,
                                      const std::function<bool(std::span<const uint8_t>)>& take) {
    os::File file;
    if (os::FileFailure failure = os::openRegularFile(path, file)) {
        return failure.reason;
    }
    std::vector<uint8_t> piece(64 * 1024);
    for (;;) {
        size_t got = 0;
        if (os::read(file, piece.data(), piece.size(), got) != 0) {
            return std::string("cannot be read");
        }
        if (got == 0 || !take(std::span<const uint8_t>(piece.data(), got))) {
            return std::nullopt;
        }
    }
}

// Reads at most limit + 1 bytes of a file through the one read path, so that a longer
// file shows as too long; a FIFO, device or folder is refused at once.
std::optional<std::vector<uint8_t>> readBounded(const fs::path& path, uintmax_t limit,
                                                std::string& error) {
    std::string text;
    bool cut = false;
    if (os::FileFailure failure =
            os::readFileStart(path, static_cast<size_t>(limit) + 1, text, cut)) {
        error = failure.reason;
        return std::nullopt;
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The exit code of several results: the worst of them.
void worsen(int& code, int result) {
    code = std::max(code, result);
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The edback.pcx of a folder, found as DOS finds it: in any case, an exact spelling first.
std::optional<fs::path> backgroundIn(const fs::path& folder) {
    std::error_code code;
    std::optional<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
        const std::string name = entry.path().filename().string();
        if (name == "edback.pcx") {
            return entry.path();
        }
        if (!found && lower(name) == "edback.pcx") {
            found = entry.path();
        }
    }
    return found;
}

class LevelTool {
  public:
    LevelTool(const LevelCommandLine& line, std::ostream& out, std::ostream& err)
        : line_(line), out_(out), err_(err) {}

    int run() {
        if (line_.command == "check") {
            return check();
        }
        if (line_.command == "info") {
            return info();
        }
        return render();
    }

  private:
    void say(const std::string& message) { err_ << kProgram << ": " << message << "\n"; }

    // Reads a level, each record to sink as it is read; gives nothing (with the reason
    // told) when its file cannot be read. Memory does not grow with the file.
    std::unique_ptr<LevelReader> readLevelFile(const std::string& name,
                                               LevelReader::RecordSink sink = {}) {
        auto reader = std::make_unique<LevelReader>(std::move(sink));
        const std::optional<std::string> failure =
            readPieces(name, [&](std::span<const uint8_t> piece) {
                reader->read(piece);
                return !reader->stopped();
            });
        if (failure) {
            say(name + ": " + *failure);
            return nullptr;
        }
        reader->finish();
        return reader;
    }

    void list(std::ostream& to, const std::string& name,
              const std::vector<LevelProblem>& problems) {
        for (const LevelProblem& problem : problems) {
            to << name << ":" << problem.line << ": " << problem.message << "\n";
        }
    }

    // Lists the problems; gives the exit code they call for.
    int listed(std::ostream& to, const std::string& name,
               const std::vector<LevelProblem>& problems) {
        list(to, name, problems);
        return problems.empty() ? kLevelToolOk : kLevelToolProblems;
    }

    int check() {
        int code = kLevelToolOk;
        for (const std::string& name : line_.levels) {
            const std::unique_ptr<LevelReader> reader = readLevelFile(name);
            worsen(code, reader ? listed(out_, name, reader->check()) : kLevelToolTrouble);
        }
        return code;
    }

    int info() {
        int code = kLevelToolOk;
        for (const std::string& name : line_.levels) {
            LevelInfoCounter counter;
            const std::unique_ptr<LevelReader> reader =
                readLevelFile(name, [&](const LevelRecord& record) { counter.add(record); });
            if (!reader) {
                worsen(code, kLevelToolTrouble);
                continue;
            }
            // A file read only in part (no level at all, or too many problems) is not
            // described: its counts would tell of the part read as if it were the whole.
            if (!reader->stopped()) {
                describe(name, reader->lineCount(), counter.result());
            }
            worsen(code, listed(err_, name, reader->check()));
        }
        return code;
    }

    void describe(const std::string& name, int64_t lineCount, const LevelInfo& info) {
        out_ << name << ": " << lineCount << (lineCount == 1 ? " line" : " lines") << "\n";
        out_ << "  bricks: " << info.bricks << ", " << info.hiddenBricks
             << " hidden under later ones\n";
        for (size_t code = 0; code < info.bricksByCode.size(); ++code) {
            if (info.bricksByCode[code] == 0) {
                continue;
            }
            std::string kind =
                code == 0 ? "black" : std::string(1, "ABC"[code / 10]) + std::to_string(code % 10);
            std::string codeText = "#" + std::to_string(code);
            codeText.resize(5, ' ');
            kind.resize(7, ' ');
            out_ << "    " << codeText << kind << info.bricksByCode[code] << "\n";
        }
        out_ << "  start positions: " << info.startPositionCount << "\n";
        for (const LevelRecord& start : info.startPositions) {
            out_ << "    player " << int{start.player} << " at (" << start.x << ", " << start.y
                 << ") facing " << static_cast<char>(start.direction) << ", line " << start.line
                 << "\n";
        }
        notListed(info.startPositionCount, info.startPositions.size());
        if (info.unfinishedStartPositionCount != 0) {
            out_ << "  unfinished start positions: " << info.unfinishedStartPositionCount << "\n";
            for (const LevelRecord& start : info.unfinishedStartPositions) {
                out_ << "    player " << int{start.player} << ", line " << start.line << "\n";
            }
            notListed(info.unfinishedStartPositionCount, info.unfinishedStartPositions.size());
        }
    }

    void notListed(int64_t count, size_t listed) {
        if (count > static_cast<int64_t>(listed)) {
            out_ << "    (" << count - static_cast<int64_t>(listed) << " more not listed)\n";
        }
    }

    // The background picture for a level's folder: the one named on the command line, the
    // folder's edback.pcx, or the built-in one. Gives nothing (with the reason told) when
    // the file cannot be read.
    std::optional<std::vector<uint8_t>> backgroundFor(const fs::path& level, fs::path& used) {
        std::optional<fs::path> path;
        if (line_.render.background) {
            path = fs::path(*line_.render.background);
        } else {
            path = backgroundIn(level.parent_path().empty() ? fs::path(".") : level.parent_path());
        }
        if (!path) {
            used.clear();
            const std::span<const uint8_t> builtIn = builtInBackground();
            return std::vector<uint8_t>(builtIn.begin(), builtIn.end());
        }
        used = *path;
        std::string error;
        std::optional<std::vector<uint8_t>> bytes = readBounded(*path, kLargestBackground, error);
        if (!bytes) {
            say(path->string() + ": " + error);
        }
        return bytes;
    }

    // The picture of one level, or nothing with the reason told and the exit code worsened.
    std::optional<RgbImage> picture(const std::string& name, int& code) {
        // Read once to check it, and again to draw it, record by record.
        const std::unique_ptr<LevelReader> checked = readLevelFile(name);
        if (!checked) {
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        if (!checked->problems().empty()) {
            list(err_, name, checked->problems());
            say(name + ": not rendered: the editor could not have written it");
            worsen(code, kLevelToolProblems);
            return std::nullopt;
        }
        fs::path used;
        const std::optional<std::vector<uint8_t>> background = backgroundFor(name, used);
        if (!background) {
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        LevelScreen screen(LevelBackground{*background, !line_.render.noBackground});
        if (!screen.shown()) {
            say(used.string() + ": not a 256-colour PCX picture the editor can show");
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        if (screen.passedOver()) {
            say(used.string() +
                ": the editor passes over this picture (it is no 256-colour PCX picture of "
                "version 5 with a palette) and shows the level on black, as drawn here");
        }
        StartMarks marks;
        const std::unique_ptr<LevelReader> drawn =
            readLevelFile(name, [&](const LevelRecord& record) {
                screen.replay(record);
                marks.add(record);
            });
        if (!drawn) {
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        if (!drawn->problems().empty()) {
            say(name + ": not rendered: it changed while it was read");
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        // What the editor could have left behind is drawn, with what check says of it.
        worsen(code, listed(err_, name, drawn->check()));
        RgbImage image;
        renderScreen(screen.adapter(), BlinkPhase{}, image);
        if (!line_.render.exact) {
            markStartPositions(image, marks.inOrder());
        }
        if (line_.render.size) {
            return fitted(image, *line_.render.size);
        }
        return scaled(image, line_.render.scale);
    }

    // Saves through the one save path (dos/os_save.h), or to standard output for "-".
    bool write(const fs::path& path, const RgbImage& image) {
        if (path == kStandardOutput) {
            std::string png;
            std::string error;
            if (!encodePng(image, png, error)) {
                say("standard output: " + error);
                return false;
            }
            out_.flush();
            if (os::FileFailure failure = os::writeStandardOutput(png)) {
                say("standard output: " + failure.reason);
                return false;
            }
            return true;
        }
        std::string error;
        if (!writePng(path, image, error)) {
            say(path.string() + ": " + error);
            return false;
        }
        return true;
    }

    // Where each level's picture goes, or nothing (with the reason told) on a usage error.
    std::optional<std::vector<fs::path>> outputs() {
        const RenderOptions& r = line_.render;
        std::optional<fs::path> folder;
        std::error_code code;
        if (r.output && *r.output == kStandardOutput) {
            if (line_.levels.size() != 1) {
                say("-o - takes one level; use --sheet - for several");
                return std::nullopt;
            }
            return std::vector<fs::path>{fs::path(kStandardOutput)};
        }
        // A folder is one itself, or a link to one written with a trailing "/": a link
        // named like the picture is refused as every writer refuses links.
        if (r.output && line_.levels.size() == 1 &&
            !fs::is_directory(fs::symlink_status(*r.output, code))) {
            return std::vector<fs::path>{fs::path(*r.output)};
        }
        if (r.output) {
            folder = fs::path(*r.output);
            if (fs::exists(fs::symlink_status(*folder, code)) &&
                !fs::is_directory(fs::symlink_status(*folder, code))) {
                say("-o " + folder->string() + ": with several levels, -o names a folder");
                return std::nullopt;
            }
            fs::create_directories(*folder, code);
            if (code) {
                say(folder->string() + ": " + code.message());
                return std::nullopt;
            }
        }
        std::vector<fs::path> paths;
        std::set<fs::path> taken;
        for (const std::string& level : line_.levels) {
            fs::path name = fs::path(level).filename();
            name.replace_extension(".png");
            const fs::path path = folder ? *folder / name : name;
            if (!taken.insert(path.lexically_normal()).second) {
                say("two levels would both be drawn into " + path.string() +
                    "; use --sheet, or render them one by one");
                return std::nullopt;
            }
            paths.push_back(path);
        }
        return paths;
    }

    int render() {
        const RenderOptions& r = line_.render;
        if ((r.output == kStandardOutput || r.sheet == kStandardOutput) &&
            os::standardOutputIsTerminal()) {
            say("standard output is a terminal; send the picture to a file or a program");
            return kLevelToolTrouble;
        }
        if (r.sheet) {
            const SheetSize size = contactSheetSize(line_.levels.size(), kScreenWidth * r.scale,
                                                    kScreenHeight * r.scale);
            if (int64_t{size.width} * size.height > kLargestPicture) {
                say("a contact sheet of " + std::to_string(line_.levels.size()) +
                    " levels at scale " + std::to_string(r.scale) +
                    " would be too large; use a smaller --scale or fewer levels");
                return kLevelToolTrouble;
            }
            return renderSheet();
        }
        const std::optional<std::vector<fs::path>> paths = outputs();
        if (!paths) {
            return kLevelToolTrouble;
        }
        int code = kLevelToolOk;
        for (size_t i = 0; i < line_.levels.size(); ++i) {
            const std::optional<RgbImage> image = picture(line_.levels[i], code);
            if (image && !write((*paths)[i], *image)) {
                worsen(code, kLevelToolTrouble);
            }
        }
        return code;
    }

    int renderSheet() {
        int code = kLevelToolOk;
        std::vector<NamedPicture> pictures;
        for (const std::string& level : line_.levels) {
            if (std::optional<RgbImage> image = picture(level, code)) {
                pictures.push_back({fs::path(level).filename().string(), std::move(*image)});
            }
        }
        if (pictures.empty()) {
            say("no level to put on the contact sheet");
            worsen(code, kLevelToolTrouble);
            return code;
        }
        if (!write(*line_.render.sheet, contactSheet(pictures))) {
            worsen(code, kLevelToolTrouble);
        }
        return code;
    }

    const LevelCommandLine& line_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace

int runLevelTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    LevelCommandLine line;
    std::optional<UsageError> error = parse(args, line);
    if (!error && line.help) {
        out << kUsage << kHelp;
        return kLevelToolOk;
    }
    if (!error && line.version) {
        out << kProgram << " (qxtools) " << programVersion() << "\n";
        return kLevelToolOk;
    }
    if (!error) {
        error = checkUsage(line);
    }
    if (error) {
        err << kProgram << ": " << error->message << "\n"
            << kUsage << "Try 'qxlevel --help' for more.\n";
        return kLevelToolTrouble;
    }
    return LevelTool(line, out, err).run();
}

}  // namespace qx
