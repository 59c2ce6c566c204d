/*
 * Checks that a program joined to an executable is read back unchanged, and that a changed or
 * shortened one is refused with the right message. The fixture reads the running test binary once
 * per test, appends the output of NativeProgramPart to it in memory and writes the variants to a
 * directory of its own. Most cases go through both ReadNativeProgramFile and LoadScriptFile, so
 * the reader and the script loader are held to the same answer. The last test pins the check sum
 * to its published check value.
 */
#include "runtime/core/native_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/script_source.h"

namespace rt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The test's own executable stands for the runner: an ELF file with nothing behind it.
class NativeProgramFile : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes that run at the same time apart.
  // /proc/self/exe ties the fixture to Linux.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("native_program_test." + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ifstream in("/proc/self/exe", std::ios::binary);
    runtime_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Joins the bytes as a made program has them: the executable first, the part straight after it
  // with no padding.
  Bytes Made(const NativeProgram& program) const {
    Bytes file = runtime_;
    const Bytes part = NativeProgramPart(program);
    file.insert(file.end(), part.begin(), part.end());
    return file;
  }

  // Picks values that a careless format would lose: a word with a space, an empty word, a file
  // with a zero byte inside and a file with no content.
  static NativeProgram Sample() {
    NativeProgram p;
    p.image = ImageOfStoredLines(std::vector<uint8_t>{'=', 'B', 0, 'Q', 'U', 'I', 'T', 0});
    p.words = {"one", "zwei drei", ""};
    p.carries_drive = true;
    p.files = {{"A.TXT", {'a', 0, 'b'}}, {"SUB/DEEP/B.TXT", {}}};
    return p;
  }

  fs::path dir_;
  Bytes runtime_;
};

TEST_F(NativeProgramFile, WhatARuntimeCarriesComesBackWhole) {
  const std::string plain = Write("plain", runtime_);
  // Used for several reads in turn; ReadNativeProgram empties it first, so nothing carries over
  // from one to the next.
  NativeProgram read;
  std::string error;
  EXPECT_EQ(ReadNativeProgramFile(plain, read, error), NativeProgramKind::kPlainRuntime) << error;
  EXPECT_EQ(ElfImageSizeOfFile(plain), runtime_.size());

  const NativeProgram sample = Sample();
  const std::string made = Write("made", Made(sample));
  // ASSERT rather than EXPECT, since the comparisons below mean nothing if the read failed.
  ASSERT_EQ(ReadNativeProgramFile(made, read, error), NativeProgramKind::kProgram) << error;
  EXPECT_EQ(read.image, sample.image);
  EXPECT_EQ(read.words, sample.words);
  EXPECT_TRUE(read.carries_drive);
  ASSERT_EQ(read.files.size(), 2u);
  EXPECT_EQ(read.files[0].path, "A.TXT");
  EXPECT_EQ(read.files[0].bytes, sample.files[0].bytes);
  EXPECT_EQ(read.files[1].path, "SUB/DEEP/B.TXT");
  // The executable's own part ends where the runtime's did: a program made from a made
  // program copies only that part.
  EXPECT_EQ(ElfImageSizeOfFile(made), runtime_.size());

  Bytes image;
  ScriptFileKind kind = ScriptFileKind::kSource;
  ASSERT_TRUE(LoadScriptFile(made, image, error, &kind, &read)) << error;
  EXPECT_EQ(kind, ScriptFileKind::kNativeProgram);
  EXPECT_EQ(image, sample.image);
  // An intact executable without a part is no error for ReadNativeProgramFile, but the loader has
  // no script to give and must say so.
  EXPECT_FALSE(LoadScriptFile(plain, image, error));
  EXPECT_EQ(error, plain + ": an executable that carries no script (scriptrt --program makes one)");
}

// Whatever is wrong behind the executable, it is told, never read as a script.
TEST_F(NativeProgramFile, ADamagedOrCutProgramIsRefused) {
  const Bytes made = Made(Sample());
  const size_t part = made.size() - runtime_.size();
  const auto cut = [&made](size_t bytes) {
    return Bytes(made.begin(), made.end() - static_cast<long>(bytes));
  };
  // Flips a single bit, so the file keeps its size and only the content checks can notice.
  const auto flipped = [&made](size_t at) {
    Bytes b = made;
    b[at] ^= 0x10;
    return b;
  };
  Bytes unknown = runtime_;
  unknown.insert(unknown.end(), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  // Each change is aimed at one check. Byte 20 from the end is the first of the trailer's length
  // field. Byte 20 of the part lies behind the 8-byte marker and the first record's 8-byte head,
  // so the lengths still fit and only the check sum differs. Byte 2 of the part is inside the
  // start marker. The first 4096 bytes of the executable keep its ELF header but lose what the
  // header points to.
  const struct {
    const char* name;
    Bytes file;
    const char* what;
  } cases[] = {
      {"cut1", cut(1), "its end is missing (the file was cut short)"},
      {"cuthalf", cut(part / 2), "its end is missing (the file was cut short)"},
      {"length", flipped(made.size() - 20),
       "the length of its script part does not match the file"},
      {"crc", flipped(runtime_.size() + 20), "its script part does not match its check sum"},
      {"marker", flipped(runtime_.size() + 2), "its executable is followed by unknown bytes"},
      {"unknown", unknown, "its executable is followed by unknown bytes"},
      {"headers", Bytes(runtime_.begin(), runtime_.begin() + 4096),
       "an executable whose headers are not all in the file"},
  };
  for (const auto& c : cases) {
    const std::string path = Write(c.name, c.file);
    NativeProgram read;
    std::string error;
    EXPECT_EQ(ReadNativeProgramFile(path, read, error), NativeProgramKind::kDamaged) << c.name;
    EXPECT_EQ(error, path + ": a program made by --program, damaged or cut short: " + c.what)
        << c.name;
    Bytes image;
    // The loader must fail too, and leave no half-read script behind.
    EXPECT_FALSE(LoadScriptFile(path, image, error)) << c.name;
    EXPECT_TRUE(image.empty()) << c.name;
  }
}

// Three ways to the same answer: a text long enough for the magic to be compared, a path that
// cannot be opened, and a directory, which is no regular file.
TEST_F(NativeProgramFile, ASourceIsNoElfFile) {
  const std::string source = Write("a.script", {'Q', 'U', 'I', 'T', '\n'});
  NativeProgram read;
  std::string error;
  EXPECT_EQ(ReadNativeProgramFile(source, read, error), NativeProgramKind::kNotElf);
  EXPECT_EQ(ReadNativeProgramFile((dir_ / "none").string(), read, error),
            NativeProgramKind::kNotElf);
  EXPECT_EQ(ReadNativeProgramFile(dir_.string(), read, error), NativeProgramKind::kNotElf);
}

// "123456789" is the customary check input for CRC algorithms, and 0xCBF43926 its result for this
// one.
TEST(Crc32, IsTheUsualOne) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc32({reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
}

}  // namespace
}  // namespace rt
