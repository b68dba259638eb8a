// The window host's module on POSIX systems: loaded with dlopen from the folder the build
// and the install put it in, relative to the program's own file, so that a run without a
// window never maps SDL2.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "dos/escaped_text.h"
#include "hosts/window_loader.h"
#include "hosts/window_module.h"

namespace qx {
namespace {

// Without either variable there is no desktop session to open a window in, and nothing
// is loaded.
bool displayNamed() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// The program's own file, from the system rather than from argv[0] or the environment, so
// that what is loaded is the module installed beside it.
std::optional<std::filesystem::path> programFile() {
    std::error_code code;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", code);
    if (!code)
        return path;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&programFile), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] == '/') {
        return std::filesystem::path(info.dli_fname);
    }
    return std::nullopt;
}

// The module, loaded once; null with the reason in problem when it cannot be.
const WindowModule* loadModule(std::string& problem) {
    static const WindowModule* module = nullptr;
    static std::string failure;
    static bool tried = false;
    if (tried) {
        problem = failure;
        return module;
    }
    tried = true;
    const std::optional<std::filesystem::path> program = programFile();
    if (!program) {
        failure = "the program's own file cannot be found, so neither can its window host";
        problem = failure;
        return nullptr;
    }
    const std::filesystem::path file =
        (program->parent_path() / QX_WINDOW_MODULE_DIR / kWindowModuleFile).lexically_normal();
    // Kept for the rest of the run: the host it makes lives until the program ends.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        failure = "the window host cannot be loaded: " +
                  escapedText(error ? std::string(error) : file.string());
        problem = failure;
        return nullptr;
    }
    auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(handle, kWindowModuleEntry));
    const WindowModule* found = entry != nullptr ? entry() : nullptr;
    if (found == nullptr || !(found->build == thisWindowModuleBuild())) {
        failure = escapedText(file.string()) + " is the window host of another build of qxtools";
        problem = failure;
        return nullptr;
    }
    module = found;
    return module;
}

}  // namespace

std::unique_ptr<Host> openWindowHost(std::string_view programName, std::string& problem) {
    problem.clear();
    if (!displayNamed())
        return nullptr;
    const WindowModule* module = loadModule(problem);
    if (module == nullptr)
        return nullptr;
    return std::unique_ptr<Host>(module->makeHost(programName.data(), programName.size()));
}

void showDesktopErrorBox(std::string_view title, std::string_view text) {
    std::string problem;
    if (!displayNamed())
        return;
    if (const WindowModule* module = loadModule(problem))
        module->showErrorBox(title.data(), title.size(), text.data(), text.size());
}

bool windowCanBeOpened() {
    std::string problem;
    if (!displayNamed())
        return false;
    const WindowModule* module = loadModule(problem);
    return module != nullptr && module->displayAvailable();
}

}  // namespace qx
