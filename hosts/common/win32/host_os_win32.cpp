// The hosts' operating-system services on Windows.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <climits>
#include <cstdlib>

#include "dos/os/os_files.h"
#include "hosts/common/host_os.h"

namespace qx {
namespace {

std::string utf8FromWide(const wchar_t* wide) {
    return os::utf8FromPath(std::filesystem::path(wide));
}

// Windows' own words for an error (GetLastError), without the line end it brings.
bool isConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// The console was opened for this program alone, as a window of its own (a console program
// started from Explorer): nobody reads it once the program ends. A console without a window
// of its own (a terminal emulator's, Wine's on a terminal) stays, with whatever shows it.
bool consoleIsOurOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1 && IsWindowVisible(GetConsoleWindow());
}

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
    if (GetConsoleWindow() != nullptr)
        return consoleIsOurOwn();
    for (DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE handle = GetStdHandle(standard);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            return false;
    }
    return true;
}

void releaseOwnConsole() {
    if (consoleIsOurOwn())
        FreeConsole();
}

void onConsoleBreak(void (*onBreak)()) {
    gOnBreak = onBreak;
    SetConsoleCtrlHandler(consoleControl, TRUE);
}

}  // namespace qx
