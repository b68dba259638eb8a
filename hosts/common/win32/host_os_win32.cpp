// The hosts' operating-system services on Windows.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "dos/os/os_files.h"
#include "hosts/common/host_os.h"

namespace qx {
namespace {

std::string utf8FromWide(const wchar_t* wide) {
    return os::utf8FromPath(std::filesystem::path(wide));
}

// True when the standard file is a console (not a file, a pipe, or nothing).
bool isConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// The console was opened for this program alone (a console program started from Explorer, a
// shortcut or a dropped file): nobody reads it once the program ends. Its window is either
// conhost's own, shown, or, where a terminal application is the default terminal (Windows
// Terminal on Windows 11), the hidden stand-in window of the pseudoconsole the terminal
// shows in a tab opened for the program. A console without a window of its own (Wine's on a
// Unix terminal) or shared with a shell (cmd, PowerShell, a terminal's tab) stays, with
// whatever shows it.
bool consoleIsOurOwn() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1)
        return false;
    HWND window = GetConsoleWindow();
    if (window == nullptr)
        return false;
    if (IsWindowVisible(window))
        return true;
    wchar_t className[32] = {};
    return GetClassNameW(window, className, 32) > 0 &&
           std::wstring_view(className) == L"PseudoConsoleWindow";
}

// No standard files and no console at all: started by a program with no console of its own
// (Explorer) on a Windows that gave it none, as the manifest's console allocation policy
// "detached" asks Windows 11 24H2 and later to do.
bool startedWithoutConsole() {
    if (GetConsoleWindow() != nullptr)
        return false;
    for (DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE handle = GetStdHandle(standard);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            return false;
    }
    return true;
}

// Decided once, first thing, before the console opened for a desktop start is let go.
enum class ConsoleStart { Unknown, Desktop, Console };
ConsoleStart gConsoleStart = ConsoleStart::Unknown;

UINT gConsoleOutputCodePage = 0;

void restoreConsoleCodePage() {
    SetConsoleOutputCP(gConsoleOutputCodePage);
}

void (*gOnBreak)() = nullptr;

BOOL WINAPI consoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            gOnBreak();
            return TRUE;
        case CTRL_CLOSE_EVENT:
            // Windows ends the program once this returns: let it end by itself first, as on
            // Ctrl-Break, within the few seconds Windows gives.
            gOnBreak();
            Sleep(4000);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void prepareConsole() {
    if (gConsoleStart != ConsoleStart::Unknown)
        return;
    if (consoleIsOurOwn()) {
        // Gone at once, before the program does anything: whatever it then meets (a refusal,
        // an error, its window) is told in a message box or its window, never in a console
        // window left on the screen. A terminal's tab closes when its last program lets go.
        gConsoleStart = ConsoleStart::Desktop;
        HWND window = GetConsoleWindow();
        if (IsWindowVisible(window))
            ShowWindow(window, SW_HIDE);
        FreeConsole();
        return;
    }
    gConsoleStart = startedWithoutConsole() ? ConsoleStart::Desktop : ConsoleStart::Console;
    if (!isConsole(STD_OUTPUT_HANDLE) && !isConsole(STD_ERROR_HANDLE))
        return;
    gConsoleOutputCodePage = GetConsoleOutputCP();
    if (gConsoleOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreConsoleCodePage);
}

std::vector<std::string> commandLineWords(int argc, char** argv) {
    // argv is in the ANSI code page, which cannot hold every name: Windows' own wide command
    // line is split instead, by the same rules.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (words == nullptr)
        return result;
    for (int i = 1; i < count; ++i)
        result.push_back(utf8FromWide(words[i]));
    LocalFree(words);
    return result;
}

std::optional<std::string> environmentVariable(const char* name) {
    const std::filesystem::path wideName = os::pathFromUtf8(name);
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size <= 1)
        return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    if (length == 0 || length >= size)
        return std::nullopt;
    value.resize(length);
    return utf8FromWide(value.c_str());
}

std::optional<std::filesystem::path> userConfigFolder() {
    if (std::optional<std::string> appData = environmentVariable("APPDATA")) {
        std::filesystem::path folder = os::pathFromUtf8(*appData);
        if (folder.is_absolute())
            return folder;
    }
    return std::nullopt;
}

bool consoleAttached() {
    return (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE)) && !consoleIsOurOwn();
}

bool startedFromDesktop() {
    prepareConsole();
    return gConsoleStart == ConsoleStart::Desktop;
}

void releaseOwnConsole() {
    if (consoleIsOurOwn())
        FreeConsole();
}

void showMessageBox(std::string_view title, std::string_view text, bool isError) {
    const std::wstring wideTitle = os::pathFromUtf8(std::string(title)).wstring();
    const std::wstring wideText = os::pathFromUtf8(std::string(text)).wstring();
    MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(),
                MB_OK | MB_SETFOREGROUND | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

std::string ownProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return utf8FromWide(path.c_str());
        }
        path.resize(path.size() * 2);
    }
}

void onConsoleBreak(void (*onBreak)()) {
    gOnBreak = onBreak;
    SetConsoleCtrlHandler(consoleControl, TRUE);
}

}  // namespace qx
