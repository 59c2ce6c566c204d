#include "hosts/pictures/pdf_file.h"

#include <zlib.h>

#include <cstdio>

#include "pc/display_adapter.h"

namespace hosts {

namespace {

constexpr size_t kCatalogue = 1;
constexpr size_t kPageTree = 2;
constexpr size_t kObjectsPerPage = 3;  // the page, its contents, its image

// "[/Indexed /DeviceRGB 15 <000000 0000AA ...>]": the 16 colours as the image's palette.
std::string VgaColourSpace() {
  std::string space = "[/Indexed /DeviceRGB 15 <";
  char hex[8];
  for (const uint32_t colour : pc::kVgaColours) {
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(colour));
    space += hex;
  }
  return space + ">]";
}

// Two pixels a byte, the left one in the high nibble; each row whole bytes.
std::string Packed(const ScreenPicture& picture) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(kPictureWidth / 2 * kPictureHeight));
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; x += 2) {
      bytes += static_cast<char>((picture.At(x, y) << 4) | picture.At(x + 1, y));
    }
  }
  return bytes;
}

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

std::string Reference(size_t number) { return std::to_string(number) + " 0 R"; }

}  // namespace

void PdfPages::Object(size_t number, const std::string& dictionary, const std::string* data) {
  if (body_.empty()) body_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";  // binary bytes mark a binary file
  if (offsets_.size() <= number) offsets_.resize(number + 1, 0);
  offsets_[number] = body_.size();
  body_ += std::to_string(number) + " 0 obj\n" + dictionary;
  if (data != nullptr) {
    body_ += "\nstream\n";
    body_ += *data;
    body_ += "\nendstream";
  }
  body_ += "\nendobj\n";
}

void PdfPages::Add(const ScreenPicture& picture) {
  const size_t page = kPageTree + 1 + pages_ * kObjectsPerPage;
  const size_t contents = page + 1, image = page + 2;
  const std::string width = std::to_string(kPictureWidth);
  const std::string height = std::to_string(kPictureHeight);
  Object(page, "<< /Type /Page /Parent " + Reference(kPageTree) + " /MediaBox [0 0 " + width + " " +
                   height + "] /Resources << /XObject << /Screen " + Reference(image) +
                   " >> >> /Contents " + Reference(contents) + " >>");
  // The image is drawn a hundredth of a point short of the page, centred: poppler's
  // renderer rounds an image that exactly covers whole pixels up by one pixel and resamples
  // it, which blurs every edge; this way a page rendered at one pixel a point is the
  // picture itself, and no reader can tell the difference.
  const std::string draw = "q " + std::to_string(kPictureWidth - 1) + ".99 0 0 " +
                           std::to_string(kPictureHeight - 1) + ".99 0.005 0.005 cm /Screen Do Q";
  Object(contents, "<< /Length " + std::to_string(draw.size()) + " >>", &draw);
  const std::string pixels = Deflated(Packed(picture));
  Object(image,
         "<< /Type /XObject /Subtype /Image /Width " + width + " /Height " + height +
             " /ColorSpace " + VgaColourSpace() +
             " /BitsPerComponent 4 /Filter /FlateDecode /Length " + std::to_string(pixels.size()) +
             " >>",
         &pixels);
  ++pages_;
}

std::string PdfPages::Finish() const {
  PdfPages whole = *this;
  std::string kids;
  for (size_t i = 0; i < pages_; ++i) {
    kids += (i == 0 ? "" : " ") + Reference(kPageTree + 1 + i * kObjectsPerPage);
  }
  whole.Object(kPageTree,
               "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_) + " >>");
  whole.Object(kCatalogue, "<< /Type /Catalog /Pages " + Reference(kPageTree) + " >>");
  const size_t xref = whole.body_.size();
  std::string out = std::move(whole.body_);
  out += "xref\n0 " + std::to_string(whole.offsets_.size()) + "\n0000000000 65535 f \n";
  char entry[24];
  for (size_t n = 1; n < whole.offsets_.size(); ++n) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", whole.offsets_[n]);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(whole.offsets_.size()) + " /Root " +
         Reference(kCatalogue) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace hosts
