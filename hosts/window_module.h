#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/host.h"
#include "pc/machine.h"

// The window host lives in a loadable module of its own, so that a headless or terminal
// run never loads SDL2 and the window system's libraries: the programs load it the first
// time a window is wanted. This is all that passes between a program and the module.
namespace qx {

// The one symbol the module exports, a function of no arguments that gives its table.
inline constexpr const char* kWindowModuleEntry = "qxWindowModule";

// The module's file, in the folder the build and the install put it in beside the
// programs' (QX_WINDOW_MODULE_DIR, relative to the programs' folder).
inline constexpr const char* kWindowModuleFile = "qxtools-window.so";

// What a module must agree on with the program that loads it: the same version, and the
// same layout of what crosses between them (the machine the host is handed, the host it
// gives). A module of another build is refused rather than trusted.
struct WindowModuleBuild {
    char version[16];
    uint32_t machineSize;
    uint32_t hostSize;
    uint32_t adapterSize;
    friend bool operator==(const WindowModuleBuild&, const WindowModuleBuild&) = default;
};

constexpr WindowModuleBuild thisWindowModuleBuild() {
    WindowModuleBuild build{};
    constexpr char kVersion[] = QX_VERSION;
    static_assert(sizeof kVersion <= sizeof build.version);
    for (size_t i = 0; i < sizeof kVersion; ++i)
        build.version[i] = kVersion[i];
    build.machineSize = sizeof(Machine);
    build.hostSize = sizeof(Host);
    build.adapterSize = sizeof(Adapter);
    return build;
}

struct WindowModule {
    WindowModuleBuild build;
    // True when a window can be opened (a display is available).
    bool (*displayAvailable)();
    // The window host, titled with the program's name (UTF-8, of that length), for the
    // caller to own and delete; null when no window can be opened.
    Host* (*makeHost)(const char* programName, size_t length);
    // A message box of the window system, with no window of the program's (UTF-8 title and
    // text, of those lengths).
    void (*showErrorBox)(const char* title, size_t titleLength, const char* text,
                         size_t textLength);
    // Why the last window could not be opened (UTF-8, at most capacity bytes into text);
    // gives its length, 0 when nothing failed.
    size_t (*openProblem)(char* text, size_t capacity);
};

using WindowModuleEntry = const WindowModule* (*)();

}  // namespace qx
