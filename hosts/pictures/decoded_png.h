// For the picture tests: PNG bytes decoded back to RGB with libpng, and the VGA's 16
// colours as the RGB values a picture must show. Test support only.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hosts {

// The VGA's colours 0 to 15 (6, brown, is not dark yellow).
inline constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A decoded picture: RGB per pixel.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  uint32_t At(int x, int y) const {
    const size_t i = static_cast<size_t>((y * width + x) * 3);
    return (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
  }
};

// Decodes `png` into `rgb`; false, with libpng's reason in `error`, when it is not a PNG
// or does not decode.
inline bool DecodePng(const std::string& png, Rgb& rgb, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    error = std::string("not a PNG: ") + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  rgb.width = static_cast<int>(image.width);
  rgb.height = static_cast<int>(image.height);
  rgb.bytes.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.bytes.data(), 0, nullptr) == 0) {
    error = std::string("cannot decode: ") + image.message;
    return false;
  }
  return true;
}

}  // namespace hosts
