// The entry of the window host's loadable module: the table the programs take it through.
#include "hosts/window_module.h"

#include <algorithm>
#include <string>

#include "hosts/window/window_host.h"

namespace {

bool displayAvailable() {
    return qx::windowDisplayAvailable();
}

// Ownership passes to the caller as a bare pointer, null when no window could be opened.
qx::Host* makeHost(const char* programName, size_t length) {
    return qx::makeWindowHost(std::string_view(programName, length)).release();
}

void showErrorBox(const char* title, size_t titleLength, const char* text, size_t textLength) {
    qx::showErrorBox(std::string_view(title, titleLength), std::string_view(text, textLength));
}

// Copies at most capacity bytes and adds no terminating zero, so the caller must use the returned
// length: a 40-byte problem with capacity 16 is cut to 16.
size_t openProblem(char* text, size_t capacity) {
    const std::string problem = qx::windowOpenProblem();
    const size_t length = std::min(problem.size(), capacity);
    std::copy_n(problem.begin(), length, text);
    return length;
}

constexpr qx::WindowModule kModule = {qx::thisWindowModuleBuild(), displayAvailable, makeHost,
                                      showErrorBox, openProblem};

}  // namespace

// C linkage keeps the exported name unmangled for lookup by name. The table is static, so the
// pointer holds while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const qx::WindowModule* qxWindowModule() {
    return &kModule;
}
