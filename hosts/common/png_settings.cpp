/*
 * Passes compression level and row filter on to libpng, leaving its defaults in place for a
 * negative level or the Adaptive filter.
 */
#include "hosts/common/png_settings.h"

namespace qx {

void applyPngSettings(png_structp png, const PngSettings& settings) {
    if (settings.compressionLevel >= 0)
        png_set_compression_level(png, settings.compressionLevel);
    // Indexed by PngFilter's value, so both orders must agree.
    static constexpr int kFilters[] = {PNG_ALL_FILTERS, PNG_FILTER_NONE, PNG_FILTER_SUB,
                                       PNG_FILTER_UP,   PNG_FILTER_AVG,  PNG_FILTER_PAETH};
    if (settings.filter != PngFilter::Adaptive)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilters[static_cast<int>(settings.filter)]);
}

}  // namespace qx
