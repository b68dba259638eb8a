/*
 * Feeds libpng one row at a time and gathers its output in memory. A picture goes through open,
 * one writeRow for each row, then finish; takeBytes may be called between any of these and once
 * more after finish. rowsLeft holds this order: for a height of 3 it goes 3, 2, 1, 0 and becomes
 * -1 when finish succeeds. An error from libpng discards the encoder along with the bytes not yet
 * taken, and a new open is needed.
 */
#include "hosts/common/png_row_writer.h"

#include <utility>

#include "hosts/common/png_settings.h"

namespace qx {

// libpng reports errors through a callback that must not return: it jumps back to the
// setjmp of the call in progress, with the message kept here. Every libpng call is made
// from a function of its own whose frame holds nothing to destroy.
struct PngRowWriter::Encoder {
    std::string bytes;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string message;
    int rowsLeft = 0;

    // Also serves a half-made encoder, when open gives up with png made and info still null.
    ~Encoder() {
        if (png != nullptr)
            png_destroy_write_struct(&png, &info);
    }
};

namespace {

using Encoder = PngRowWriter::Encoder;

void onError(png_structp png, png_const_charp message) {
    // The text is copied before the jump, which abandons the frames it may lie in.
    static_cast<Encoder*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* encoder = static_cast<Encoder*>(png_get_io_ptr(png));
    encoder->bytes.append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

bool startPicture(Encoder& e, int width, int height, const PngSettings& settings) {
    // Set anew in each function that calls libpng: jumping to a setjmp whose function has returned
    // is undefined.
    if (setjmp(png_jmpbuf(e.png)))
        return false;
    png_set_write_fn(e.png, &e, appendBytes, flushNothing);
    applyPngSettings(e.png, settings);
    png_set_IHDR(e.png, e.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(e.png, e.info);
    return true;
}

bool putRow(Encoder& e, const uint8_t* rgb) {
    if (setjmp(png_jmpbuf(e.png)))
        return false;
    png_write_row(e.png, const_cast<png_bytep>(rgb));
    return true;
}

bool endPicture(Encoder& e) {
    if (setjmp(png_jmpbuf(e.png)))
        return false;
    png_write_end(e.png, nullptr);
    return true;
}

}  // namespace

PngRowWriter::PngRowWriter() = default;
// Defined here because unique_ptr can destroy an Encoder only where the type is complete, and the
// header merely declares it.
PngRowWriter::~PngRowWriter() = default;

bool PngRowWriter::open(int width, int height, std::string& error, const PngSettings& settings) {
    // An earlier picture is dropped even when this open fails, so take its bytes first.
    encoder_.reset();
    if (width <= 0 || height <= 0) {
        error = "no picture to write";
        return false;
    }
    // libpng keeps this address for its error and output callbacks, so the Encoder must stay where
    // it is; moving the unique_ptr does not move it.
    auto encoder = std::make_unique<Encoder>();
    encoder->png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, encoder.get(), onError, onWarning);
    if (encoder->png != nullptr)
        encoder->info = png_create_info_struct(encoder->png);
    if (encoder->info == nullptr) {
        error = "out of memory";
        return false;
    }
    if (!startPicture(*encoder, width, height, settings)) {
        error = encoder->message;
        return false;
    }
    encoder->rowsLeft = height;
    encoder_ = std::move(encoder);
    return true;
}

bool PngRowWriter::writeRow(const uint8_t* rgb, std::string& error) {
    // A row too many is refused but keeps the encoder, so finish can still succeed.
    if (!encoder_ || encoder_->rowsLeft <= 0) {
        error = "no row of the picture is left to write";
        return false;
    }
    if (!putRow(*encoder_, rgb)) {
        error = encoder_->message;
        encoder_.reset();
        return false;
    }
    --encoder_->rowsLeft;
    return true;
}

bool PngRowWriter::finish(std::string& error) {
    // A second finish fails here too, as rowsLeft is then -1, and drops bytes not yet taken.
    if (!encoder_ || encoder_->rowsLeft != 0) {
        error = "the picture is not complete";
        encoder_.reset();
        return false;
    }
    if (!endPicture(*encoder_)) {
        error = encoder_->message;
        encoder_.reset();
        return false;
    }
    encoder_->rowsLeft = -1;  // over: only the bytes are left to take
    return true;
}

std::string PngRowWriter::takeBytes() {
    return encoder_ ? std::exchange(encoder_->bytes, std::string()) : std::string();
}

}  // namespace qx
