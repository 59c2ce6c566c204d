// Every screen of a run (--screens): the screen each time the program begins to wait for a
// key (a pause, a menu, the viewer, a key wait), numbered from 1 in order. The target is
//   FILE.pdf      one PDF with a page for each screen (pdf_file.h);
//   PATTERN       a name with one %d (or %0Nd) for the number: shots/s%02d.png;
//   DIR           a folder, made when missing: DIR/screen-001.png, ...;
// with, for the last two, each screen a picture, a page or a text dump by the name's
// ending (as --dump; a folder's are pictures), and index.html beside them showing them all
// with the time of each on the run's clock. Each file is written whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/output_targets.h"
#include "hosts/pictures/pdf_file.h"
#include "hosts/pictures/screen_files.h"
#include "hosts/pictures/screen_picture.h"

namespace hosts {

// Where the screens of a --screens target go.
struct ScreensTarget {
  enum class Form : uint8_t { kPdf, kPattern, kFolder };
  Form form = Form::kFolder;
  std::string pdf;             // kPdf: the file
  std::string folder;          // kPattern, kFolder: the folder of the files and of index.html
  std::string prefix, suffix;  // a screen's name: prefix, its number, suffix
  int width = 0;               // the number's digits, zero-padded (0: as they come)
  ScreenFileFormat format = ScreenFileFormat::kPng;

  std::string FileName(int number) const;  // within `folder`
  std::string Path(int number) const;      // folder and name
  std::string IndexPath() const;           // kPattern, kFolder: folder/index.html
};

// Reads `text` as a --screens target. Nothing, with `error`, for a pattern with another %
// form than one %d or %0Nd (%% is a percent sign), or a name with nothing else to it.
std::optional<ScreensTarget> ParseScreensTarget(const std::string& text, std::string& error);

class ScreensWriter {
 public:
  // `inputs`: what the run reads, which no screen's file may replace (output_targets.h).
  ScreensWriter(ScreensTarget target, PictureOptions options, RunInputs inputs = {});

  // Makes the folder when it is missing. False and `error` ("cannot write screens TARGET:
  // reason") when it cannot be made or is no folder.
  bool Start(std::string& error);
  // The program begins to wait for a key showing `screen`, at `micros` on the run's clock.
  // A file that cannot be written is told at Finish; the screens after it still are.
  void Screen(const ScreenSnapshot& screen, int64_t micros);
  // Writes index.html or the PDF. False and `error` (the first failure of the run) when any
  // file could not be written.
  bool Finish(std::string& error);

  int count() const { return static_cast<int>(times_.size()); }

 private:
  ScreensTarget target_;
  PictureOptions options_;
  RunInputs inputs_;
  std::vector<int64_t> times_;  // of each screen
  PdfPages pdf_;
  std::string error_;
};

// index.html for `count` screens of `target` taken at `times` (microseconds).
std::string ScreensIndexPage(const ScreensTarget& target, const std::vector<int64_t>& times);

}  // namespace hosts
