/*
 * Draws the chooser on a text screen of 80 by 25 cells, from what the caller hands over and with
 * nothing kept between calls. drawChooserScreen paints the fixed parts and has to come first.
 * drawChooserPanel then fills the grey panel from a ChooserView and can be called again by itself,
 * since it blanks the rows it writes. drawChooserQuestion paints over both, so the way back from a
 * question is to draw the screen and then the panel again. The text colour, the background and the
 * cursor belong to the machine, and the helpers leave them as they last set them.
 */
#include "chooser/chooser_screen.h"

#include <algorithm>
#include <string_view>

#include "dos/console.h"
#include "dos/dos_names.h"
#include "dos/os/os_files.h"
#include "dos/text_cursor.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "setup/screen_colors.h"
#include "setup/screen_frame.h"

namespace qx {
namespace {

constexpr ScreenColors kColors{};
constexpr uint8_t kMessageColor = kRed;

constexpr uint8_t kBackdropCharacter = 176;
constexpr uint8_t kSelectionMarker = 16;  // a triangle pointing right
constexpr uint8_t kMoreAbove = 30;
constexpr uint8_t kMoreBelow = 31;

// The blue window and, inside it, the light grey panel (screen columns and rows).
constexpr int kWindowLeft = 3;
constexpr int kWindowTop = 3;
constexpr int kWindowRight = 78;
constexpr int kWindowBottom = 23;
// drawPanel puts the shadow outside these bounds, in column 76 and row 22, so the blue window has
// to reach at least that far.
constexpr int kPanelLeft = 5;
constexpr int kPanelTop = 4;
constexpr int kPanelRight = 75;
constexpr int kPanelBottom = 21;

constexpr int kLabelColumn = 7;
constexpr int kPathColumn = 15;
constexpr int kMarkerColumn = 7;
constexpr int kNameColumn = 9;
// Columns 9 to 48: a longer name is cut to this, which keeps columns 49 to 51 blank before the
// info at 52.
constexpr int kNameWidth = 40;
constexpr int kInfoColumn = 52;
constexpr int kStartColumn = 62;
constexpr int kScrollColumn = 73;
constexpr int kFolderRow = 5;
constexpr int kHeadingRow = 7;
// The 10 rows of kChooserListRows are rows 8 to 17 and leave 18 blank; with 12 of them the list
// would run into the name field on row 19.
constexpr int kFirstListRow = 8;
constexpr int kFieldRow = 19;
constexpr int kMessageRow = 20;
constexpr int kFieldColumn = 18;
// The most characters a DOS file name has before its extension, which is drawn behind the field.
constexpr int kFieldWidth = 8;

// The first problem of a damaged level, short, for the message line: "LINE 2: ...".
std::string damageNote(const ChooserEntry& entry) {
    if (!entry.read || !entry.readable || entry.problemLine == 0)
        return {};
    // In capitals as the rest of the screen, but for what it quotes of the line.
    const std::string problem = utf8ToCp437(entry.problem);
    // find gives npos when nothing is quoted; min turns that into the text's length, so the whole
    // text goes into capitals and the second substr is empty rather than out of range.
    const size_t quote = std::min(problem.find('"'), problem.size());
    return "LINE " + std::to_string(entry.problemLine) + ": " +
           upperAsciiText(problem.substr(0, quote)) + problem.substr(quote);
}

// text must not be longer than width, as the unsigned subtraction would wrap. The 44 characters of
// kLevelTitle in 80 columns get 18 blanks on each side; an odd blank goes to the right.
std::string centred(std::string_view text, size_t width) {
    std::string line((width - text.size()) / 2, ' ');
    line += text;
    line.resize(width, ' ');
    return line;
}

constexpr std::string_view kLevelTitle = "BLORVIK-ZAP  LEVEL-EDITOR  -  CHOOSE A LEVEL";
constexpr std::string_view kSetupTitle = "BLORVIK-ZAP  SETUP-SCREEN  -  CHOOSE THE GAME FOLDER";
constexpr std::string_view kLevelHelp =
    " \x18\x19 PGUP PGDN HOME END  ENTER OPEN  A-Z 0-9 NEW LEVEL  BKSP ERASE  ESC LEAVE";
constexpr std::string_view kSetupHelp =
    " \x18\x19 PGUP PGDN HOME END  ENTER OPEN THE FOLDER / USE THIS FOLDER  ESC LEAVE";
// Help lines stop short of the last column, so that writing them never scrolls the screen.
static_assert(kLevelHelp.size() <= 79 && kSetupHelp.size() <= 79);

// Code page 437 text cut to width: a long path loses its beginning, a long name its end.
std::string cutText(std::string text, size_t width, bool keepEnd) {
    // width has to be at least 3, for the dots. A text of 50 characters cut to 40 keeps 37 of
    // them: the last ones with keepEnd, else the first ones.
    if (text.size() <= width)
        return text;
    return keepEnd ? "..." + text.substr(text.size() - (width - 3))
                   : text.substr(0, width - 3) + "...";
}

// A text of the file system (UTF-8) in code page 437 for the screen, cut to width.
std::string screenText(const std::filesystem::path& path, size_t width, bool keepEnd) {
    // Converted before it is cut: code page 437 has one byte for a character, so the length counts
    // screen columns, while a cut in UTF-8 could split a character.
    return cutText(utf8ToCp437(os::utf8FromPath(path)), width, keepEnd);
}

// Sets only the text colour: the background is whatever was set last, in the list rows the one
// clearPanelRow leaves behind.
void writeAt(Machine& machine, int column, int row, std::string_view text, uint8_t color) {
    gotoXY(machine, column, row);
    setTextColor(machine, color);
    writeText(machine, text);
}

void clearPanelRow(Machine& machine, int row) {
    setTextBackground(machine, kColors.panelColor);
    gotoXY(machine, kPanelLeft, row);
    writeText(machine, std::string(kPanelRight - kPanelLeft + 1, ' '));
}

// The columns after the name: what a level holds, or what a folder is.
std::string entryInfo(const ChooserEntry& entry, ChooserKind kind) {
    switch (entry.kind) {
        case ChooserEntry::Kind::UseThisFolder:
            return entry.holdsSetupFile ? "SETUP.QX1" : "NO SETUP.QX1 YET";
        case ChooserEntry::Kind::Up:
            return "<UP>";
        case ChooserEntry::Kind::Drive:
            return "<DRIVE>";
        case ChooserEntry::Kind::Folder:
            return kind == ChooserKind::SetupFolders && entry.holdsSetupFile ? "SETUP.QX1"
                                                                             : "<FOLDER>";
        case ChooserEntry::Kind::AbandonedLevels:
            return "<KEPT BY ESC>";
        case ChooserEntry::Kind::Abandoned:
            return entry.when;
        case ChooserEntry::Kind::Level:
            break;
    }
    // The name comes before what the file holds, since such a level is not opened whatever is in
    // it. selectedEntryNote keeps the same order, so that the message line explains the mark shown
    // here.
    if (entry.nameFault != GameNameFault::None)
        return std::string(gameNameMark(entry.nameFault));
    if (!entry.read)
        return {};  // filled in once its file is read
    if (!entry.readable)
        return "CANNOT BE READ";
    if (entry.problemLine != 0)
        return "DAMAGED AT LINE " + std::to_string(entry.problemLine);
    std::string bricks = std::to_string(entry.bricks);
    // Sets the count to the right in 6 columns: 120 gets 3 blanks before it. The max keeps the
    // unsigned subtraction from wrapping when the count has more than 6 digits.
    std::string info(std::max<size_t>(6, bricks.size()) - bricks.size(), ' ');
    info += bricks;
    // Pads to 10 columns, so that the starts stand under their heading at column 62. The highest
    // count, 2147483647, has just 10 digits and is not cut.
    info.resize(kStartColumn - kInfoColumn, ' ');
    if (entry.player1Start)
        info += "1 ";
    if (entry.player2Start)
        info += "2";
    if (!entry.player1Start && !entry.player2Start)
        info += "-";
    return info;
}

std::string entryName(const ChooserEntry& entry) {
    switch (entry.kind) {
        case ChooserEntry::Kind::UseThisFolder:
            return "USE THIS FOLDER";
        case ChooserEntry::Kind::Up:
            return "..";
        case ChooserEntry::Kind::Drive:
        case ChooserEntry::Kind::Folder:
            return screenText(entry.name, kNameWidth, false);
        case ChooserEntry::Kind::Level:
            // dosName is in code page 437 already, so it is cut without the conversion screenText
            // makes.
            return cutText(entry.dosName, kNameWidth, false);
        case ChooserEntry::Kind::Abandoned:
            return cutText(entry.dosName, kNameWidth, false);
        case ChooserEntry::Kind::AbandonedLevels:
            return "ABANDONED LEVELS";
    }
    return {};
}

// What the message line tells of the selected entry when no key had anything to say: why
// the game cannot take a level by its name, or why it is damaged.
std::string selectedEntryNote(const ChooserView& view) {
    if (view.folder->entries.empty() || view.selection >= view.folder->entries.size())
        return {};
    const ChooserEntry& entry = view.folder->entries[view.selection];
    if (entry.kind != ChooserEntry::Kind::Level)
        return {};
    if (entry.nameFault != GameNameFault::None)
        return std::string(gameNameAdvice(entry.nameFault));
    return damageNote(entry);
}

// Does no scrolling itself: the caller has to keep the selection among the 10 entries from
// firstShown on, or no row is marked.
void drawList(Machine& machine, const ChooserView& view) {
    const std::vector<ChooserEntry>& entries = view.folder->entries;
    for (size_t row = 0; row < kChooserListRows; ++row) {
        const int screenRow = kFirstListRow + static_cast<int>(row);
        // Rows past the last entry are blanked too, so that nothing of a longer list drawn before
        // stays on the screen.
        clearPanelRow(machine, screenRow);
        const size_t index = view.firstShown + row;
        if (index >= entries.size())
            continue;
        const bool selected = index == view.selection;
        const uint8_t color = selected ? kColors.highlightColor : kColors.labelColor;
        if (selected) {
            gotoXY(machine, kMarkerColumn, screenRow);
            setTextColor(machine, color);
            writeChar(machine, kSelectionMarker);
        }
        writeAt(machine, kNameColumn, screenRow, entryName(entries[index]), color);
        writeAt(machine, kInfoColumn, screenRow, entryInfo(entries[index], view.kind), color);
    }
    // The scroll marks come after the rows, because clearPanelRow blanks their column as well.
    setTextColor(machine, kColors.labelColor);
    if (view.firstShown > 0) {
        gotoXY(machine, kScrollColumn, kFirstListRow);
        writeChar(machine, kMoreAbove);
    }
    // With 11 entries the mark shows while firstShown is 0 (0 + 10 < 11) and is gone once it is 1.
    if (view.firstShown + kChooserListRows < entries.size()) {
        gotoXY(machine, kScrollColumn, kFirstListRow + static_cast<int>(kChooserListRows) - 1);
        writeChar(machine, kMoreBelow);
    }
}

// The sub-screens' frame, placed at any window: a bar per row, then the shadow to the
// right (half a row lower) and below (half a column to the right).
void drawPanel(Machine& machine, int left, int top, int right, int bottom) {
    // A full block shows the text colour alone, so the bars come out in the panel's colour. The
    // half blocks of the shadow let the background through, which is why it has to be the window's
    // colour.
    setTextColor(machine, kColors.panelColor);
    setTextBackground(machine, kColors.windowColor);
    const std::string bar(static_cast<size_t>(right - left + 1), static_cast<char>(kFullBlock));
    for (int row = top; row <= bottom; ++row) {
        gotoXY(machine, left, row);
        writeText(machine, bar);
    }
    setTextColor(machine, kColors.shadowColor);
    gotoXY(machine, right + 1, top);
    writeChar(machine, kLowerHalfBlock);
    for (int row = top + 1; row <= bottom; ++row) {
        gotoXY(machine, right + 1, row);
        writeChar(machine, kFullBlock);
    }
    gotoXY(machine, left + 1, bottom + 1);
    writeText(machine, std::string(static_cast<size_t>(right - left + 1),
                                   static_cast<char>(kUpperHalfBlock)));
}

}  // namespace

void drawChooserScreen(Machine& machine, ChooserKind kind) {
    hideTextCursor(machine);
    // The loop below writes its 1999 characters in one run without placing the cursor, so it
    // counts on a window of the full 80 columns and 25 rows.
    setWindow(machine, 1, 1, 80, 25);
    setTextColor(machine, kColors.fillColor);
    setTextBackground(machine, kColors.fillBackground);
    clearWindow(machine);
    // Every cell but the last: writing the last one would scroll the screen.
    for (int i = 0; i < 80 * 25 - 1; ++i)
        writeChar(machine, kBackdropCharacter);

    gotoXY(machine, 1, 1);
    setTextColor(machine, kTitleColor);
    setTextBackground(machine, kTitleBackground);
    writeText(machine, centred(kind == ChooserKind::Levels ? kLevelTitle : kSetupTitle, 80));

    setTextBackground(machine, kColors.windowColor);
    const std::string windowRow(static_cast<size_t>(kWindowRight - kWindowLeft + 1), ' ');
    for (int row = kWindowTop; row <= kWindowBottom; ++row) {
        gotoXY(machine, kWindowLeft, row);
        writeText(machine, windowRow);
    }
    // The panel goes over the blue window and that over the backdrop, so the order of these steps
    // has to stay.
    drawPanel(machine, kPanelLeft, kPanelTop, kPanelRight, kPanelBottom);

    setTextColor(machine, kHelpLineColor);
    setTextBackground(machine, kHelpLineBackground);
    gotoXY(machine, 1, kHelpLineRow);
    writeText(machine, kind == ChooserKind::Levels ? kLevelHelp : kSetupHelp);
}

// view.folder must point to a folder: it is read without a check for null.
void drawChooserPanel(Machine& machine, const ChooserView& view) {
    clearPanelRow(machine, kFolderRow);
    writeAt(machine, kLabelColumn, kFolderRow, "FOLDER:", kColors.labelColor);
    writeAt(machine, kPathColumn, kFolderRow,
            screenText(view.folder->path, static_cast<size_t>(kPanelRight - kPathColumn), true),
            kColors.highlightColor);

    clearPanelRow(machine, kHeadingRow);
    if (view.kind == ChooserKind::Levels) {
        writeAt(machine, kNameColumn, kHeadingRow, "LEVEL OR FOLDER", kColors.labelColor);
        writeAt(machine, kInfoColumn, kHeadingRow, "BRICKS", kColors.labelColor);
        writeAt(machine, kStartColumn, kHeadingRow, "STARTS", kColors.labelColor);
    } else {
        writeAt(machine, kNameColumn, kHeadingRow, "FOLDER", kColors.labelColor);
        writeAt(machine, kInfoColumn, kHeadingRow, "HOLDS", kColors.labelColor);
    }
    drawList(machine, view);

    clearPanelRow(machine, kFieldRow);
    if (view.kind == ChooserKind::Levels) {
        writeAt(machine, kLabelColumn, kFieldRow, "NEW LEVEL:", kColors.labelColor);
        setTextBackground(machine, kBlack);
        std::string field = view.typedName;
        // The underscore marks where the next character goes: CAST is shown as CAST_ and three
        // blanks. A name of 8 fills the field and gets none.
        if (field.size() < kFieldWidth)
            field.push_back('_');
        field.resize(kFieldWidth, ' ');
        writeAt(machine, kFieldColumn, kFieldRow, field, kColors.highlightColor);
        // Back from the field's black before the extension is written, as writeAt leaves the
        // background alone.
        setTextBackground(machine, kColors.panelColor);
        writeAt(machine, kFieldColumn + kFieldWidth, kFieldRow, ".QX", kColors.labelColor);
    }

    clearPanelRow(machine, kMessageRow);
    // The first of these that applies is shown: the caller's message, a folder that cannot be
    // read, a folder without levels, the note on the selected entry. That there are no levels is
    // said only after the last candidate was looked into, since one of them may still turn out to
    // be a level.
    std::string message = view.message;
    if (message.empty() && !view.folder->readable)
        message = view.folder->isDriveTop ? "THIS DRIVE CANNOT BE READ: IS A DISC OR A CARD IN IT?"
                                          : "THIS FOLDER CANNOT BE READ";
    else if (message.empty() && view.kind == ChooserKind::Levels && view.folder->levelCount == 0 &&
             view.folder->candidatesLookedInto >= view.folder->candidates.size())
        message = "NO LEVELS HERE: TYPE A NAME TO MAKE A NEW ONE";
    else if (message.empty())
        message = selectedEntryNote(view);
    writeAt(machine, kLabelColumn, kMessageRow, message.substr(0, kPanelRight - kLabelColumn),
            kMessageColor);
}

void drawChooserQuestion(Machine& machine, const std::vector<std::string>& lines,
                         const std::string& answers) {
    const int top = 9;
    // Leaves a free row above the lines, one before the answers and one below: 2 lines take rows
    // 10 and 11, the answers row 13, and the panel ends at row 14. The lines are not cut, so the
    // caller has to keep them within the panel's width.
    const int bottom = top + static_cast<int>(lines.size()) + 3;
    const int left = kMenuWindowLeft;
    const int right = kMenuWindowRight - 3;
    // A blue window of its own around the panel, as the setup screen's menu window.
    setTextBackground(machine, kColors.windowColor);
    // From left - 2 to right + 3: two blue columns on either side, and one more on the right for
    // the shadow.
    const std::string blank(static_cast<size_t>(right - left + 6), ' ');
    for (int row = top - 1; row <= bottom + 2; ++row) {
        gotoXY(machine, left - 2, row);
        writeText(machine, blank);
    }
    drawPanel(machine, left, top, right, bottom);
    // drawPanel leaves the window's colour as the background; without this the text would stand in
    // blue bars on the grey panel.
    setTextBackground(machine, kColors.panelColor);
    int row = top + 1;
    for (const std::string& line : lines)
        writeAt(machine, kMenuWindowLeft + 2, row++, line, kColors.labelColor);
    writeAt(machine, kMenuWindowLeft + 2, row + 1, answers, kColors.highlightColor);
}

// Nothing is cleared by a clearWindow here; the colours count for what is written next.
void resetTextScreen(Machine& machine) {
    setWindow(machine, 1, 1, 80, 25);
    setTextColor(machine, kLightGray);
    setTextBackground(machine, kBlack);
}

}  // namespace qx
