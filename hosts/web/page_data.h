// What a web page carries besides the player: which program runs, how the PC is set up,
// the script (for the general runner) and the files of drive C:. The exporter writes it
// and the player reads it back; on the page it travels as base64 text in a data block, so
// nothing of it is ever read as markup or code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hosts {

// The mouse as the page offers it (--mouse): none, the pointer's buttons and wheel only,
// or the PC's push-to-move mouse.
enum class PageMouse : uint8_t { kOff = 0, kClick = 1, kMotion = 2 };

struct PageFile {
  std::string path;            // components from the drive's root, '/' between them
  std::vector<uint8_t> bytes;  // the file's contents
};

struct PageData {
  std::string program = "scriptrt";      // the player's program: scriptrt, studymenu, diskintro
  std::string title;                     // the page's title (shown as text)
  std::vector<uint8_t> image;            // the script image; empty: the program's own
  std::string program_path;              // the program's DOS path ("C:\STUDYMENU")
  std::vector<std::string> words;        // the command line, code page 437
  std::vector<std::string> environment;  // NAME=value, code page 437
  std::string current_directory;         // components from the root, '/' between them
  bool mono = false;
  bool blink = false;
  unsigned memory_kb = 640;
  PageMouse mouse = PageMouse::kClick;
  std::vector<PageFile> files;
};

// The bytes of `data`; ReadPageData gives it back.
std::vector<uint8_t> WritePageData(const PageData& data);
// Nothing when `bytes` are not page data (a wrong marker, a field cut short, a value out
// of range).
std::optional<PageData> ReadPageData(std::span<const uint8_t> bytes);

// Base64 (RFC 4648, with padding), and back; nothing for text that is not base64 (blanks
// and line ends are skipped).
std::string Base64(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> FromBase64(std::string_view text);

}  // namespace hosts
