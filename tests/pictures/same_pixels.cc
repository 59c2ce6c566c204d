// same_pixels A.png B.png: status 0 when the two pictures have the same size and the same
// colour at every pixel (however each file was compressed), 1 when they differ (saying
// where), 2 when one cannot be read.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Picture {
  png_uint_32 width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

bool Read(const char* path, Picture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) {
    std::fprintf(stderr, "same_pixels: %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "same_pixels: %s: %s\n", path, image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: same_pixels A.png B.png\n");
    return 2;
  }
  Picture a, b;
  if (!Read(argv[1], a) || !Read(argv[2], b)) return 2;
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "same_pixels: %s is %ux%u, %s %ux%u\n", argv[1], a.width, a.height,
                 argv[2], b.width, b.height);
    return 1;
  }
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    if (std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0) {
      const size_t pixel = i / 4;
      std::fprintf(stderr, "same_pixels: %s and %s differ first at x %zu, y %zu\n", argv[1],
                   argv[2], pixel % a.width, pixel / a.width);
      return 1;
    }
  }
  return 0;
}
