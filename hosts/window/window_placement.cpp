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

WindowPlacement::WindowPlacement(SDL_Window* window, const OpeningGeometry& opened)
    : window_(window), requested_(opened.position) {
    maximised_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
    openedMaximised_ = maximised_;
    if (maximised_) {
        // Already maximised (Windows maximises within SDL_CreateWindow): its own size is the
        // one it was made with, and its place the one asked for or else the centre, as SDL
        // places a window.
        windowedSize_ = opened.size;
        SDL_Rect bounds;
        if (opened.position) {
            windowedPosition_ = *opened.position;
        } else if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) ==
                   0) {
            windowedPosition_ = {bounds.x + (bounds.w - opened.size.width) / 2,
                                 bounds.y + (bounds.h - opened.size.height) / 2};
        }
    } else {
        noteWindowed();
    }
    earlierSize_ = windowedSize_;
    earlierPosition_ = windowedPosition_;
}

bool WindowPlacement::atOwnSize() const {
    return !fullscreen_ && !maximised_ &&
           (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) == 0;
}

void WindowPlacement::windowEvent(uint8_t event) {
    switch (event) {
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            if (fullscreen_)
                return;
            const bool wasMaximised = maximised_;
            maximised_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
            if (maximised_ && !wasMaximised) {
                // The maximised size may have been noted as the window's own just before.
                PixelSize now;
                SDL_GetWindowSize(window_, &now.width, &now.height);
                if (now == windowedSize_) {
                    windowedSize_ = earlierSize_;
                    windowedPosition_ = earlierPosition_;
                }
            } else if (atOwnSize()) {
                noteWindowed();
            }
            return;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MOVED:
            if (atOwnSize())
                noteWindowed();
            return;
        default:
            return;
    }
}

void WindowPlacement::windowMoved(PixelPoint reported, uint32_t millisecondsOpen) {
    constexpr uint32_t kSettlingMs = 2000;
    // Fullscreen and maximised places say nothing about the frame: the first move at the
    // window's own size does, soon after it opened or, for a window that opened maximised,
    // when it is first given its own size back.
    if (fullscreen_ || !atOwnSize())
        return;
    if (requested_ && (millisecondsOpen < kSettlingMs || openedMaximised_))
        managerOffset_ = {reported.x - requested_->x, reported.y - requested_->y};
    requested_.reset();
}

void WindowPlacement::noteWindowed() {
    PixelSize size;
    PixelPoint position;
    SDL_GetWindowSize(window_, &size.width, &size.height);
    SDL_GetWindowPosition(window_, &position.x, &position.y);
    position.x -= managerOffset_.x;
    position.y -= managerOffset_.y;
    if (size == windowedSize_ && position == windowedPosition_)
        return;
    earlierSize_ = windowedSize_;
    earlierPosition_ = windowedPosition_;
    windowedSize_ = size;
    windowedPosition_ = position;
}

PixelSize WindowPlacement::windowedSize() {
    if (atOwnSize())
        noteWindowed();
    return windowedSize_;
}

PixelPoint WindowPlacement::windowedPosition() {
    if (atOwnSize())
        noteWindowed();
    return windowedPosition_;
}

void WindowPlacement::setFullscreen(bool on) {
    if (on == fullscreen_)
        return;
    if (on) {
        if (atOwnSize())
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
