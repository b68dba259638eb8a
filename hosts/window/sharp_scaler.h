#pragma once

#include <cstdint>
#include <vector>

namespace qx {

// One output pixel along one direction of sharp scaling: it shows source pixel `first`
// with `weight` 256ths, and the one after it with the rest.
struct SharpTap {
    int first = 0;
    int weight = 256;
    friend bool operator==(const SharpTap&, const SharpTap&) = default;
};

// The taps of an enlargement from sourceLength to outputLength pixels (outputLength at
// least sourceLength), by area: an output pixel wholly inside a source pixel takes it
// alone, one across the edge of two takes each by the share of it that it covers.
std::vector<SharpTap> sharpTaps(int sourceLength, int outputLength);

// Sharp scaling done by the processor, for renderers that scale on it anyway: every source
// row and column gets the same size to a fraction of a pixel, with at most one blended
// pixel at each edge and exact colours everywhere else. Pictures are packed 0xFFRRGGBB.
class SharpScaler {
  public:
    // Scales source (sourceWidth x sourceHeight, rows of sourcePitch pixels) to out (width
    // x height, rows of outPitch pixels). The output is at least as large as the source
    // in both directions.
    void scale(const uint32_t* source, int sourceWidth, int sourceHeight, int sourcePitch,
               uint32_t* out, int width, int height, int outPitch);

  private:
    std::vector<SharpTap> columns_;
    std::vector<SharpTap> rows_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> wideRows_;  // each source row scaled across
};

}  // namespace qx
