// What the exporter and the player share, natively: the page's data and its base64, the
// page's drive, and the browser's keys as BIOS key codes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "hosts/web/browser_keys.h"
#include "hosts/web/page_data.h"
#include "hosts/web/page_drive.h"
#include "pc/dos_names.h"

namespace hosts {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

PageData SomeData() {
  PageData d;
  d.program = "studymenu";
  d.title = "studymenu";
  d.image = Bytes(" KoDe:NA1,1,hi\0QUIT");
  d.program_path = "C:\\STUDYMENU";
  d.words = {"M", "two words"};
  d.environment = {"PATH=C:\\"};
  d.current_directory = "SUB";
  d.mono = true;
  d.memory_kb = 256;
  d.mouse = PageMouse::kMotion;
  d.files = {{"SUB/A.TXT", Bytes("a\r\n")}, {"B.TXT", {}}};
  return d;
}

TEST(PageDataTest, WhatIsWrittenIsReadBack) {
  const std::optional<PageData> back = ReadPageData(WritePageData(SomeData()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->program, "studymenu");
  EXPECT_EQ(back->image, SomeData().image);
  EXPECT_EQ(back->words, SomeData().words);
  EXPECT_EQ(back->current_directory, "SUB");
  EXPECT_TRUE(back->mono);
  EXPECT_FALSE(back->blink);
  EXPECT_EQ(back->memory_kb, 256u);
  EXPECT_EQ(back->mouse, PageMouse::kMotion);
  ASSERT_EQ(back->files.size(), 2u);
  EXPECT_EQ(back->files[0].path, "SUB/A.TXT");
  EXPECT_EQ(back->files[0].bytes, Bytes("a\r\n"));
}

TEST(PageDataTest, DataThatIsNotAPagesIsRefused) {
  const std::vector<uint8_t> good = WritePageData(SomeData());
  // Cut anywhere, or with a byte more, it is not page data.
  for (size_t n = 0; n < good.size(); n += 7) {
    EXPECT_FALSE(ReadPageData(std::span(good).first(n))) << "cut at " << n;
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(ReadPageData(longer));
  // A count far beyond what follows, and values out of range.
  std::vector<uint8_t> huge = good;
  huge[std::string_view("textstage page 1\n").size()] = 0xFF;  // the program name's length
  huge[std::string_view("textstage page 1\n").size() + 3] = 0x7F;
  EXPECT_FALSE(ReadPageData(huge));
  PageData small = SomeData();
  small.memory_kb = 32;
  EXPECT_FALSE(ReadPageData(WritePageData(small)));
}

TEST(Base64Test, RoundTripsAndRefusesWhatIsNotBase64) {
  for (const std::string text : {"", "a", "ab", "abc", "abcd", "\xFF\x00\x80"}) {
    const std::vector<uint8_t> bytes = Bytes(text);
    EXPECT_EQ(FromBase64(Base64(bytes)), bytes) << Base64(bytes);
  }
  EXPECT_EQ(Base64(Bytes("ab")), "YWI=");
  EXPECT_EQ(FromBase64("YW\nI="), Bytes("ab"));  // line ends are skipped
  EXPECT_FALSE(FromBase64("YW<I"));
  EXPECT_FALSE(FromBase64("YQ==YQ=="));  // text after the padding
  EXPECT_FALSE(FromBase64("Y"));
}

TEST(PageDriveTest, FindsFilesAsDosDoesAndSaysWhyNot) {
  std::unique_ptr<pc::Drive> drive =
      MakePageDrive({{"Sub/Notes.txt", Bytes("notes")}, {"TOP.TXT", Bytes("top")}}, "sub");
  EXPECT_EQ(drive->CurrentDirectory(), std::vector<std::string>{"sub"});
  pc::DosError error = pc::DosError::kNone;
  std::unique_ptr<pc::OpenFile> file = drive->Open({"SUB", "NOTES.TXT"}, &error);
  ASSERT_NE(file, nullptr);
  uint8_t buffer[16];
  EXPECT_EQ(file->Read(buffer, 3), 3u);
  EXPECT_EQ(file->Read(buffer, 16), 2u);
  EXPECT_EQ(file->Read(buffer, 16), 0u);
  EXPECT_EQ(drive->Open({"sub", "none"}, &error), nullptr);
  EXPECT_EQ(error, pc::DosError::kFileNotFound);
  EXPECT_EQ(drive->Open({"none", "x"}, &error), nullptr);
  EXPECT_EQ(error, pc::DosError::kPathNotFound);
  EXPECT_EQ(drive->Open({"SUB"}, &error), nullptr);
  EXPECT_EQ(error, pc::DosError::kAccessDenied);
  EXPECT_TRUE(drive->IsDirectory({}));
  EXPECT_FALSE(drive->IsDirectory({"TOP.TXT"}));
  // A current directory that the files do not name is the root.
  EXPECT_TRUE(MakePageDrive({}, "gone")->CurrentDirectory().empty());
}

TEST(BrowserKeysTest, TheKeysAsTheTerminalHostGivesThem) {
  struct Case {
    std::string_view key;
    BrowserModifiers modifiers;
    std::optional<uint16_t> code;
  };
  const BrowserModifiers none, shift{true}, ctrl{false, true}, alt{false, false, true};
  const BrowserModifiers alt_graph{false, true, true}, meta{false, false, false, true};
  const Case cases[] = {
      {"a", none, 0x1E61},  // whatever key typed it: an AZERTY keyboard's a is an a
      {"A", shift, 0x1E41},
      {"1", none, 0x0231},
      {"!", shift, 0x0221},
      {" ", none, 0x3920},
      {"\xC3\xA9", none, 0x0082},  // é: code page 437's byte, as Alt and the keypad type it
      {"@", alt_graph, 0x0340},    // AltGr types the character it shows
      {"c", ctrl, 0x2E03},         // Ctrl-C is the script's
      {"C", BrowserModifiers{true, true}, 0x2E03},
      {"[", ctrl, 0x011B},
      {"1", ctrl, std::nullopt},
      {"Enter", none, 0x1C0D},
      {"Escape", none, 0x011B},
      {"Tab", none, 0x0F09},
      {"Tab", shift, 0x0F00},
      {"Backspace", none, 0x0E08},
      {"ArrowUp", none, 0x4800},
      {"ArrowLeft", ctrl, 0x7300},
      {"PageDown", none, 0x5100},
      {"Insert", none, 0x5200},
      {"Delete", none, 0x5300},
      {"F1", none, 0x3B00},
      {"F10", none, 0x4400},
      {"F1", shift, 0x5400},
      {"F2", ctrl, 0x5F00},
      {"F13", none, std::nullopt},
      {"x", alt, std::nullopt},  // Alt and Meta stay the browser's
      {"x", meta, std::nullopt},
      {"Dead", none, std::nullopt},
      {"Shift", shift, std::nullopt},
      {"\xE2\x82\xAC", none, std::nullopt},  // € is not in code page 437
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BiosKeyForBrowserKey(c.key, c.modifiers), c.code) << c.key;
  }
}

}  // namespace
}  // namespace hosts
