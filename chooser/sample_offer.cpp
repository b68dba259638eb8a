/*
 * Draws a yes/no question over the chooser, then waits at the keyboard until an answer key
 * arrives. Only the yes branch writes the file.
 */
#include "chooser/sample_offer.h"

#include <cstdint>

#include "chooser/chooser_screen.h"
#include "dos/keyboard.h"
#include "pc/key_queue.h"
#include "setup/settings_files.h"

namespace qx {

bool offerSampleSetupFile(Machine& machine) {
    drawChooserQuestion(
        machine,
        {"THIS FOLDER HAS NO SETUP.QX1.", "", "MAKE ONE WITH THE GAME'S", "USUAL SETTINGS?"},
        "Y / ENTER: YES     N / ESC: NO");
    for (;;) {
        const uint8_t key = readKey(machine);
        // The second byte must be taken here: Shift+F6 gives 0 and then 89, the code of 'Y'.
        if (key == 0) {
            (void)readKey(machine);  // an extended key answers nothing
        } else if (key == 'y' || key == 'Y' || key == kKeyEnter) {
            writeSampleSetupFile(machine);
            return true;
        } else if (key == 'n' || key == 'N' || key == kKeyEscape) {
            return false;
        }
    }
}

}  // namespace qx
