#include "hosts/window/picture_geometry.h"

#include <algorithm>
#include <numeric>

namespace qx {
namespace {

// A uniform multiple must fill at least this share (in tenths) of the largest picture
// height; below it the bigger, slightly uneven picture is the better one to look at.
constexpr int kUniformMinimumTenths = 8;

PixelSize largestFourByThree(PixelSize area) {
    if (area.width * 3 <= area.height * 4)
        return {area.width, area.width * 3 / 4};
    return {area.height * 4 / 3, area.height};
}

// The smallest size of exactly 4:3 at which each source pixel covers a whole number of
// device pixels in both directions: a * source.width : b * source.height = 4 : 3.
PixelSize uniformUnit(PixelSize source) {
    long long across = 4LL * source.height;  // a is proportional to this
    long long down = 3LL * source.width;     // b is proportional to this
    long long divisor = std::gcd(across, down);
    return {static_cast<int>(across / divisor * source.width),
            static_cast<int>(down / divisor * source.height)};
}

PixelRect centred(PixelSize drawable, PixelSize picture) {
    return {(drawable.width - picture.width) / 2, (drawable.height - picture.height) / 2,
            picture.width, picture.height};
}

}  // namespace

PixelRect fitPicture(PixelSize drawable, PixelSize source) {
    if (drawable.width <= 0 || drawable.height <= 0 || source.width <= 0 || source.height <= 0) {
        return {};
    }
    PixelSize largest = largestFourByThree(drawable);
    PixelSize unit = uniformUnit(source);
    int multiple = std::min(drawable.width / unit.width, drawable.height / unit.height);
    if (multiple >= 1 && multiple * unit.height * 10 >= largest.height * kUniformMinimumTenths) {
        return centred(drawable, {unit.width * multiple, unit.height * multiple});
    }
    return centred(drawable, largest);
}

PixelSize defaultWindowSize(PixelSize usableDesktop) {
    constexpr PixelSize kPreferred{960, 720};
    constexpr PixelSize kSmallest{320, 240};
    if (usableDesktop.width >= kPreferred.width && usableDesktop.height >= kPreferred.height) {
        return kPreferred;
    }
    PixelSize room{usableDesktop.width * 9 / 10, usableDesktop.height * 9 / 10};
    PixelSize size = largestFourByThree(room);
    if (size.width < kSmallest.width || size.height < kSmallest.height)
        return kSmallest;
    return size;
}

}  // namespace qx
