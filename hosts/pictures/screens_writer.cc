/*
 * Saves the screens of a run as numbered files with an index page, or as one PDF.
 * ParseScreensTarget turns the option's text into a target, which then names every file. Start
 * must come first, since it makes the folder; Screen then takes each screen in order, and Finish
 * writes the index or the PDF. The first error is kept in error_ and does not stop later screens
 * from being tried; Finish reports it.
 */
#include "hosts/pictures/screens_writer.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/output_file.h"
#include "pc/cp437.h"

namespace hosts {

namespace {

constexpr int kFolderDigits = 3;
constexpr char kFolderPrefix[] = "screen-";
constexpr char kIndexName[] = "index.html";

bool EndsWithPdf(const std::string& text) {
  if (text.size() < 4) return false;
  std::string end = text.substr(text.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".pdf";
}

// The folder part of `path` ("" for none) and the rest.
void Split(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  // "out/s%d.png" gives "out"; a slash at the very start is kept, so "/s%d.png" gives "/" and not
  // the empty folder.
  folder = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "%d" or "%0Nd" at `at` of `text`: its digits (0 for "%d") and its end; nothing else.
bool ReadNumberForm(const std::string& text, size_t at, int& width, size_t& end) {
  size_t i = at + 1;
  width = 0;
  if (i < text.size() && text[i] == '0') {
    ++i;
    // Stops once the width has two digits, so it stays below 100 and cannot overflow. "%0100d"
    // stops at 10, finds '0' instead of 'd' and is refused.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && width < 10) {
      width = width * 10 + (text[i++] - '0');
    }
    // Refuses "%0d", which asks for padding without a width.
    if (width == 0) return false;
  }
  if (i >= text.size() || text[i] != 'd') return false;
  end = i + 1;
  return true;
}

// A pattern's name: prefix, number, suffix, with "%%" read as "%".
bool ReadPattern(const std::string& name, ScreensTarget& target, std::string& error) {
  bool number = false;
  // Text goes to the prefix until the number is met, then to the suffix: "s%03d.html" gives "s",
  // width 3 and ".html".
  std::string* part = &target.prefix;
  for (size_t i = 0; i < name.size();) {
    if (name[i] != '%') {
      *part += name[i++];
      continue;
    }
    // Tested before the number form, so that a doubled percent sign is not taken for a bad number.
    if (i + 1 < name.size() && name[i + 1] == '%') {
      *part += '%';
      i += 2;
      continue;
    }
    size_t end = 0;
    if (number || !ReadNumberForm(name, i, target.width, end)) {
      error = "a pattern takes one %d (or %0Nd, such as %03d) for the number; %% is a percent sign";
      return false;
    }
    number = true;
    part = &target.suffix;
    i = end;
  }
  // Reached by a name whose percent signs are all doubled, such as "100%%.png".
  if (!number) {
    error = "a pattern takes one %d for the number";
    return false;
  }
  return true;
}

std::string Clock(int64_t micros) {
  // Rounds to the nearest hundredth before splitting, so 59,996,000 microseconds give 6000
  // hundredths and "1:00.00", never "0:60.00". Minutes are not turned into hours: 61,234,567 gives
  // "1:01.23".
  const int64_t hundredths = (micros + 5000) / 10000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(hundredths / 6000),
                static_cast<long long>(hundredths / 100 % 60),
                static_cast<long long>(hundredths % 100));
  return text;
}

// `text` with the characters that mean something in HTML written as references.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A file name as a relative URL: every byte but the unreserved ones as %XX.
std::string Url(const std::string& name) {
  std::string out;
  for (const char c : name) {
    // Unsigned because isalnum must not get a negative value, and because a negative char would
    // print as more than two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      // Room for the percent sign, two digits and the closing null.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string ScreensTarget::FileName(int number) const {
  std::string digits = std::to_string(number);
  // Pads but never cuts: with width 3, 7 becomes "007" and 1000 stays "1000".
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return prefix + digits + suffix;
}

std::string ScreensTarget::Path(int number) const { return Joined(folder, FileName(number)); }

std::string ScreensTarget::IndexPath() const { return Joined(folder, kIndexName); }

std::optional<ScreensTarget> ParseScreensTarget(const std::string& text, std::string& error) {
  ScreensTarget target;
  if (text.empty()) {
    error = "needs a folder, a pattern with %d or a .pdf file";
    return std::nullopt;
  }
  // Comes before the search for '%', so a percent sign in a PDF's name is an ordinary character.
  if (EndsWithPdf(text)) {
    target.form = ScreensTarget::Form::kPdf;
    target.pdf = text;
    return target;
  }
  std::string name;
  Split(text, target.folder, name);
  if (text.find('%') == std::string::npos) {
    target.form = ScreensTarget::Form::kFolder;
    // The whole text is the folder, in place of the part Split took: "out/run" means files in
    // "out/run", not in "out".
    target.folder = text;
    target.prefix = kFolderPrefix;
    target.width = kFolderDigits;
    target.suffix = ".png";
    return target;
  }
  target.form = ScreensTarget::Form::kPattern;
  if (target.folder.find('%') != std::string::npos) {
    error = "the %d goes in the file's name, not in its folder";
    return std::nullopt;
  }
  if (!ReadPattern(name, target, error)) return std::nullopt;
  // Only the text after the number counts: "s%d.html" makes HTML pages, but "a.png%d" makes text
  // dumps.
  target.format = FormatOfScreenFile(target.suffix);
  return target;
}

ScreensWriter::ScreensWriter(ScreensTarget target, PictureOptions options, RunInputs inputs)
    : target_(std::move(target)), options_(options), inputs_(std::move(inputs)) {}

bool ScreensWriter::Start(std::string& error) {
  // A PDF needs no folder made for it here, and an empty folder means the current one.
  if (target_.form == ScreensTarget::Form::kPdf || target_.folder.empty()) return true;
  struct stat seen {};
  if (stat(target_.folder.c_str(), &seen) != 0) {
    // Makes only the last folder of the path; when its parent is missing too, mkdir fails and its
    // errno gives the reason below.
    if (errno == ENOENT && mkdir(target_.folder.c_str(), 0777) == 0) return true;
    error = "cannot write screens " + target_.folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(seen.st_mode)) {
    error = "cannot write screens " + target_.folder + ": not a folder";
    return false;
  }
  return true;
}

void ScreensWriter::Screen(const ScreenSnapshot& screen, int64_t micros) {
  // Added before anything can fail, so that entry i of the list stays screen i + 1 on the index
  // page.
  times_.push_back(micros);
  if (target_.form == ScreensTarget::Form::kPdf) {
    pdf_.Add(DrawScreen(screen, options_));
    return;
  }
  std::string bytes, error;
  const std::string path = target_.Path(count());
  // Checked against the run's inputs before any bytes are made; a refusal skips both the
  // formatting and the writing.
  if (!CheckOutputTarget("--screens " + path, path, inputs_, error)) {
    error = "not written: " + error;
  } else if (!FormatScreenFile(screen, target_.format, options_, bytes, error)) {
    error = "cannot write screen " + path + ": " + error;
  } else {
    WriteOutputFile("screen", path, bytes, error);
  }
  // Keeps the first failure, which later ones do not replace.
  if (error_.empty()) error_ = error;
}

// The PDF reaches the disk only here, in one piece. The index is written even if some screen
// failed, and an error from this step counts only when there was none before. `error` is always
// set, to an empty string on success.
bool ScreensWriter::Finish(std::string& error) {
  if (target_.form == ScreensTarget::Form::kPdf) {
    std::string failed;
    if (!WriteOutputFile("screens", target_.pdf, pdf_.Finish(), failed) && error_.empty()) {
      error_ = failed;
    }
  } else {
    std::string failed;
    if (!WriteOutputFile("screens index", target_.IndexPath(), ScreensIndexPage(target_, times_),
                         failed) &&
        error_.empty()) {
      error_ = failed;
    }
  }
  error = error_;
  return error_.empty();
}

std::string ScreensIndexPage(const ScreensTarget& target, const std::vector<int64_t>& times) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<title>Screens of a run</title>\n<style>\n"
      "body{margin:0;padding:16px;background:#202020;color:#AAAAAA;font-family:sans-serif}\n"
      "figure{margin:0 0 24px 0}figcaption{margin:4px 0}\n"
      "img,iframe{display:block;border:0;width:720px;height:400px;background:#000}\n"
      "iframe{width:760px;height:440px}\n"
      "</style></head><body>\n<h1>Screens of a run</h1>\n<p>" +
      std::to_string(times.size()) + (times.size() == 1 ? " screen" : " screens") +
      ", each as the program began to wait for a key, with its time on the run's clock.</p>\n";
  for (size_t i = 0; i < times.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    // The name without its folder, since the index lies in the same folder and its links are
    // relative.
    const std::string name = target.FileName(number);
    // First made a URL, then escaped for the attribute: "a b#1.png" becomes "a%20b%231.png", where
    // a bare '#' would have started a fragment.
    const std::string url = Escaped(Url(name));
    // Holds only fixed words, digits, ':' and '.', so it can go into the attributes below without
    // escaping.
    const std::string caption = "Screen " + std::to_string(number) + " at " + Clock(times[i]);
    page += "<figure id=\"s" + std::to_string(number) + "\"><figcaption>" + caption +
            " (<a href=\"" + url + "\">" + Escaped(pc::ShowableText(name)) + "</a>)</figcaption>\n";
    switch (target.format) {
      case ScreenFileFormat::kPng:
        page += "<img src=\"" + url + "\" width=\"720\" height=\"400\" alt=\"" + caption + "\">\n";
        break;
      case ScreenFileFormat::kHtml:
        page += "<iframe src=\"" + url + "\" title=\"" + caption + "\"></iframe>\n";
        break;
      // A text dump is not embedded; its figure has just the caption with the link.
      case ScreenFileFormat::kText:
        break;
    }
    page += "</figure>\n";
  }
  return page + "</body></html>\n";
}

}  // namespace hosts
