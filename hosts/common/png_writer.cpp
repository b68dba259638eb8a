#include "hosts/common/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "hosts/common/png_settings.h"

namespace qx {
namespace {

// libpng reports errors through a callback that must not return; it jumps back to the
// setjmp in encode with the message kept here.
struct PngErrorState {
    std::string message;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    state->message = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The file is encoded into memory and written in one go: no C library file handle crosses
// into libpng's own library, and the path may hold any character the system allows.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
    bytes->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// Everything that libpng touches between setjmp and longjmp lives outside this function's
// frame, so nothing is left in an indeterminate state after a jump.
bool encode(std::string& bytes, const RgbImage& image, std::vector<png_bytep>& rows,
            const PngSettings& settings, PngErrorState& state) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    if (png == nullptr) {
        state.message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        state.message = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendToBytes, flushNothing);
    applyPngSettings(png, settings);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encodePng(const RgbImage& image, std::string& bytes, std::string& error,
               const PngSettings& settings) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3) {
        error = "no picture to write";
        return false;
    }
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) {
        rows[y] =
            const_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(y) * image.width * 3);
    }
    PngErrorState state;
    bytes.clear();
    if (!encode(bytes, image, rows, settings, state)) {
        error = state.message;
        return false;
    }
    return true;
}

bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string& error,
              os::SaveRules rules) {
    std::string bytes;
    if (!encodePng(image, bytes, error))
        return false;
    if (os::FileFailure failure = os::saveFile(path, bytes, rules)) {
        error = failure.reason;
        return false;
    }
    return true;
}

}  // namespace qx
