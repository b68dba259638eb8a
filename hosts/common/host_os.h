#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the hosts and the programs' entry need from the operating system besides DOS's
// files: the command line and environment in UTF-8, the console the program was started
// from, the user's configuration folder. One implementation file per operating system;
// files are saved and read through dos/os/os_save.h and dos/os/os_read.h.
namespace qx {

// Made once, first thing in main: a console the program writes to shows UTF-8. On Windows,
// a console opened for this program alone (started from the desktop) is closed at once,
// before the program can leave anything in it; startedFromDesktop then tells of it.
void prepareConsole();

// The command-line words after the program's name, in UTF-8.
std::vector<std::string> commandLineWords(int argc, char** argv);

// The value of an environment variable in UTF-8; nothing when it is unset or empty.
std::optional<std::string> environmentVariable(const char* name);

// True when what the program writes on stdout or stderr shows on a terminal or console that
// a person still reads after the program has ended.
bool consoleAttached();

// True when the program was started from the desktop rather than from a console: on
// Windows, by a double-click, a shortcut, a file type's command or a file dropped on it
// (Windows then opens a console for this program alone, or a terminal's tab, or none and
// no standard files). Never on POSIX systems, whose desktops say what to run in their
// entries. Decided by prepareConsole.
bool startedFromDesktop();

// A message box of the system's own, for a program without a window and without a console
// to tell what it has to say (on Windows only; elsewhere the text goes to stderr).
void showMessageBox(std::string_view title, std::string_view text, bool isError);

// The path of the running program's own file, in UTF-8; empty where it is not known.
std::string ownProgramPath();

// A program with a window of its own needs no console that was opened for it alone (on
// Windows, a console program started from Explorer gets one): such a console is closed.
void releaseOwnConsole();

// Calls onBreak (on another thread) when Ctrl+C or Ctrl+Break is pressed in the console
// the program runs in, or the console is closed, instead of ending the program at once.
// Where the window system's library already turns these into its quit event (SDL on POSIX
// systems, by SIGINT), nothing is done.
void onConsoleBreak(void (*onBreak)());

// The user's configuration folder: on POSIX systems $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config; on Windows %APPDATA%. Nothing without one.
std::optional<std::filesystem::path> userConfigFolder();

}  // namespace qx
