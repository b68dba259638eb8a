#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/os/os_save.h"
#include "hosts/common/png_row_writer.h"
#include "hosts/common/screen_render.h"

namespace qx {

// A picture with a name.
struct NamedPicture {
    std::string name;  // UTF-8
    RgbImage picture;
};

// The size of the contact sheet of `count` pictures of width by height pixels: rows of up
// to four, each picture with its name below it in the VGA's text font.
struct SheetSize {
    int width = 0;
    int height = 0;
};
SheetSize contactSheetSize(size_t count, int width, int height);

// The largest picture that the common viewers and converters open by default (ImageMagick's
// policy, browsers' canvases, many image viewers): 16384 pixels a side, 128 million in all.
inline constexpr int kLargestSheetSide = 16384;
inline constexpr int64_t kLargestSheetPixels = 128'000'000;

// How many pictures of width by height one contact sheet holds within those bounds: whole
// rows of four, at least one row.
size_t picturesPerSheet(int width, int height);

// Writes a contact sheet of a known number of pictures, all of one size, a row of the PNG
// file at a time, through the one save path: only the pictures of one row of the sheet are
// held. Abandoned unfinished, it leaves nothing in the file's place.
class ContactSheetWriter {
  public:
    // A sheet of count pictures of width by height pixels in the file at path, or, with
    // no path, on standard output (gathered first: a sheet is at most kLargestSheetPixels).
    bool open(const std::optional<std::filesystem::path>& path, size_t count, int width, int height,
              std::string& error);

    // The next picture, left to right and top to bottom. A picture of another size is left
    // out of its place, which keeps the sheet's background.
    bool add(NamedPicture picture, std::string& error);

    // After the last picture.
    bool finish(std::string& error);

  private:
    bool writeRowOfPictures(std::string& error);
    // Writes the bytes encoded so far.
    bool flush(std::string& error);

    PngRowWriter png_;
    std::unique_ptr<os::Save> save_;  // none: standard output
    std::string standardOutput_;
    size_t count_ = 0;
    size_t added_ = 0;
    int width_ = 0;
    int height_ = 0;
    SheetSize size_;
    std::vector<NamedPicture> row_;
    std::vector<uint8_t> line_;
};

}  // namespace qx
