#include "chooser/chooser.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "chooser/abandoned_entries.h"
#include "chooser/chooser_entries.h"
#include "chooser/chooser_screen.h"
#include "chooser/level_scan.h"
#include "chooser/sample_offer.h"
#include "dos/console.h"
#include "dos/dos_names.h"
#include "dos/folder_listing.h"
#include "dos/keyboard.h"
#include "dos/os/os_drives.h"
#include "dos/os/os_files.h"
#include "dos/program_end.h"
#include "dos/text_cursor.h"
#include "editor/start_up.h"
#include "pc/key_queue.h"
#include "pc/machine.h"
#include "pc/program_status.h"
#include "setup/settings_files.h"

namespace qx {
namespace {

// A DOS file name has at most eight characters before its extension.
constexpr size_t kMaxTypedName = 8;

// Levels are read in slices of this long between looks at the keyboard, and the clock is
// looked at every few pieces.
constexpr std::chrono::milliseconds kReadingSlice{20};
constexpr size_t kPiecesBetweenClockLooks = 16;

// Characters a level's name may be typed with: those of every DOS name that the game's
// players type, letters in capitals.
std::optional<char> nameCharacter(uint8_t key) {
    // A small letter becomes its capital: 'c' is 99, and 99 - 97 + 65 = 67 is 'C'.
    if (key >= 'a' && key <= 'z')
        return static_cast<char>(key - 'a' + 'A');
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == '_' || key == '-')
        return static_cast<char>(key);
    return std::nullopt;
}

class Chooser {
  public:
    Chooser(Machine& machine, ChooserKind kind) : machine_(machine) { view_.kind = kind; }

    // Runs until ENTER on an entry that ends the choice, or ESC (then false).
    bool run() {
        drawChooserScreen(machine_, view_.kind);
        enter(machine_.currentDirectory);
        for (;;) {
            drawChooserPanel(machine_, view_);
            readLevelsUntilAKey();
            const uint8_t key = readKey(machine_);
            view_.message.clear();
            keyTakenInFolder_ = true;
            if (key == 0) {
                move(readKey(machine_));
            } else if (key == kKeyEscape) {
                return false;
            } else if (key == kKeyEnter) {
                if (choose())
                    return true;
            } else if (key == kKeyBackspace) {
                if (!view_.typedName.empty())
                    view_.typedName.pop_back();
            } else if (view_.kind == ChooserKind::Levels) {
                if (std::optional<char> character = nameCharacter(key)) {
                    if (view_.typedName.size() < kMaxTypedName)
                        view_.typedName.push_back(*character);
                }
            }
        }
    }

    const LevelChoice& levelChoice() const { return choice_; }

  private:
    // The folder's list is on the screen with its names: its levels are read now, the
    // shown ones first, until a key comes. Each piece is drawn as it arrives.
    void readLevelsUntilAKey() {
        while (!scan_->done() && machine_.keyboard.empty() && !machine_.breakRequested) {
            // Slices of real time, whatever clock the host keeps: a headless run's stands
            // still while the levels are read.
            const auto sliceEnds = std::chrono::steady_clock::now() + kReadingSlice;
            bool changed = false;
            size_t pieces = 0;
            do {
                const ScanStep step = scan_->step(view_.firstShown, kChooserListRows);
                changed = changed || step.changed;
                if (step.added)
                    keepSelectionAbove(*step.added);
            } while (!scan_->done() && (++pieces % kPiecesBetweenClockLooks != 0 ||
                                        std::chrono::steady_clock::now() < sliceEnds));
            if (changed)
                drawChooserPanel(machine_, view_);
            // Lets the host show the frame and take the keys typed meanwhile, without
            // waiting: this is not yet a wait for a key.
            machine_.host.runUntil(machine_, machine_.host.nowNs(), false);
        }
    }

    // A level found at index moved the entries from there down: the selection stays on its
    // entry, and the list's top row on its own.
    void keepSelectionAbove(size_t index) {
        if (view_.selection >= index)
            ++view_.selection;
        if (view_.firstShown > index)
            ++view_.firstShown;
        // The first level found in a folder without levels is where the selection starts,
        // unless a key has moved it meanwhile.
        if (folder_.levelCount == 1 && !keyTakenInFolder_)
            select(firstSelection(folder_));
    }

