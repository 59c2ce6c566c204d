/*
 * Turns a snapshot of the screen into file bytes and writes them. WriteScreenFile picks the format
 * from the path, FormatScreenFile makes the bytes in memory, and only then is the file written, so
 * a failed encoding never touches it.
 */
#include "hosts/pictures/screen_files.h"

#include <algorithm>
#include <cctype>

#include "hosts/pictures/html_page.h"
#include "hosts/pictures/png_file.h"
#include "hosts/screen_dump.h"

namespace hosts {

namespace {

bool EndsWith(const std::string& path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  // Only the path's letters are lowered, so `ending` must be given in lower case: "END.PNG"
  // matches ".png". The size check above keeps the start from falling before the path's first
  // character.
  return std::equal(
      ending.begin(), ending.end(), path.end() - static_cast<long>(ending.size()),
      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

ScreenFileFormat FormatOfScreenFile(const std::string& path) {
  if (EndsWith(path, ".png")) return ScreenFileFormat::kPng;
  if (EndsWith(path, ".html")) return ScreenFileFormat::kHtml;
  return ScreenFileFormat::kText;
}

bool FormatScreenFile(const ScreenSnapshot& screen, ScreenFileFormat format,
                      const PictureOptions& options, std::string& bytes, std::string& error) {
  switch (format) {
    case ScreenFileFormat::kPng:
      return EncodePng(DrawScreen(screen, options), bytes, error);
    case ScreenFileFormat::kHtml:
      bytes = FormatHtmlPage(screen, options);
      return true;
    case ScreenFileFormat::kText:
      break;
  }
  bytes = FormatDump(screen);
  return true;
}

bool WriteScreenFile(const pc::Machine& m, const std::string& path, const PictureOptions& options,
                     std::string& error) {
  std::string bytes;
  if (!FormatScreenFile(TakeSnapshot(m), FormatOfScreenFile(path), options, bytes, error)) {
    // The encoder's reason does not name the file, so the path is put in front of it here.
    error = "cannot write dump " + path + ": " + error;
    return false;
  }
  return WriteDumpBytes(path, bytes, error);
}

}  // namespace hosts
