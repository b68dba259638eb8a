// The hosts' own file readers and writers as programs, for tests that run them as another
// user, under limits or with faults injected:
//   file_helper save-window PATH    saves a window.ini (exit 0, or 1 with the reason)
//   file_helper load-window PATH    reads a window.ini and prints its size setting
//   file_helper terminfo TERM       prints the colours the terminfo entry of TERM gives
#include <cstdio>
#include <string>
#include <string_view>

#include "dos/os/os_files.h"
#include "hosts/terminal/terminfo.h"
#include "hosts/window/window_settings.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: file_helper save-window|load-window|terminfo ARGUMENT\n");
        return 2;
    }
    qx::os::prepareProcess();
    const std::string_view command = argv[1];
    if (command == "save-window") {
        std::string error;
        if (!qx::saveSettingsFile(qx::os::pathFromUtf8(argv[2]), "size = 640x400\n", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "load-window") {
        const qx::SettingsFile file = qx::loadSettingsFile(qx::os::pathFromUtf8(argv[2]));
        const auto& size = file.settings().size;
        std::printf("size %s%s\n",
                    size
                        ? (std::to_string(size->width) + "x" + std::to_string(size->height)).c_str()
                        : "none",
                    file.leftAlone() ? ", left alone" : "");
        return 0;
    }
    if (command == "terminfo") {
        const qx::TerminfoColors colors = qx::readTerminfoColors(argv[2]);
        std::printf("colors %d%s\n", colors.colors, colors.directColor ? ", direct" : "");
        return 0;
    }
    std::fprintf(stderr, "file_helper: unknown command %s\n", argv[1]);
    return 2;
}
