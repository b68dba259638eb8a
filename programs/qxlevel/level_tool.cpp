#include "programs/qxlevel/level_tool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string_view>

#include "dos/escaped_text.h"
#include "dos/game_names.h"
#include "dos/os/file_failure.h"
#include "dos/os/os_edit_lock.h"
#include "dos/os/os_files.h"
#include "dos/os/os_read.h"
#include "dos/os/os_save.h"
#include "editor/level_info.h"
#include "editor/level_reader.h"
#include "editor/level_screen.h"
#include "graphics/pictures.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/screen_render.h"
#include "programs/command_line.h"
#include "programs/qxlevel/contact_sheet.h"
#include "programs/qxlevel/level_names.h"
#include "programs/qxlevel/level_pictures.h"
#include "programs/qxlevel/ordered_work.h"
#include "programs/qxlevel/picture_fit.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "qxlevel";
// The output name that means standard output.
constexpr std::string_view kStandardOutput = "-";
constexpr int kLargestScale = 8;
constexpr int kMostJobs = 256;
// A background picture larger than this is no 320x200 picture.
constexpr uintmax_t kLargestBackground = 1024 * 1024;
// Pictures of a contact sheet rendered ahead of the one being written, at most: their
// memory together, beside that of the row being written.
constexpr size_t kSheetPicturesAheadBytes = 96 * 1024 * 1024;

constexpr std::string_view kUsage =
    "Usage: qxlevel render LEVEL.QX... [-o OUT] [--sheet OUT.png]\n"
    "                      [--background FILE | --no-background] [--scale N | --size N]\n"
    "                      [--exact] [-j N]\n"
    "       qxlevel check LEVEL.QX...\n"
    "       qxlevel info LEVEL.QX...\n";

constexpr std::string_view kHelp =
    "\n"
    "Renders, checks and describes the level files of the BLORVIK-ZAP level editor.\n"
    "\n"
    "Commands:\n"
    "  render  a PNG picture of each level as the editor shows it after its last line,\n"
    "          each player's start position in force marked by an arrow and its\n"
    "          number; what check says goes to standard error\n"
    "  check   every problem of each file as FILE:LINE: message, in file order, and\n"
    "          as FILE:LINE: warning: message what an author hardly means\n"
    "  info    bricks by kind, start positions, bricks hidden under later ones\n"
    "\n"
    "A LEVEL that is no path of a file is found as the editor finds a level name:\n"
    "castle names CASTLE.QX.\n"
    "\n"
    "Options of render:\n"
    "  -o, --output OUT       the picture's file (default NAME.png in the current\n"
    "                         folder), - for standard output; with several levels,\n"
    "                         a folder to put them in\n"
    "      --sheet OUT.png    all levels on one contact sheet, each with its name; more\n"
    "                         levels than a picture viewers open holds go on\n"
    "                         numbered sheets, OUT-1.png, OUT-2.png, ...\n"
    "      --background FILE  the background picture (default: edback.pcx in the\n"
    "                         level's folder, else the built-in one)\n"
    "      --no-background    black instead of the background picture\n"
    "      --scale N          each pixel as N by N pixels (1 to 8; default 1)\n"
    "      --size N           the picture made to fit in N by N pixels, its shape kept\n"
    "                         (1 to 4096), as file managers ask for thumbnails;\n"
    "                         up to 256 the play field alone\n"
    "      --exact            exactly the editor's screen, with no marks added\n"
    "  -j, --jobs N           render N levels at a time (default: one for each\n"
    "                         processor)\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "Pictures replace older files of their name, keeping their owner and permissions;\n"
    "a symbolic link, a read-only file, a folder or a device of that name is refused.\n"
    "\n"
    "Exit status: 0 all well, 1 problems or warnings found (render: a file that is no\n"
    "level), 2 a usage error, unreadable input or an output that could not be written.\n";

struct RenderOptions {
    std::optional<std::string> output;
    std::optional<std::string> sheet;
    std::optional<std::string> background;
    bool noBackground = false;
    int scale = 1;
    std::optional<int> size;
    bool exact = false;
    std::optional<unsigned> jobs;
};

struct LevelCommandLine {
    std::string command;
    std::vector<std::string> levels;
    RenderOptions render;
    bool help = false;
    bool version = false;
};

