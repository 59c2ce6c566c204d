// Programs made by `scriptrt --program`: a copy of the runner's own executable with a
// script, its default words and optionally the files of its drive joined to its end. The
// executable ends where its ELF headers say (the furthest of its headers, segments and
// sections); what follows is the program's part:
//
//   "\x7FTSPROG\1"                       start marker (8 bytes)
//   records, each: tag (4 bytes), length (u32), that many bytes
//     "SCRP" the script image            "WORD" one default word (UTF-8)
//     "DRIV" the program carries a drive "FILE" a file of it: path length (u16),
//                                              path ('/' between components), bytes
//   length of the marker and records (u64), their CRC-32 (u32), "TSPROGND" (8 bytes)
//
// Numbers are little-endian. A runner that starts looks at its own end: a plain runner
// has nothing behind its ELF image, a made program has this part, and anything else is a
// program cut short or damaged, which is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pc/files_drive.h"

namespace rt {

// A file of a carried drive: its path from the drive's root, '/' between components.
using CarriedFile = pc::DriveFile;

// What a made program carries.
struct NativeProgram {
  std::vector<uint8_t> image;      // the script image (marker, lines, end line)
  std::vector<std::string> words;  // the command line when it is run without words
  bool carries_drive = false;      // drive C: is `files` (else the current directory)
  std::vector<CarriedFile> files;
};

// The most a made program may carry behind its executable: far above any script and its
// files, far below what start-up may read into memory.
inline constexpr uint64_t kMaxProgramPartBytes = uint64_t{64} << 20;
// The most a path of a carried file may have.
inline constexpr size_t kMaxCarriedPathBytes = 1024;

// The part a made program carries behind its executable.
std::vector<uint8_t> NativeProgramPart(const NativeProgram& program);

// The size of the ELF image at the start of the file open on `fd`, `file_size` bytes long:
// the end of the furthest of its headers, segments and sections. 0 when it is no 64-bit
// little-endian ELF file or its headers lie beyond its end.
uint64_t ElfImageSize(int fd, uint64_t file_size);

// What a look at an executable found.
enum class NativeProgramKind {
  kNotElf,        // not an ELF file at all
  kPlainRuntime,  // an executable with nothing behind it
  kProgram,       // a made program, read into `program`
  kDamaged,       // an ELF file cut short, or with bytes behind it that are no intact part
};

// Reads the executable open on `fd`. For kDamaged, `error` ("NAME: what") says what is
// wrong: cut short, a length that does not fit the file, a check sum that does not match,
// a record that overruns the part.
NativeProgramKind ReadNativeProgram(int fd, const std::string& name, NativeProgram& program,
                                    std::string& error);

// The same for the file at `path`; kNotElf also when it cannot be opened.
NativeProgramKind ReadNativeProgramFile(const std::string& path, NativeProgram& program,
                                        std::string& error);

// The ELF image's size of the file `path` (0: none, or it cannot be read).
uint64_t ElfImageSizeOfFile(const std::string& path);

// CRC-32 (IEEE 802.3, as zlib and PNG compute it) of `bytes`.
uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace rt
