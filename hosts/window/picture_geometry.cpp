/*
 * Computes where a source screen goes in the drawable, and the size a window opens with, in
 * whole-number arithmetic. placePicture first looks for a whole multiple if integer scaling is
 * asked for; otherwise, or when none fits, it centres the largest rectangle of the aspect and, for
 * sharp scaling, adds the factors of the first step. Two small tables map the setting names to
 * their values and back.
 */
#include "hosts/window/picture_geometry.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qx {
namespace {

constexpr std::array<std::pair<std::string_view, Scaling>, 4> kScalingNames{{
    {"sharp", Scaling::Sharp},
    {"nearest", Scaling::Nearest},
    {"smooth", Scaling::Smooth},
    {"integer", Scaling::Integer},
}};

constexpr std::array<std::pair<std::string_view, Aspect>, 2> kAspectNames{{
    {"4:3", Aspect::FourByThree},
    {"square", Aspect::Square},
}};

// Folds A to Z alone, whatever the locale; other characters, such as the colon of "4:3", must
// match exactly.
bool sameLetters(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Names are taken in any case: "Sharp" is "sharp".
template <typename Value, size_t N>
std::optional<Value> valueNamed(const std::array<std::pair<std::string_view, Value>, N>& names,
                                std::string_view name) {
    for (const auto& [known, value] : names) {
        if (sameLetters(known, name))
            return value;
    }
    return std::nullopt;
}

template <typename Value, size_t N>
std::string_view nameOf(const std::array<std::pair<std::string_view, Value>, N>& names,
                        Value value) {
    for (const auto& [known, candidate] : names) {
        if (candidate == value)
            return known;
    }
    return {};
}

// The largest size of ratio across:down that fits in area.
PixelSize largestOfRatio(PixelSize area, long long across, long long down) {
    // Compares width / across with height / down by cross-multiplying, in long long. 1000x600 at
    // 4:3 has 3000 > 2400, so the height limits it and gives 800x600. The division rounds down, so
    // the result stays within area.
    if (area.width * down <= area.height * across)
        return {area.width, static_cast<int>(area.width * down / across)};
    return {static_cast<int>(area.height * across / down), area.height};
}

PixelSize largestOfAspect(PixelSize area, PixelSize source, Aspect aspect) {
    if (aspect == Aspect::FourByThree)
        return largestOfRatio(area, 4, 3);
    // Square pixels keep the source's own ratio, 8:5 for 320x200.
    return largestOfRatio(area, source.width, source.height);
}

PixelRect centred(PixelSize drawable, PixelSize picture) {
    return {(drawable.width - picture.width) / 2, (drawable.height - picture.height) / 2,
            picture.width, picture.height};
}

// Rounds up, so that the enlarged source reaches size: 1000 from 320 gives 4 (1280 pixels). The
// cap rounds down, and the outer max keeps the factor at 1 when maxPrescaled is below source.
int wholeFactorReaching(int size, int source, int maxPrescaled) {
    int factor = std::max(1, (size + source - 1) / source);
    return std::max(1, std::min(factor, maxPrescaled / source));
}

}  // namespace

std::optional<Scaling> scalingNamed(std::string_view name) {
    return valueNamed(kScalingNames, name);
}
std::string_view scalingName(Scaling scaling) {
    return nameOf(kScalingNames, scaling);
}
std::optional<Aspect> aspectNamed(std::string_view name) {
    return valueNamed(kAspectNames, name);
}
std::string_view aspectName(Aspect aspect) {
    return nameOf(kAspectNames, aspect);
}

int integerVerticalFactor(int h, PixelSize source, Aspect aspect) {
    if (aspect == Aspect::Square)
        return h;
    // h * (3 * width) / (4 * height), rounded to the nearest whole number.
    long long numerator = 3LL * source.width * h;
    // Adding half the denominator before dividing rounds to nearest; both are doubled to keep that
    // half whole. For 320x200 and h = 4, 3840 / 800 is 4.8 and (7680 + 800) / 1600 gives 5.
    long long denominator = 4LL * source.height;
    return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

PicturePlacement placePicture(PixelSize drawable, PixelSize source, Scaling scaling, Aspect aspect,
                              int maxPrescaled) {
    // The empty placement also keeps zero source sizes out of the divisions below.
    if (drawable.width <= 0 || drawable.height <= 0 || source.width <= 0 || source.height <= 0)
        return {};
    if (scaling == Scaling::Integer) {
        // Goes down from the widest h until the height fits too: for 320x200 at 4:3 in 960x720, h
        // = 3 needs v = 4 and 800 rows, so h = 2 with v = 2 is taken, 640x400.
        for (int h = drawable.width / source.width; h >= 1; --h) {
            int v = integerVerticalFactor(h, source, aspect);
            if (v >= 1 && source.height * v <= drawable.height)
                return {centred(drawable, {source.width * h, source.height * v}), {1, 1}};
        }
        scaling = Scaling::Sharp;
    }
    PicturePlacement placement{centred(drawable, largestOfAspect(drawable, source, aspect)),
                               {1, 1}};
    if (scaling == Scaling::Sharp) {
        placement.prescale = {
            wholeFactorReaching(placement.rect.width, source.width, maxPrescaled),
            wholeFactorReaching(placement.rect.height, source.height, maxPrescaled)};
    }
    return placement;
}

PixelSize defaultWindowSize(PixelSize usableDesktop) {
    constexpr PixelSize kPreferred{960, 720};
    constexpr PixelSize kSmallest{320, 240};
    if (usableDesktop.width >= kPreferred.width && usableDesktop.height >= kPreferred.height) {
        return kPreferred;
    }
    // Reached when either dimension falls short: a usable 800x600 leaves 720x540, which is already
    // 4:3.
    PixelSize room{usableDesktop.width * 9 / 10, usableDesktop.height * 9 / 10};
    PixelSize size = largestOfRatio(room, 4, 3);
    if (size.width < kSmallest.width || size.height < kSmallest.height)
        return kSmallest;
    return size;
}

}  // namespace qx
