// The setup screen in the browser, in the page's game folder. A folder without setup.qx1 is
// offered the game's usual settings first, as qxsetup --choose offers them on a desktop.
#include "chooser/chooser.h"
#include "chooser/chooser_entries.h"
#include "chooser/chooser_screen.h"
#include "chooser/sample_offer.h"
#include "dos/dos_names.h"
#include "hosts/program_main.h"
#include "pc/machine.h"
#include "setup/main_screen.h"
#include "setup/settings_files.h"

int main() {
    return qx::programMain("qxsetup", {}, [](qx::Machine& machine) {
        if (!qx::findEntry(machine, qx::kSetupFileName)) {
            qx::drawChooserScreen(machine, qx::ChooserKind::SetupFolders);
            if (!qx::offerSampleSetupFile(machine))
                qx::leaveChooser(machine);
            qx::resetTextScreen(machine);
        }
        qx::runSetupScreen(machine);
    });
}
