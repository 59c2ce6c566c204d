/*
 * Packs a PageData into a marker followed by length-prefixed fields and unpacks it again, and
 * turns bytes into Base64 text and back. WritePageData and ReadPageData go through the fields in
 * the same order, as nothing in the bytes names a field: a change to one needs the same change in
 * the other. After the marker the reader's failures stick, so ReadPageData reads every field first
 * and judges the result once, at the end.
 */
#include "hosts/web/page_data.h"

#include <array>

#include "pc/machine.h"

namespace hosts {

namespace {

// Written bare, with no length before it, and compared whole, so bytes that begin otherwise are
// refused before a field is read.
constexpr std::string_view kMarker = "textstage page 1\n";

// Fields in order, each a length (4 bytes, little-endian) and its bytes; numbers are
// 4-byte fields, lists a count followed by their items.
class Writer {
 public:
  void Number(uint32_t n) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  void Bytes(std::span<const uint8_t> bytes) {
    Number(static_cast<uint32_t>(bytes.size()));
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void Text(std::string_view text) {
    Bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  void Texts(const std::vector<std::string>& texts) {
    Number(static_cast<uint32_t>(texts.size()));
    for (const std::string& t : texts) Text(t);
  }
  // Moves the buffer out, so it comes after the last field.
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// Once ok_ is false, Number gives 0 and Bytes, Text, Count and Texts give nothing, so a caller may
// read on and ask ok() at the end. at_ stays within in_.size(), which keeps the unsigned
// subtractions from wrapping.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  bool ok() const { return ok_; }
  bool at_end() const { return at_ == in_.size(); }
  bool Skip(std::string_view marker) {
    if (in_.size() - at_ < marker.size() ||
        std::string_view(reinterpret_cast<const char*>(in_.data() + at_), marker.size()) !=
            marker) {
      return ok_ = false;
    }
    at_ += marker.size();
    return true;
  }
  uint32_t Number() {
    if (!ok_ || in_.size() - at_ < 4) {
      ok_ = false;
      return 0;
    }
    uint32_t n = 0;
    // The cast comes before the shift, as a byte of 0x80 or more would not fit an int when shifted
    // by 24. 02 01 00 00 reads as 258.
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(in_[at_ + i]) << (8 * i);
    at_ += 4;
    return n;
  }
  std::span<const uint8_t> Bytes() {
    const uint32_t n = Number();
    if (!ok_ || in_.size() - at_ < n) {
      ok_ = false;
      return {};
    }
    // A view into the input, not a copy: it lasts only as long as the caller's bytes.
    const std::span<const uint8_t> bytes = in_.subspan(at_, n);
    at_ += n;
    return bytes;
  }
  std::string Text() {
    const std::span<const uint8_t> bytes = Bytes();
    return {bytes.begin(), bytes.end()};
  }
  // A count of items, each at least `least` bytes: a count the rest cannot hold is wrong.
  uint32_t Count(size_t least) {
    const uint32_t n = Number();
    // Checked before the caller allocates: with 20 bytes left and items of at least 4, a count of
    // 5 passes and 6 fails.
    if (ok_ && n > (in_.size() - at_) / least) ok_ = false;
    return ok_ ? n : 0;
  }
  std::vector<std::string> Texts() {
    // Even an empty text takes the 4 bytes of its length.
    std::vector<std::string> texts(Count(4));
    for (std::string& t : texts) t = Text();
    return texts;
  }

 private:
  std::span<const uint8_t> in_;
  size_t at_ = 0;
  bool ok_ = true;
};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

[[gnu::section(".pictures.text.web")]] std::vector<uint8_t> WritePageData(const PageData& data) {
  std::vector<uint8_t> out(kMarker.begin(), kMarker.end());
  Writer fields;
  fields.Text(data.program);
  fields.Text(data.title);
  fields.Bytes(data.image);
  fields.Text(data.program_path);
  fields.Texts(data.words);
  fields.Texts(data.environment);
  fields.Text(data.current_directory);
  // Both set give 3, the highest value ReadPageData accepts.
  fields.Number((data.mono ? 1u : 0u) | (data.blink ? 2u : 0u));
  fields.Number(data.memory_kb);
  fields.Number(static_cast<uint32_t>(data.mouse));
  fields.Number(static_cast<uint32_t>(data.files.size()));
  for (const PageFile& f : data.files) {
    fields.Text(f.path);
    fields.Bytes(f.bytes);
  }
  const std::vector<uint8_t> body = fields.Take();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::optional<PageData> ReadPageData(std::span<const uint8_t> bytes) {
  Reader r(bytes);
  if (!r.Skip(kMarker)) return std::nullopt;
  PageData data;
  data.program = r.Text();
  data.title = r.Text();
  const std::span<const uint8_t> image = r.Bytes();
  data.image.assign(image.begin(), image.end());
  data.program_path = r.Text();
  data.words = r.Texts();
  data.environment = r.Texts();
  data.current_directory = r.Text();
  const uint32_t flags = r.Number();
  data.mono = (flags & 1u) != 0;
  data.blink = (flags & 2u) != 0;
  data.memory_kb = r.Number();
  const uint32_t mouse = r.Number();
  // A file takes at least 8 bytes: the lengths of its path and of its contents.
  data.files.resize(r.Count(8));
  for (PageFile& f : data.files) {
    f.path = r.Text();
    const std::span<const uint8_t> contents = r.Bytes();
    f.bytes.assign(contents.begin(), contents.end());
  }
  // Bytes left over after the last field are refused too. The mouse is checked here, before the
  // cast below makes it a PageMouse.
  if (!r.ok() || !r.at_end() || flags > 3 || mouse > 2 || data.memory_kb < pc::kMinMemoryKb ||
      data.memory_kb > pc::kMaxMemoryKb) {
    return std::nullopt;
  }
  data.mouse = static_cast<PageMouse>(mouse);
  return data;
}

[[gnu::section(".pictures.text.web")]] std::string Base64(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, cut into four groups of 6 from the top: 4D 61 6E gives 19, 22, 5,
    // 46, which is "TWFu".
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(n >> shift) & 63]);
  }
  // One or two bytes remain; the missing ones count as zero bits and '=' fills the group to four.
  // 4D alone gives "TQ==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (two ? uint32_t{bytes[i + 1]} << 8 : 0u);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(two ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::vector<uint8_t>> FromBase64(std::string_view text) {
  std::array<int8_t, 256> value{};
  value.fill(-1);
  for (int i = 0; i < 64; ++i) value[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t n = 0;
  int bits = 0;
  size_t padding = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int v = value[static_cast<uint8_t>(c)];
    if (v < 0 || padding > 0) return std::nullopt;
    // Older bits run off the top of n unharmed: fewer than 8 wait at a time, and the cast to a
    // byte drops those already written.
    n = (n << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(n >> bits));
    }
  }
  // Six bits left over mean a lone character in the last group, too few for a byte; two or three
  // characters leave 4 or 2 bits, which are dropped.
  if (padding > 2 || bits >= 6) return std::nullopt;
  return out;
}

}  // namespace hosts
