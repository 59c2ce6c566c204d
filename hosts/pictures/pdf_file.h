// Screen pictures as the pages of one PDF file: each page 720 x 400 points, one pixel a
// point, showing its picture as an image of the 16 VGA colours (4 bits a pixel, compressed
// with zlib's deflate, as PDF's FlateDecode reads it). A small writer of our own: a
// library that draws PDFs would bring fonts and a windowing system into every program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hosts/pictures/screen_picture.h"

namespace hosts {

class PdfPages {
 public:
  // Adds a page showing `picture`.
  void Add(const ScreenPicture& picture);
  size_t pages() const { return pages_; }
  // The whole file: the pages so far, then the page tree, the catalogue, the cross-reference
  // table and the trailer.
  std::string Finish() const;

 private:
  // Appends object `number` with `dictionary` and, when given, the stream `data`.
  void Object(size_t number, const std::string& dictionary, const std::string* data = nullptr);

  std::string body_;                         // the header and the objects written so far
  std::vector<size_t> offsets_ = {0, 0, 0};  // by object number; 1 and 2 come last
  size_t pages_ = 0;
};

}  // namespace hosts
