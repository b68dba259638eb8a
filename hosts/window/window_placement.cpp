#include "hosts/window/window_placement.h"

#include <algorithm>

namespace qx {
namespace {

// A window placed with less than this much of it on a display is moved back to the
// centre: its title bar could not be reached.
constexpr int kMinimumVisible = 64;

int overlap(int start, int length, int otherStart, int otherLength) {
    return std::max(
        0, std::min(start + length, otherStart + otherLength) - std::max(start, otherStart));
}

}  // namespace

OpeningGeometry openingGeometry(const WindowSettings& settings,
                                const std::vector<PixelRect>& usableDisplays) {
    PixelRect primary = usableDisplays.empty() ? PixelRect{0, 0, 960, 720} : usableDisplays[0];
    OpeningGeometry geometry{defaultWindowSize({primary.width, primary.height}), std::nullopt};
    if (settings.size) {
        bool fits = std::any_of(usableDisplays.begin(), usableDisplays.end(),
                                [&](const PixelRect& display) {
                                    return settings.size->width <= display.width &&
                                           settings.size->height <= display.height;
                                });
        if (fits)
            geometry.size = {std::max(settings.size->width, 320),
                             std::max(settings.size->height, 240)};
    }
    if (settings.position) {
        const PixelPoint& at = *settings.position;
        bool reachable = std::any_of(
            usableDisplays.begin(), usableDisplays.end(), [&](const PixelRect& display) {
                return overlap(at.x, geometry.size.width, display.x, display.width) >=
                           kMinimumVisible &&
                       overlap(at.y, geometry.size.height, display.y, display.height) >=
                           kMinimumVisible;
            });
        if (reachable)
            geometry.position = at;
    }
    return geometry;
}

WindowPlacement::WindowPlacement(SDL_Window* window, std::optional<PixelPoint> requested)
    : window_(window), requested_(requested) {
    noteWindowed();
}

void WindowPlacement::windowMoved(PixelPoint reported, uint32_t millisecondsOpen) {
    constexpr uint32_t kSettlingMs = 2000;
    if (requested_ && millisecondsOpen < kSettlingMs && !fullscreen_)
        managerOffset_ = {reported.x - requested_->x, reported.y - requested_->y};
    requested_.reset();
}

void WindowPlacement::noteWindowed() {
    SDL_GetWindowSize(window_, &windowedSize_.width, &windowedSize_.height);
    SDL_GetWindowPosition(window_, &windowedPosition_.x, &windowedPosition_.y);
    windowedPosition_.x -= managerOffset_.x;
    windowedPosition_.y -= managerOffset_.y;
}

PixelSize WindowPlacement::windowedSize() {
    if (!fullscreen_)
        noteWindowed();
    return windowedSize_;
}

PixelPoint WindowPlacement::windowedPosition() {
    if (!fullscreen_)
        noteWindowed();
    return windowedPosition_;
}

void WindowPlacement::setFullscreen(bool on) {
    if (on == fullscreen_)
        return;
    if (on) {
        noteWindowed();
        fullscreen_ = true;
        coveringDisplay_ = !windowManagerRunning(window_);
        if (!coveringDisplay_) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0)
            return;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_RaiseWindow(window_);
        return;
    }
    fullscreen_ = false;
    if (!coveringDisplay_) {
        // The window manager gives the window its size and place back.
        SDL_SetWindowFullscreen(window_, 0);
        return;
    }
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowedSize_.width, windowedSize_.height);
    SDL_SetWindowPosition(window_, windowedPosition_.x + managerOffset_.x,
                          windowedPosition_.y + managerOffset_.y);
}

}  // namespace qx
