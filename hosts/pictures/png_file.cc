/*
 * Encodes a screen picture in memory with libpng's simplified API. The pixels are already colour
 * numbers, so they go in unchanged with Colourmap as their palette.
 */
#include "hosts/pictures/png_file.h"

#include <png.h>

#include <array>
#include <cstring>

#include "pc/display_adapter.h"

namespace hosts {

namespace {

std::array<png_byte, 16 * 3> Colourmap() {
  std::array<png_byte, 16 * 3> map{};
  for (size_t i = 0; i < pc::kVgaColours.size(); ++i) {
    // A colour is 0xRRGGBB and the cast keeps the low byte: 0xAA5500 becomes AA, 55, 00.
    map[i * 3] = static_cast<png_byte>(pc::kVgaColours[i] >> 16);
    map[i * 3 + 1] = static_cast<png_byte>(pc::kVgaColours[i] >> 8);
    map[i * 3 + 2] = static_cast<png_byte>(pc::kVgaColours[i]);
  }
  return map;
}

}  // namespace

bool EncodePng(const ScreenPicture& picture, std::string& bytes, std::string& error) {
  png_image image;
  // libpng needs the fields not set below to be zero, its `opaque` pointer above all.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  const std::array<png_byte, 16 * 3> map = Colourmap();
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, map.data()) !=
      0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0,
                                  map.data()) != 0) {
      // The second call sets `size` to the bytes really written, so the string ends where the file
      // does.
      bytes.resize(size);
      return true;
    }
  }
  error = image.message[0] != '\0' ? image.message : "libpng failed";
  png_image_free(&image);
  return false;
}

}  // namespace hosts