// A name, a path or a word of the command line as it is shown in a message: escaped, so
// that no name can put its own bytes on the terminal.
std::string shown(std::string_view text) {
    return escapedText(text);
}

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
                return UsageError{"option '" + shown(name) + "' takes no value"};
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
                   name == "--background" || name == "--scale" || name == "--size" ||
                   name == "-j" || name == "--jobs") {
            const std::optional<std::string> taken = takeValue();
            if (!taken) {
                return UsageError{"option '" + name + "' needs a value"};
            }
            if (name == "-j" || name == "--jobs") {
                const std::optional<int> jobs = parseNumber(*taken, kMostJobs);
                if (!jobs) {
                    return UsageError{name + " takes a whole number from 1 to " +
                                      std::to_string(kMostJobs) + ", not '" + shown(*taken) + "'"};
                }
                line.render.jobs = static_cast<unsigned>(*jobs);
            } else if (name == "--size") {
                const std::optional<int> size = parseNumber(*taken, kLargestFitSize);
                if (!size) {
                    return UsageError{"--size takes a whole number from 1 to " +
                                      std::to_string(kLargestFitSize) + ", not '" + shown(*taken) +
                                      "'"};
                }
                line.render.size = *size;
            } else if (name == "--scale") {
                const std::optional<int> scale = parseScale(*taken);
                if (!scale) {
                    return UsageError{"--scale takes a whole number from 1 to 8, not '" +
                                      shown(*taken) + "'"};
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
            return UsageError{"unknown option '" + shown(name) + "'"};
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
    const bool renderOptionsGiven = r.output || r.sheet || r.background || r.noBackground ||
                                    r.scale != 1 || r.size || r.exact || r.jobs;
    if (line.command != "render" && line.command != "check" && line.command != "info") {
        return UsageError{line.command.empty() ? "no command given"
                                               : "unknown command '" + shown(line.command) + "'"};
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
        const std::string name = os::utf8FromPath(entry.path().filename());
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
    void say(const std::string& message) const { say(err_, message); }
    static void say(std::ostream& to, const std::string& message) {
        to << kProgram << ": " << message << "\n";
    }

    // Reads a level, each record to sink as it is read; gives nothing (with the reason
    // told) when its file cannot be read. Memory does not grow with the file.
    // Tells on `to` when given, else on stderr; runs on several threads at once.
    std::unique_ptr<LevelReader> readLevelFile(const std::string& name,
                                               LevelReader::RecordSink sink = {},
                                               std::ostream* to = nullptr) const {
        auto reader = std::make_unique<LevelReader>(std::move(sink));
        const std::optional<std::string> failure =
            readPieces(os::pathFromUtf8(name), [&](std::span<const uint8_t> piece) {
                reader->read(piece);
                return !reader->stopped();
            });
        if (failure) {
            say(to ? *to : err_, shown(name) + ": " + *failure);
            return nullptr;
        }
        reader->finish();
        if (caughtMidRecord(*reader, name)) {
            say(to ? *to : err_,
                shown(name) +
                    ": being written: an editor has it open and its last record was not "
                    "whole when it was read; read it again in a moment");
            return nullptr;
        }
        return reader;
    }

    // An editor writes each record in one write and cuts back whole records, but a reader
    // may meet a write or a cut half done. Problems only in the last record's lines, while
    // an editor holds the file, are that moment, not a broken file.
    static bool caughtMidRecord(const LevelReader& reader, const std::string& name) {
        constexpr int64_t kLongestRecordLines = 3;
        const std::vector<LevelProblem>& problems = reader.problems();
        if (problems.empty() || reader.stopped())
            return false;
        const int64_t lastRecordLine = reader.lineCount() - kLongestRecordLines + 1;
        const bool atTheEnd = std::all_of(
            problems.begin(), problems.end(),
            [&](const LevelProblem& problem) { return problem.line >= lastRecordLine; });
        return atTheEnd && os::isBeingEdited(os::pathFromUtf8(name));
    }

    // FILE:LINE: message, as compilers tell; what the editor allows but an author hardly
    // means is told as a warning.
    static void list(std::ostream& to, const std::string& name,
                     const std::vector<LevelProblem>& problems) {
        for (const LevelProblem& problem : problems) {
            to << shown(name) << ":" << problem.line << ": "
               << (problem.kind == LevelProblem::Kind::Warning ? "warning: " : "")
               << problem.message << "\n";
        }
    }

    // Lists the problems; gives the exit code they call for.
    static int listed(std::ostream& to, const std::string& name,
                      const std::vector<LevelProblem>& problems) {
        list(to, name, problems);
        return problems.empty() ? kLevelToolOk : kLevelToolProblems;
    }

    int check() {
        int code = kLevelToolOk;
        for (const std::string& name : line_.levels) {
            const std::unique_ptr<LevelReader> reader = readLevelFile(name);
            worsen(code, reader ? listed(out_, name, reader->check()) : kLevelToolTrouble);
            if (reader)
                worsen(code, toldOfItsName(out_, name));
        }
        return code;
    }

    // A level file the game cannot take by its name (dos/game_names.h), as the editor and
    // its chooser refuse it. Any file may be checked, so another extension is no problem.
    static int toldOfItsName(std::ostream& to, const std::string& name) {
        const GameNameFault fault =
            gameNameFault(os::utf8FromPath(os::pathFromUtf8(name).filename()));
        if (fault == GameNameFault::None || fault == GameNameFault::NotQx)
            return kLevelToolOk;
        to << shown(name)
           << ": the game cannot take this file by its name: " << gameNameReason(fault) << "\n";
        return kLevelToolProblems;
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
            // Warnings are told, but what info describes is no worse for them.
            const std::vector<LevelProblem> problems = reader->check();
            list(err_, name, problems);
            if (std::any_of(problems.begin(), problems.end(), [](const LevelProblem& problem) {
                    return problem.kind != LevelProblem::Kind::Warning;
                })) {
                worsen(code, kLevelToolProblems);
            }
        }
        return code;
    }

    void describe(const std::string& name, int64_t lineCount, const LevelInfo& info) {
        out_ << shown(name) << ": " << lineCount << (lineCount == 1 ? " line" : " lines") << "\n";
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
        for (size_t i = 0; i < info.startPositions.size(); ++i) {
            const LevelRecord& start = info.startPositions[i];
            out_ << "    player " << int{start.player} << " at (" << start.x << ", " << start.y
                 << ") facing " << static_cast<char>(start.direction) << ", line " << start.line;
            if (const int64_t replacedBy = info.startPositionReplacedBy[i]; replacedBy != 0) {
                out_ << ", replaced by line " << replacedBy;
            }
            out_ << "\n";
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

    // The background picture of a folder's levels, found and read once for all of them.
    struct Background {
        fs::path used;                       // empty: the built-in one
        std::vector<uint8_t> bytes;          // the whole PCX file
        std::optional<std::string> problem;  // why it cannot be read
    };

    // The background picture for a level's folder: the one named on the command line, the
    // folder's edback.pcx, or the built-in one. Looked for and read once for each folder
    // (levels by the thousand in one folder would each search it); many threads may ask.
    std::shared_ptr<const Background> backgroundFor(const fs::path& level) const {
        const fs::path folder = line_.render.background       ? fs::path()
                                : level.parent_path().empty() ? fs::path(".")
                                                              : level.parent_path();
        std::lock_guard lock(backgroundsMutex_);
        std::shared_ptr<const Background>& known = backgrounds_[folder];
        if (known) {
            return known;
        }
        auto background = std::make_shared<Background>();
        std::optional<fs::path> path;
        if (line_.render.background) {
            path = os::pathFromUtf8(*line_.render.background);
        } else {
            path = backgroundIn(folder);
        }
        if (!path) {
            const std::span<const uint8_t> builtIn = builtInBackground();
            background->bytes.assign(builtIn.begin(), builtIn.end());
        } else {
            background->used = *path;
            std::string error;
            std::optional<std::vector<uint8_t>> bytes =
                readBounded(*path, kLargestBackground, error);
            if (bytes) {
                background->bytes = std::move(*bytes);
            } else {
                background->problem = escapedPath(*path) + ": " + error;
            }
        }
        known = std::move(background);
        return known;
    }

    // The picture of one level, or nothing with the reason told on `to` and the exit code
    // worsened. Runs on several threads at once: it touches nothing but its arguments.
    // With onlyCheck, finds whether the level can be drawn, and says what stops it, as
    // drawing it would, but gives an empty picture: the bricks are never drawn.
    std::optional<RgbImage> picture(const std::string& name, std::ostream& to, int& code,
                                    bool onlyCheck = false) const {
        // Read once to check it, and again to draw it, record by record.
        const std::unique_ptr<LevelReader> checked = readLevelFile(name, {}, &to);
        if (!checked) {
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        // Whatever the game reads is drawn; only a file that is no level at all is not.
        if (isNoLevel(checked->problems())) {
            list(to, name, checked->problems());
            say(to, shown(name) + ": not rendered: it is no level file");
            worsen(code, kLevelToolProblems);
            return std::nullopt;
        }
        const std::shared_ptr<const Background> background = backgroundFor(os::pathFromUtf8(name));
        if (background->problem) {
            say(to, *background->problem);
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        const fs::path& used = background->used;
        LevelScreen screen(LevelBackground{background->bytes, !line_.render.noBackground});
        if (!screen.shown()) {
            say(to, escapedPath(used) + ": not a 256-colour PCX picture the editor can show");
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        if (onlyCheck) {
            return RgbImage{};
        }
        if (screen.passedOver()) {
            say(to, escapedPath(used) +
                        ": the editor passes over this picture (it is no 256-colour PCX picture "
                        "of version 5 with a palette) and shows the level on black, as drawn here");
        }
        StartMarks marks;
        const std::unique_ptr<LevelReader> drawn = readLevelFile(
            name,
            [&](const LevelRecord& record) {
                screen.replay(record);
                marks.add(record);
            },
            &to);
        if (!drawn) {
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        if (drawn->lineCount() != checked->lineCount() ||
            drawn->problems().size() != checked->problems().size()) {
            say(to, shown(name) + ": not rendered: it changed while it was read");
            worsen(code, kLevelToolTrouble);
            return std::nullopt;
        }
        // What check says of the level is told beside the picture, which is drawn as the game
        // reads the level: the picture is written, so the exit code stays 0.
        list(to, name, drawn->check());
        RgbImage image;
        renderScreen(screen.adapter(), BlinkPhase{}, image);
        if (line_.render.size && *line_.render.size <= kLargestPlayFieldPicture) {
            const std::vector<LevelRecord> starts =
                line_.render.exact ? std::vector<LevelRecord>{} : marks.inOrder();
            return fittedPlayField(image, starts, *line_.render.size);
        }
        if (!line_.render.exact) {
            markStartPositions(image, marks.inOrder());
        }
        if (line_.render.size) {
            return fitted(image, *line_.render.size);
        }
        return scaled(image, line_.render.scale);
    }

    // Saves through the one save path (dos/os/os_save.h), or to standard output for "-".
    bool write(const fs::path& path, const RgbImage& image, std::ostream& to) const {
        if (path == kStandardOutput) {
            std::string png;
            std::string error;
            if (!encodePng(image, png, error)) {
                say(to, "standard output: " + error);
                return false;
            }
            out_.flush();
            if (os::FileFailure failure = os::writeStandardOutput(png)) {
                say(to, "standard output: " + failure.reason);
                return false;
            }
            return true;
        }
        // A thumbnailer's caller gives an empty file it holds open, and reads that file.
        os::SaveRules rules;
        rules.fillEmptyFileInPlace = true;
        std::string error;
        if (!writePng(path, image, error, rules)) {
            say(to, escapedPath(path) + ": " + error);
            return false;
        }
        return true;
    }

    unsigned jobs() const { return line_.render.jobs.value_or(availableProcessors()); }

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
            !fs::is_directory(fs::symlink_status(os::pathFromUtf8(*r.output), code))) {
            return std::vector<fs::path>{os::pathFromUtf8(*r.output)};
        }
        if (r.output) {
            folder = os::pathFromUtf8(*r.output);
            if (fs::exists(fs::symlink_status(*folder, code)) &&
                !fs::is_directory(fs::symlink_status(*folder, code))) {
                say("-o " + escapedPath(*folder) + ": with several levels, -o names a folder");
                return std::nullopt;
            }
            fs::create_directories(*folder, code);
            if (code) {
                say(escapedPath(*folder) + ": " + code.message());
                return std::nullopt;
            }
        }
        std::vector<fs::path> paths;
        std::set<fs::path> taken;
        for (const std::string& level : line_.levels) {
            fs::path name = os::pathFromUtf8(level).filename();
            name.replace_extension(".png");
            const fs::path path = folder ? *folder / name : name;
            if (!taken.insert(path.lexically_normal()).second) {
                say("two levels would both be drawn into " + escapedPath(path) +
                    "; use --sheet, or render them one by one");
                return std::nullopt;
            }
            paths.push_back(path);
        }
        return paths;
    }

    // What rendering a level left for the calling thread: its messages, in the order they
    // were said, and its exit code.
    struct Rendered {
        std::string messages;
        int code = kLevelToolOk;
        std::optional<RgbImage> image;
    };

    int render() {
        const RenderOptions& r = line_.render;
        if ((r.output == kStandardOutput || r.sheet == kStandardOutput) &&
            os::standardOutputIsTerminal()) {
            say("standard output is a terminal; send the picture to a file or a program");
            return kLevelToolTrouble;
        }
        if (r.sheet) {
            return renderSheets();
        }
        const std::optional<std::vector<fs::path>> paths = outputs();
        if (!paths) {
            return kLevelToolTrouble;
        }
        // Each level is drawn, encoded and written on a thread of its own; its messages
        // are told in the order of the levels.
        const size_t ahead = size_t{16} * jobs();
        std::vector<Rendered> slots(ahead);
        int code = kLevelToolOk;
        runInOrder(
            line_.levels.size(), jobs(), ahead,
            [&](size_t i) {
                Rendered& slot = slots[i % ahead];
                std::ostringstream messages;
                int levelCode = kLevelToolOk;
                const std::optional<RgbImage> image = picture(line_.levels[i], messages, levelCode);
                if (image && !write((*paths)[i], *image, messages)) {
                    worsen(levelCode, kLevelToolTrouble);
                }
                slot.messages = messages.str();
                slot.code = levelCode;
            },
            [&](size_t i) {
                const Rendered& slot = slots[i % ahead];
                err_ << slot.messages;
                worsen(code, slot.code);
            });
        return code;
    }

    // The names of the contact sheets: the one asked for, or OUT-1.png, OUT-2.png, ...
    // numbered with as many digits as the last one needs, so that they sort in order.
    static std::vector<fs::path> sheetNames(const fs::path& asked, size_t sheets) {
        if (sheets == 1) {
            return {asked};
        }
        const size_t digits = std::to_string(sheets).size();
        std::vector<fs::path> names;
        for (size_t sheet = 1; sheet <= sheets; ++sheet) {
            std::string number = std::to_string(sheet);
            number.insert(0, digits - number.size(), '0');
            fs::path name = asked;
            fs::path file = asked.stem();
            file += "-" + number;
            file += asked.extension();
            name.replace_filename(file);
            names.push_back(name);
        }
        return names;
    }

    // The levels that can be drawn are found first (read, checked and their background
    // decoded, but not drawn), so that each sheet's size is known before its first row is
    // written; then they are drawn, a few ahead of the row being written, and streamed into
    // the sheets in order.
    int renderSheets() {
        int code = kLevelToolOk;
        std::vector<size_t> drawable;
        {
            const size_t ahead = size_t{16} * jobs();
            std::vector<Rendered> slots(ahead);
            runInOrder(
                line_.levels.size(), jobs(), ahead,
                [&](size_t i) {
                    Rendered& slot = slots[i % ahead];
                    std::ostringstream messages;
                    slot.code = kLevelToolOk;
                    const bool drawn =
                        picture(line_.levels[i], messages, slot.code, true).has_value();
                    slot.messages = messages.str();
                    slot.image = drawn ? std::optional<RgbImage>(RgbImage{}) : std::nullopt;
                },
                [&](size_t i) {
                    const Rendered& slot = slots[i % ahead];
                    err_ << slot.messages;
                    worsen(code, slot.code);
                    if (slot.image) {
                        drawable.push_back(i);
                    }
                });
        }
        if (drawable.empty()) {
            say("no level to put on the contact sheet");
            worsen(code, kLevelToolTrouble);
            return code;
        }

        const int width = kScreenWidth * line_.render.scale;
        const int height = kScreenHeight * line_.render.scale;
        // As few sheets as hold them, the levels shared out evenly in whole rows.
        const size_t most = picturesPerSheet(width, height);
        const size_t sheets = (drawable.size() + most - 1) / most;
        const size_t perSheet = ((drawable.size() + sheets - 1) / sheets + 3) / 4 * 4;
        if (sheets > 1 && *line_.render.sheet == kStandardOutput) {
            say(std::to_string(drawable.size()) + " levels make a picture larger than viewers " +
                "open (" + std::to_string(kLargestSheetSide) + " pixels a side), and standard " +
                "output takes one picture: name a file, which they go on as numbered sheets");
            worsen(code, kLevelToolTrouble);
            return code;
        }
        const std::vector<fs::path> names =
            sheetNames(os::pathFromUtf8(*line_.render.sheet), sheets);
        if (sheets > 1) {
            say(std::to_string(drawable.size()) + " levels make a picture larger than viewers " +
                "open (" + std::to_string(kLargestSheetSide) + " pixels a side): they go on " +
                std::to_string(sheets) + " sheets of up to " + std::to_string(perSheet) + ", " +
                escapedPath(names.front()) + " to " + escapedPath(names.back()));
        }

        // The sheets are encoded side by side, each on its own share of the processors:
        // one zlib stream makes one sheet, and makes it on one processor.
        const unsigned sheetsAtOnce = static_cast<unsigned>(std::min<size_t>(sheets, jobs()));
        const unsigned jobsASheet = std::max(1u, jobs() / sheetsAtOnce);
        std::vector<Rendered> written(sheetsAtOnce);
        runInOrder(
            sheets, sheetsAtOnce, sheetsAtOnce,
            [&](size_t sheet) {
                Rendered& result = written[sheet % sheetsAtOnce];
                std::ostringstream messages;
                const size_t first = sheet * perSheet;
                const std::span<const size_t> levels(drawable.data() + first,
                                                     std::min(perSheet, drawable.size() - first));
                result.code = writeSheet(names[sheet], levels, jobsASheet, messages);
                result.messages = messages.str();
            },
            [&](size_t sheet) {
                const Rendered& result = written[sheet % sheetsAtOnce];
                err_ << result.messages;
                worsen(code, result.code);
            });
        return code;
    }

    // Draws the levels (indexes into the command line's) and streams them into one contact
    // sheet at path, with `threads` drawing them; tells its messages on `to` in the
    // levels' order, and gives the exit code.
    int writeSheet(const fs::path& path, std::span<const size_t> levels, unsigned threads,
                   std::ostream& to) const {
        const int width = kScreenWidth * line_.render.scale;
        const int height = kScreenHeight * line_.render.scale;
        const size_t pictureBytes = static_cast<size_t>(width) * height * 3;
        const size_t ahead = std::clamp<size_t>(
            kSheetPicturesAheadBytes / pictureBytes / std::max(1u, jobs() / threads), 1,
            size_t{4} * threads);
        int code = kLevelToolOk;
        std::string error;
        ContactSheetWriter writer;
        const bool toStandardOutput = path == kStandardOutput;
        bool writing = writer.open(toStandardOutput ? std::nullopt : std::optional<fs::path>(path),
                                   levels.size(), width, height, error);
        const auto fail = [&] {
            say(to, (toStandardOutput ? std::string("standard output") : escapedPath(path)) + ": " +
                        error);
            worsen(code, kLevelToolTrouble);
            writing = false;
        };
        if (!writing) {
            fail();
            return code;
        }
        std::vector<Rendered> slots(ahead);
        runInOrder(
            levels.size(), threads, ahead,
            [&](size_t i) {
                Rendered& slot = slots[i % ahead];
                std::ostringstream messages;
                slot.code = kLevelToolOk;
                slot.image = picture(line_.levels[levels[i]], messages, slot.code);
                slot.messages = messages.str();
            },
            [&](size_t i) {
                Rendered& slot = slots[i % ahead];
                to << slot.messages;
                worsen(code, slot.code);
                // A level that changed since it was first read keeps its place, empty.
                NamedPicture named{
                    os::utf8FromPath(os::pathFromUtf8(line_.levels[levels[i]]).filename()),
                    slot.image ? std::move(*slot.image) : RgbImage{}};
                slot.image.reset();
                if (writing && !writer.add(std::move(named), error)) {
                    fail();
                }
            });
        if (writing && !writer.finish(error)) {
            fail();
        }
        return code;
    }

    const LevelCommandLine& line_;
    std::ostream& out_;
    std::ostream& err_;
    mutable std::mutex backgroundsMutex_;
    mutable std::map<fs::path, std::shared_ptr<const Background>> backgrounds_;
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
    for (std::string& level : line.levels) {
        level = levelFileForWord(level);
    }
    return LevelTool(line, out, err).run();
}

}  // namespace qx

namespace qx {

std::string_view levelToolUsage() {
    return kUsage;
}

}  // namespace qx
