#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/common/png_writer.h"

namespace qx {

// Encodes an 8-bit RGB PNG picture a row at a time, so that a picture far larger than the
// memory it would take whole (a contact sheet of thousands of levels) is made with one row
// in memory: the encoded bytes are taken as they come and written wherever the caller
// writes them. The bytes are those encodePng gives for the same picture and settings.
class PngRowWriter {
  public:
    PngRowWriter();
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Starts a picture of width by height pixels. On failure gives false and a message in
    // error.
    bool open(int width, int height, std::string& error, const PngSettings& settings = {});

    // The next row from the top: width pixels of red, green and blue.
    bool writeRow(const uint8_t* rgb, std::string& error);

    // After the last row: ends the picture.
    bool finish(std::string& error);

    // The bytes encoded since they were last taken.
    std::string takeBytes();

    // libpng's state and the file, behind the header so that png.h stays out of it.
    struct Encoder;

  private:
    std::unique_ptr<Encoder> encoder_;
};

}  // namespace qx