    // The window's or terminal's title names what is chosen and the folder shown.
    void reportChooserStatus() {
        ProgramStatus status;
        status.choosing =
            view_.kind == ChooserKind::Levels ? "choose a level" : "choose the game folder";
        status.chooserFolder = os::utf8FromPath(folder_.path);
        machine_.reportStatus(status);
    }

    void enter(const std::filesystem::path& folder) {
        machine_.currentDirectory = plainFolderPath(folder);
        folder_ = readChooserFolder(machine_, view_.kind, os::driveTopFolders());
        inAbandoned_ = false;
        if (view_.kind == ChooserKind::Levels)
            addAbandonedLevelsEntry(folder_);
        scan_ = std::make_unique<LevelScan>(folder_);
        view_.folder = &folder_;
        reportChooserStatus();
        view_.firstShown = 0;
        select(firstSelection(folder_));
        keyTakenInFolder_ = false;
    }

    // Clamps index to the list and scrolls just enough to show it. In a list 10 rows high with
    // firstShown 0, index 12 gives firstShown 12 + 1 - 10 = 3, which puts the entry in the bottom
    // row.
    void select(size_t index) {
        if (folder_.entries.empty())
            return;
        view_.selection = std::min(index, folder_.entries.size() - 1);
        if (view_.selection < view_.firstShown)
            view_.firstShown = view_.selection;
        if (view_.selection >= view_.firstShown + kChooserListRows)
            view_.firstShown = view_.selection + 1 - kChooserListRows;
    }

    void move(uint8_t scanCode) {
        const size_t last = folder_.entries.empty() ? 0 : folder_.entries.size() - 1;
        const size_t at = view_.selection;
        switch (scanCode) {
            case kScanUp:
                // The indexes are unsigned, so going up from 0 is caught here instead of wrapping
                // to a huge number.
                select(at == 0 ? 0 : at - 1);
                break;
            case kScanDown:
                // May be one past the end; select() brings it back to the last entry.
                select(at + 1);
                break;
            case kScanPageUp:
                select(at < kChooserListRows ? 0 : at - kChooserListRows);
                break;
            case kScanPageDown:
                select(at + kChooserListRows);
                break;
            case kScanHome:
                select(0);
                break;
            case kScanEnd:
                select(last);
                break;
            default:
                break;
        }
    }

    // ENTER: a typed name, else the selected entry. True when the choice is made.
    bool choose() {
        if (!view_.typedName.empty()) {
            if (inAbandoned_)
                enter(machine_.currentDirectory);
            return chooseLevel(levelFileNameFor(view_.typedName));
        }
        if (folder_.entries.empty())
            return false;
        const ChooserEntry entry = folder_.entries[view_.selection];
        if (inAbandoned_ || entry.kind == ChooserEntry::Kind::AbandonedLevels ||
            entry.kind == ChooserEntry::Kind::Abandoned) {
            chooseAbandoned(entry);
            return false;
        }
        switch (entry.kind) {
            case ChooserEntry::Kind::UseThisFolder:
                return useThisFolder(entry);
            case ChooserEntry::Kind::Up: {
                const std::filesystem::path left = folder_.path.filename();
                enter(parentFolder(folder_.path));
                selectFolder(left);
                return false;
            }
            case ChooserEntry::Kind::Drive:
                enter(entry.name);
                return false;
            case ChooserEntry::Kind::Folder:
                enter(folder_.path / entry.name);
                return false;
            case ChooserEntry::Kind::Level:
                if (entry.nameFault != GameNameFault::None) {
                    view_.message = gameNameAdvice(entry.nameFault);
                    return false;
                }
                return chooseLevel(entry.dosName);
            case ChooserEntry::Kind::AbandonedLevels:
            case ChooserEntry::Kind::Abandoned:
                break;
        }
        return false;
    }

