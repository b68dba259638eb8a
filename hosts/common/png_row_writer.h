#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "hosts/common/png_writer.h"

namespace qx {

// Writes an 8-bit RGB PNG file a row at a time, so that a picture far larger than the
// memory it would take whole (a contact sheet of thousands of levels) is written with one
// row in memory. The bytes are those encodePng gives for the same picture and settings.
class PngRowWriter {
  public:
    PngRowWriter();
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Creates (or empties) the file at path for a picture of width by height pixels.
    // On failure gives false and a message in error.
    bool open(const std::filesystem::path& path, int width, int height, std::string& error,
              const PngSettings& settings = {});

    // The next row from the top: width pixels of red, green and blue.
    bool writeRow(const uint8_t* rgb, std::string& error);

    // After the last row: ends the file and closes it.
    bool finish(std::string& error);

    // libpng's state and the file, behind the header so that png.h stays out of it.
    struct Encoder;

  private:
    std::unique_ptr<Encoder> encoder_;
};

}  // namespace qx
