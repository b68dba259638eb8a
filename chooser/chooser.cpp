#include "chooser/chooser.h"

#include <algorithm>
#include <cstdint>

#include "chooser/abandoned_entries.h"
#include "chooser/chooser_entries.h"
#include "chooser/chooser_screen.h"
#include "dos/console.h"
#include "dos/dos_names.h"
#include "dos/folder_listing.h"
#include "dos/keyboard.h"
#include "dos/os/os_drives.h"
#include "dos/program_end.h"
#include "dos/text_cursor.h"
#include "editor/start_up.h"
#include "pc/key_queue.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr size_t kMaxTypedName = 8;

// Characters a level's name may be typed with: those of every DOS name that the game's
// players type, letters in capitals.
std::optional<char> nameCharacter(uint8_t key) {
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
            const uint8_t key = readKey(machine_);
            view_.message.clear();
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
    void enter(const std::filesystem::path& folder) {
        machine_.currentDirectory = plainFolderPath(folder);
        folder_ = readChooserFolder(machine_, view_.kind, os::driveTopFolders());
        inAbandoned_ = false;
        if (view_.kind == ChooserKind::Levels)
            addAbandonedLevelsEntry(folder_);
        view_.folder = &folder_;
        view_.firstShown = 0;
        select(firstSelection(folder_));
    }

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
                select(at == 0 ? 0 : at - 1);
                break;
            case kScanDown:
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
                return true;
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
        for (size_t i = 0; i < folder_.entries.size(); ++i) {
            if (folder_.entries[i].kind == ChooserEntry::Kind::Level &&
                folder_.entries[i].dosName == dosName) {
                select(i);
                return;
            }
        }
    }

    // Back in the folder above, the folder just left is selected.
    void selectFolder(const std::filesystem::path& name) {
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
        if (level != nullptr && !level->readable) {
            view_.message = levelFileName + " CANNOT BE READ";
            return false;
        }
        if (level != nullptr && level->problemLine != 0) {
            view_.message = levelFileName + " CANNOT BE CONTINUED: LINE " +
                            std::to_string(level->problemLine) + " IS DAMAGED";
            return false;
        }
        choice_.name = namePart(levelFileName);
        choice_.exists = level != nullptr;
        return true;
    }

    Machine& machine_;
    ChooserView view_;
    ChooserFolder folder_;
    // folder_ lists the levels ESC threw away, not the current directory.
    bool inAbandoned_ = false;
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