    // The list of the levels ESC threw away, in place of the folder's: ".." goes back to the
    // folder, ENTER on a level puts it back there and shows the folder with it selected.
    void chooseAbandoned(const ChooserEntry& entry) {
        if (entry.kind == ChooserEntry::Kind::AbandonedLevels) {
            folder_ = abandonedLevelsList();
            // Nothing of the folder left is read into the list that takes its place.
            scan_ = std::make_unique<LevelScan>(folder_);
            inAbandoned_ = true;
            view_.folder = &folder_;
            view_.firstShown = 0;
            select(folder_.entries.size() > 1 ? 1 : 0);
            return;
        }
        if (entry.kind == ChooserEntry::Kind::Abandoned) {
            const std::string message = restoreAbandonedEntry(machine_, entry);
            enter(machine_.currentDirectory);
            selectLevel(entry.dosName);
            view_.message = message;
            return;
        }
        enter(machine_.currentDirectory);
    }

    void selectLevel(const std::string& dosName) {
        if (const ChooserEntry* level = findLevel(folder_, dosName))
            select(static_cast<size_t>(level - folder_.entries.data()));
    }

    // The setup screen runs on the folder's setup.qx1; without one, the chooser offers to
    // make it, where it can be made. Declined, the folder list is back.
    bool useThisFolder(const ChooserEntry& entry) {
        if (entry.holdsSetupFile)
            return true;
        // A folder that cannot be listed may hold the person's settings under a spelling
        // not tried: the sample is not offered over them, and the setup screen says why it
        // cannot read the folder.
        const EntrySearch setupFile = searchEntry(machine_, kSetupFileName);
        if (setupFile.entry || setupFile.folderUnreadable)
            return true;
        if (!folder_.writable) {
            view_.message = "THIS FOLDER CANNOT BE WRITTEN: NO SETUP.QX1 CAN BE MADE HERE";
            return false;
        }
        if (offerSampleSetupFile(machine_))
            return true;
        drawChooserScreen(machine_, view_.kind);
        return false;
    }

    // Back in the folder above, the folder just left is selected.
    void selectFolder(const std::filesystem::path& name) {
        // If no folder of that name is listed, the selection made by enter() stays.
        for (size_t i = 0; i < folder_.entries.size(); ++i) {
            if (folder_.entries[i].kind == ChooserEntry::Kind::Folder &&
                folder_.entries[i].name == name) {
                select(i);
                return;
            }
        }
    }

    bool chooseLevel(const std::string& levelFileName) {
        if (checkDosName(levelFileName) != 0 || isDosDeviceName(levelFileName)) {
            view_.message = levelFileName + " IS NO NAME DOS CAN GIVE A FILE";
            return false;
        }
        const ChooserEntry* level = findLevel(folder_, levelFileName);
        if (level != nullptr && !level->read) {
            scan_->finish(static_cast<size_t>(level - folder_.entries.data()));
        }
        if (level != nullptr && !level->readable) {
            view_.message = levelFileName + " CANNOT BE READ";
            return false;
        }
        if (level != nullptr && level->problemLine != 0) {
            view_.message = levelFileName + " CANNOT BE CONTINUED: LINE " +
                            std::to_string(level->problemLine) + " IS DAMAGED";
            return false;
        }
        if (level != nullptr && !level->writable) {
            view_.message = levelFileName + " IS READ-ONLY: THE EDITOR CANNOT ADD TO IT";
            return false;
        }
        if (level == nullptr && !folder_.writable) {
            view_.message = "THIS FOLDER CANNOT BE WRITTEN: NO NEW LEVEL CAN BE MADE HERE";
            return false;
        }
        choice_.name = namePart(levelFileName);
        choice_.exists = level != nullptr;
        return true;
    }

    Machine& machine_;
    ChooserView view_;
    ChooserFolder folder_;
    std::unique_ptr<LevelScan> scan_;
    // folder_ lists the levels ESC threw away, not the current directory.
    bool inAbandoned_ = false;
    bool keyTakenInFolder_ = false;
    LevelChoice choice_;
};

}  // namespace

std::optional<LevelChoice> chooseLevel(Machine& machine) {
    Chooser chooser(machine, ChooserKind::Levels);
    if (!chooser.run())
        return std::nullopt;
    return chooser.levelChoice();
}

void leaveChooser(Machine& machine) {
    // The window and colours are reset before the clearing, so that the whole screen is emptied in
    // black.
    resetTextScreen(machine);
    clearWindow(machine);
    showTextCursor(machine);
    halt(machine, 0);
}

bool chooseSetupFolder(Machine& machine) {
    Chooser chooser(machine, ChooserKind::SetupFolders);
    return chooser.run();
}

}  // namespace qx
