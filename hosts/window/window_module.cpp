// The entry of the window host's loadable module: the table the programs take it through.
#include "hosts/window_module.h"

#include "hosts/window/window_host.h"

namespace {

bool displayAvailable() {
    return qx::windowDisplayAvailable();
}

qx::Host* makeHost(const char* programName, size_t length) {
    return qx::makeWindowHost(std::string_view(programName, length)).release();
}

void showErrorBox(const char* title, size_t titleLength, const char* text, size_t textLength) {
    qx::showErrorBox(std::string_view(title, titleLength), std::string_view(text, textLength));
}

constexpr qx::WindowModule kModule = {qx::thisWindowModuleBuild(), displayAvailable, makeHost,
                                      showErrorBox};

}  // namespace

extern "C" __attribute__((visibility("default"))) const qx::WindowModule* qxWindowModule() {
    return &kModule;
}
