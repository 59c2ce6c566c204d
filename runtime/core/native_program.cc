/*
 * Joins a script and what it needs into one block of bytes that can stand behind an ELF
 * executable, and finds and unpacks that block again. NativeProgramPart lays down the marker and
 * records first, then a trailer computed over them. Reading goes the other way: ElfImageSize says
 * where the executable ends, the trailer at the file's end must agree with that position and with
 * the check sum, and then ReadRecords unpacks the records. The writer and the reader share the
 * constants and the little-endian helpers below, so a change of layout has to be made on both
 * sides.
 */
#include "runtime/core/native_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace rt {

namespace {

constexpr std::string_view kStartMarker{"\x7FTSPROG\x01", 8};
constexpr std::string_view kEndMarker = "TSPROGND";
// Length at offset 0, CRC at 8, end marker at 12: 20 bytes in all.
constexpr size_t kTrailerBytes = 8 + 4 + kEndMarker.size();
constexpr size_t kRecordHeadBytes = 8;

constexpr std::string_view kScriptTag = "SCRP";
constexpr std::string_view kWordTag = "WORD";
constexpr std::string_view kDriveTag = "DRIV";
constexpr std::string_view kFileTag = "FILE";

// Entry n is what eight shift steps make of the byte n, low bit first. For n = 128 seven steps
// only shift it down to 1 and the eighth yields 0xEDB88320, so table[128] is the polynomial
// itself.
constexpr std::array<uint32_t, 256> CrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = CrcTable();

// Low byte first, so 0x0201 in 2 bytes becomes 01 02. Bits above the given width are dropped.
void PutLittle(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Builds the value from its highest byte down. Nothing is bounds-checked here: the caller must
// know that `at + bytes` lies within `in`, and `bytes` may be at most 8.
uint64_t GetLittle(std::span<const uint8_t> in, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[at + static_cast<size_t>(i)];
  return value;
}

void PutBytes(std::vector<uint8_t>& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The length field counts head and body together. The split only spares the caller from joining a
// file's name and its content first.
void PutRecord(std::vector<uint8_t>& out, std::string_view tag, std::span<const uint8_t> head,
               std::span<const uint8_t> body) {
  PutBytes(out, tag);
  PutLittle(out, head.size() + body.size(), 4);
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), body.begin(), body.end());
}

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// pread may deliver less than asked, hence the loop; reaching the end of the file before `out` is
// full counts as failure. An empty `out` succeeds without a read, which ElfImageSize relies on for
// tables with no entries.
bool ReadAt(int fd, uint64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The records of a part whose marker, length and check sum are right.
bool ReadRecords(std::span<const uint8_t> part, NativeProgram& program, std::string& what) {
  // The marker was already compared by ReadNativeProgram, so it is stepped over here.
  size_t at = kStartMarker.size();
  while (at < part.size()) {
    if (part.size() - at < kRecordHeadBytes) {
      what = "a record is cut short";
      return false;
    }
    const std::string_view tag(reinterpret_cast<const char*>(part.data() + at), 4);
    const uint64_t length = GetLittle(part, at + 4, 4);
    at += kRecordHeadBytes;
    // Compared with the bytes left, not by adding to `at`, so that a huge length cannot wrap
    // round.
    if (length > part.size() - at) {
      what = "a record runs past the end of the part";
      return false;
    }
    const std::span<const uint8_t> body = part.subspan(at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
    if (tag == kScriptTag) {
      // A second script record would replace the first, while words and files pile up in the order
      // of their records.
      program.image.assign(body.begin(), body.end());
    } else if (tag == kWordTag) {
      program.words.emplace_back(reinterpret_cast<const char*>(body.data()), body.size());
    } else if (tag == kDriveTag) {
      program.carries_drive = true;
    } else if (tag == kFileTag) {
      // The size test must come first: it keeps GetLittle within the body and `body.size() - 2`
      // from wrapping below zero. A body of 3 bytes that claims a name of 2 is refused, as only 1
      // byte follows the length.
      if (body.size() < 2 || GetLittle(body, 0, 2) > body.size() - 2) {
        what = "a file's name runs past its record";
        return false;
      }
      const size_t name = static_cast<size_t>(GetLittle(body, 0, 2));
      program.files.push_back(
          {std::string(reinterpret_cast<const char*>(body.data() + 2), name),
           std::vector<uint8_t>(body.begin() + 2 + static_cast<long>(name), body.end())});
    } else {
      what = "a record of an unknown kind";
      return false;
    }
  }
  // Catches a part without a script record as well as one whose script record is empty.
  if (program.image.empty()) {
    what = "it holds no script";
    return false;
  }
  return true;
}

// Returns the kind so that a caller can set the message and leave in one statement.
NativeProgramKind Damaged(const std::string& name, const std::string& what, std::string& error) {
  error = name + ": a program made by --program, damaged or cut short: " + what;
  return NativeProgramKind::kDamaged;
}

}  // namespace

// The register starts as all ones and is inverted at the end; no bytes at all give 0.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (const uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> NativeProgramPart(const NativeProgram& program) {
  std::vector<uint8_t> part;
  PutBytes(part, kStartMarker);
  PutRecord(part, kScriptTag, {}, program.image);
  for (const std::string& word : program.words) PutRecord(part, kWordTag, {}, AsBytes(word));
  if (program.carries_drive) PutRecord(part, kDriveTag, {}, {});
  for (const CarriedFile& file : program.files) {
    std::vector<uint8_t> head;
    // The same bounded count is written as the length and used for the copy, so the two agree, and
    // 1024 fits the two-byte field.
    const size_t name = std::min(file.path.size(), kMaxCarriedPathBytes);
    PutLittle(head, name, 2);
    head.insert(head.end(), file.path.begin(), file.path.begin() + static_cast<long>(name));
    PutRecord(part, kFileTag, head, file.bytes);
  }
  // Both are taken before the trailer is appended: they cover the marker and records only, which
  // is what the reader checks.
  const uint64_t length = part.size();
  const uint32_t crc = Crc32(part);
  PutLittle(part, length, 8);
  PutLittle(part, crc, 4);
  PutBytes(part, kEndMarker);
  return part;
}

uint64_t ElfImageSize(int fd, uint64_t file_size) {
  constexpr size_t kHeaderBytes = 64;
  std::array<uint8_t, kHeaderBytes> h{};
  if (file_size < kHeaderBytes || !ReadAt(fd, 0, h)) return 0;
  // 64-bit, little-endian, version 1.
  if (std::memcmp(h.data(),
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      h[4] != 2 || h[5] != 1 || h[6] != 1)
    return 0;
  // Offsets of the ELF64 header: where the program and section header tables start, then the entry
  // size and count of each.
  const uint64_t phoff = GetLittle(h, 32, 8), shoff = GetLittle(h, 40, 8);
  const uint64_t phentsize = GetLittle(h, 54, 2), phnum = GetLittle(h, 56, 2);
  const uint64_t shentsize = GetLittle(h, 58, 2), shnum = GetLittle(h, 60, 2);
  // The smallest entry sizes that hold the fields read below; with less, the reads at `at + 32`
  // could leave the table.
  if ((phnum > 0 && phentsize < 56) || (shnum > 0 && shentsize < 64)) return 0;
  uint64_t end = kHeaderBytes;
  // Widens `end` to cover a range, or reports that the range leaves the file. The size is compared
  // with what remains after the offset, so their sum cannot overflow.
  const auto reach = [&end, file_size](uint64_t offset, uint64_t size) {
    if (offset > file_size || size > file_size - offset) return false;
    end = std::max(end, offset + size);
    return true;
  };
  // Both tables must lie within the file before either is allocated, which keeps a false count
  // from asking for more memory than the file has bytes.
  if (!reach(phoff, phnum * phentsize) || !reach(shoff, shnum * shentsize)) return 0;
  std::vector<uint8_t> table(static_cast<size_t>(phnum * phentsize));
  if (!ReadAt(fd, phoff, table)) return 0;
  for (uint64_t i = 0; i < phnum; ++i) {
    const size_t at = static_cast<size_t>(i * phentsize);
    // A segment's file offset and its size in the file, not its size in memory, which may be
    // larger.
    if (!reach(GetLittle(table, at + 8, 8), GetLittle(table, at + 32, 8))) return 0;
  }
  table.resize(static_cast<size_t>(shnum * shentsize));
  if (!ReadAt(fd, shoff, table)) return 0;
  constexpr uint64_t kNoBits = 8;  // a section that takes no room in the file (.bss)
  for (uint64_t i = 0; i < shnum; ++i) {
    const size_t at = static_cast<size_t>(i * shentsize);
    // Such a section still states a size; counting it could put the end too far out or beyond the
    // file.
    if (GetLittle(table, at + 4, 4) == kNoBits) continue;
    if (!reach(GetLittle(table, at + 24, 8), GetLittle(table, at + 32, 8))) return 0;
  }
  return end;
}

NativeProgramKind ReadNativeProgram(int fd, const std::string& name, NativeProgram& program,
                                    std::string& error) {
  program = {};
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return NativeProgramKind::kNotElf;
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  std::array<uint8_t, 4> magic{};
  if (size < magic.size() || !ReadAt(fd, 0, magic) ||
      std::memcmp(magic.data(),
                  "\x7F"
                  "ELF",
                  4) != 0) {
    return NativeProgramKind::kNotElf;
  }
  // The ELF magic is known to be there, so a 0 from here on means damage and not some other sort
  // of file.
  const uint64_t image = ElfImageSize(fd, size);
  if (image == 0) {
    return Damaged(name, "an executable whose headers are not all in the file", error);
  }
  if (image == size) return NativeProgramKind::kPlainRuntime;
  std::array<uint8_t, kTrailerBytes> trailer{};
  std::array<uint8_t, kStartMarker.size()> start{};
  const bool has_start = size - image >= start.size() && ReadAt(fd, image, start) &&
                         std::equal(start.begin(), start.end(), kStartMarker.begin());
  // The smallest tail that can hold both ends is 8 + 20 = 28 bytes; below that the trailer would
  // overlap the marker.
  const bool has_end = size - image >= kTrailerBytes + kStartMarker.size() &&
                       ReadAt(fd, size - kTrailerBytes, trailer) &&
                       std::equal(trailer.begin() + 12, trailer.end(), kEndMarker.begin());
  // The start is judged before the end, so foreign bytes are reported as such and only a part that
  // begins properly is called cut short.
  if (!has_start) return Damaged(name, "its executable is followed by unknown bytes", error);
  if (!has_end) return Damaged(name, "its end is missing (the file was cut short)", error);
  const uint64_t length = GetLittle(trailer, 0, 8);
  // Executable, part and trailer must fill the file exactly. The subtraction cannot wrap, because
  // `has_end` required room for the trailer.
  if (length != size - image - kTrailerBytes) {
    return Damaged(name, "the length of its script part does not match the file", error);
  }
  // Tested before the buffer is allocated.
  if (length > kMaxProgramPartBytes) return Damaged(name, "its script part is too large", error);
  std::vector<uint8_t> part(static_cast<size_t>(length));
  if (!ReadAt(fd, image, part)) return Damaged(name, "its script part cannot be read", error);
  if (Crc32(part) != GetLittle(trailer, 8, 4)) {
    return Damaged(name, "its script part does not match its check sum", error);
  }
  std::string what;
  if (!ReadRecords(part, program, what)) {
    // ReadRecords may have stored some records before it failed; the caller gets none of them.
    program = {};
    return Damaged(name, what, error);
  }
  return NativeProgramKind::kProgram;
}

NativeProgramKind ReadNativeProgramFile(const std::string& path, NativeProgram& program,
                                        std::string& error) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. ReadNativeProgram then turns away whatever is no
  // regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return NativeProgramKind::kNotElf;
  const NativeProgramKind kind = ReadNativeProgram(fd, path, program, error);
  close(fd);
  return kind;
}

uint64_t ElfImageSizeOfFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  struct stat status {};
  const uint64_t size = fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                            ? ElfImageSize(fd, static_cast<uint64_t>(status.st_size))
                            : 0;
  close(fd);
  return size;
}

}  // namespace rt
