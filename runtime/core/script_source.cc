#include "runtime/core/script_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "pc/cp437.h"
#include "runtime/core/native_program.h"
#include "runtime/core/runtime_state.h"
#include "runtime/core/script_bytes.h"

namespace rt {
namespace {

// Editors on some systems put a byte order mark in front of UTF-8 text. It is not part of
// the first line, so it is dropped rather than reported as a character without a byte.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Where(const std::string& name, std::size_t line) {
  return name + ":" + std::to_string(line) + ": ";
}

std::string Where(const std::string& name, std::size_t line, std::size_t column) {
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::string CodePointName(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  return hex;
}

// The lines of `text`: split at "\n", one "\r" before it dropped; a final line end starts
// no further line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The code page 437 byte of `c`, or nothing with `what` saying why it has none.
std::optional<uint8_t> ScriptByte(char32_t c, std::string& what) {
  if (c == 0) {
    what = "a NUL character (U+0000): a script line cannot hold one";
    return std::nullopt;
  }
  const std::optional<uint8_t> byte = pc::UnicodeToCp437(c);
  if (!byte) {
    // A control character is named only: shown raw, it would act on the user's terminal.
    what = "character " + CodePointName(c);
    if (!pc::IsControlCharacter(c)) {
      what += " (";
      pc::AppendUtf8(what, c);
      what += ")";
    }
    what += " has no code page 437 byte";
  }
  return byte;
}

// Appends one source line as code page 437 bytes and its NUL; false with `what` set and
// `column` at the character that has no byte.
bool AppendLine(std::string_view line, std::vector<uint8_t>& image, std::size_t& column,
                std::string& what) {
  const std::string text(line);
  std::size_t pos = 0;
  for (column = 1; pos < text.size(); ++column) {
    const std::optional<char32_t> c = pc::DecodeUtf8(text, pos);
    if (!c) {
      what = "malformed UTF-8";
      return false;
    }
    const std::optional<uint8_t> byte = ScriptByte(*c, what);
    if (!byte) return false;
    image.push_back(*byte);
  }
  image.push_back(0);
  return true;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Editors often leave blank lines at the end of a file; behind the end line no line ever
// runs, so they are left out of the image (and out of the end-line test).
void DropTrailingBlankLines(std::vector<std::string_view>& lines) {
  while (!lines.empty() && IsBlankLine(lines.back())) lines.pop_back();
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// What `status` shows other than a regular file, as a refusal names it; empty for one.
std::string NotAFile(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return "";
  if (S_ISDIR(status.st_mode)) return "is a directory";
  if (S_ISFIFO(status.st_mode)) return "is a FIFO";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "is a device";
  if (S_ISSOCK(status.st_mode)) return "is a socket";
  return "is not a regular file";
}

bool RefuseUnlessAFile(const std::string& path, const struct stat& status, std::string& error) {
  const std::string kind = NotAFile(status);
  if (!kind.empty()) error = path + ": " + kind + ", not a script file";
  return kind.empty();
}

// Reads at most kMaxScriptSourceBytes of `path`; false with `error` naming the file. Only a
// regular file is read: a directory, a FIFO, a device or a socket is refused before it is
// opened (a FIFO's open waits for a writer, a device's reads may never end), and what was
// opened is looked at again, as the name may have been given to a FIFO in between; the
// open itself never waits.
bool ReadSource(const std::string& path, std::string& text, std::string& error) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !RefuseUnlessAFile(path, status, error)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open the script: " + std::strerror(errno);
    return false;
  }
  if (fstat(fd, &status) != 0 || !RefuseUnlessAFile(path, status, error)) {
    if (error.empty()) error = path + ": cannot read the script: " + std::strerror(errno);
    close(fd);
    return false;
  }
  const std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
  if (!file) {
    error = path + ": cannot read the script: " + std::strerror(errno);
    close(fd);
    return false;
  }
  // Read into a buffer that doubles as the file fills it, to one byte past the largest
  // script: a buffer of the largest size would be filled (its pages touched) for any.
  size_t used = 0;
  for (size_t room = 4096;; room *= 2) {
    const size_t want = std::min(room, kMaxScriptSourceBytes + 1);
    text.resize(want);
    used += std::fread(text.data() + used, 1, want - used, file.get());
    if (used < want || want == kMaxScriptSourceBytes + 1) break;
  }
  text.resize(used);
  if (std::ferror(file.get())) {
    error = path + ": cannot read the script: " + std::strerror(errno);
    return false;
  }
  if (text.size() > kMaxScriptSourceBytes) {
    error = path + ": the script is too large (more than " + std::to_string(kMaxScriptSourceBytes) +
            " bytes)";
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> ImageOfStoredLines(std::span<const uint8_t> stored_lines) {
  std::vector<uint8_t> image(rt::kScriptMarkerSize + stored_lines.size());
  std::copy_n(rt::kScriptMarker, rt::kScriptMarkerSize, image.begin());
  std::copy(stored_lines.begin(), stored_lines.end(), image.begin() + rt::kScriptMarkerSize);
  return image;
}

bool BuildScriptImage(std::string_view text, const std::string& name_for_errors,
                      std::vector<uint8_t>& image, std::string& error) {
  image.clear();
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string_view> lines = SplitLines(text);
  DropTrailingBlankLines(lines);
  if (lines.empty()) {
    error = Where(name_for_errors, 1) + "the script is empty: it needs at least the end line QUIT";
    return false;
  }
  image = ImageOfStoredLines({});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string what;
    std::size_t column = 0;
    if (!AppendLine(lines[i], image, column, what)) {
      error = Where(name_for_errors, i + 1, column) + what;
      image.clear();
      return false;
    }
  }
  if (!IsEndLine(lines.back())) {
    error = Where(name_for_errors, lines.size()) +
            "the last line is not the end line (a line beginning \"" + std::string(kEndLineStart) +
            "\", such as QUIT)";
    image.clear();
    return false;
  }
  return true;
}

bool LoadScriptSource(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
  image.clear();
  if (path.empty()) {
    error = "an empty file name names no script";
    return false;
  }
  std::string text;
  return ReadSource(path, text, error) && BuildScriptImage(text, path, image, error);
}

bool ScriptFromProgramFile(std::span<const uint8_t> file, const std::string& name_for_errors,
                           std::vector<uint8_t>& image, std::string& error) {
  image.clear();
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  const std::string_view marker(kScriptMarker, kScriptMarkerSize);
  const std::size_t at = bytes.find(marker);
  if (at == std::string_view::npos) {
    error = name_for_errors + ": a DOS program file without a script: no marker \" KoDe:\" in it";
    return false;
  }
  std::size_t line = at + marker.size();
  while (line < bytes.size()) {
    const std::size_t nul = bytes.find('\0', line);
    if (nul == std::string_view::npos) break;
    if (IsEndLine(bytes.substr(line, nul - line))) {
      image.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(nul + 1));
      return true;
    }
    line = nul + 1;
  }
  error = name_for_errors + ": the script behind the marker \" KoDe:\" at offset " +
          std::to_string(at) + " has no end line (a NUL-ended line beginning \"" +
          std::string(kEndLineStart) + "\")";
  return false;
}

bool HasDosProgramHeader(std::span<const uint8_t> file) {
  constexpr std::size_t kFixedHeaderBytes = 28;
  constexpr std::size_t kPageBytes = 512;
  constexpr std::size_t kParagraphBytes = 16;
  if (file.size() < kFixedHeaderBytes || file[0] != 'M' || file[1] != 'Z') return false;
  const auto word = [file](std::size_t at) {
    return static_cast<std::size_t>(file[at] | file[at + 1] << 8);
  };
  const std::size_t last_page = word(2), pages = word(4), header = word(8) * kParagraphBytes;
  if (last_page >= kPageBytes || pages == 0) return false;
  const std::size_t program = (pages - 1) * kPageBytes + (last_page == 0 ? kPageBytes : last_page);
  return header >= kFixedHeaderBytes && header <= file.size() && program >= header;
}

bool LoadScriptFile(const std::string& path, std::vector<uint8_t>& image, std::string& error,
                    ScriptFileKind* kind, NativeProgram* native) {
  image.clear();
  if (kind != nullptr) *kind = ScriptFileKind::kSource;
  if (path.empty()) {
    error = "an empty file name names no script";
    return false;
  }
  NativeProgram carried;
  std::string native_error;
  switch (ReadNativeProgramFile(path, carried, native_error)) {
    case NativeProgramKind::kProgram:
      if (kind != nullptr) *kind = ScriptFileKind::kNativeProgram;
      image = carried.image;
      if (native != nullptr) *native = std::move(carried);
      return true;
    case NativeProgramKind::kPlainRuntime:
      native_error = path + ": an executable that carries no script (scriptrt --program makes one)";
      break;
    case NativeProgramKind::kDamaged:
      if (native_error.empty()) native_error = path + ": a program made by --program, damaged";
      break;
    case NativeProgramKind::kNotElf:
      native_error.clear();
      break;
  }
  std::string text;
  if (!ReadSource(path, text, error)) {
    if (!native_error.empty()) error = native_error;
    return false;
  }
  if (!native_error.empty()) {
    // A source's first line may begin with the bytes that mark an executable (7Fh is a
    // glyph): when the file builds as a source, it is one; else the executable's fault.
    if (BuildScriptImage(text, path, image, error)) return true;
    error = native_error;
    return false;
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const bool header = HasDosProgramHeader(bytes);
  const std::string_view marker(kScriptMarker, kScriptMarkerSize);
  if (header && text.find(marker) != std::string::npos) {
    if (ScriptFromProgramFile(bytes, path, image, error)) {
      if (kind != nullptr) *kind = ScriptFileKind::kProgramFile;
      return true;
    }
    // Its script has no NUL-ended end line. A source holds no NUL at all, yet its first
    // bytes can read as a DOS program header (SOH and other control characters are text):
    // when the file builds as a source, it is one.
    const std::string program_error = error;
    if (BuildScriptImage(text, path, image, error)) {
      error.clear();
      return true;
    }
    if (kind != nullptr) *kind = ScriptFileKind::kProgramFile;
    error = program_error;
    return false;
  }
  if (BuildScriptImage(text, path, image, error)) return true;
  if (!text.starts_with(kDosProgramSignature)) return false;
  error = path + ": neither a DOS program file with a script (" +
          (header ? "no marker \" KoDe:\" in it" : "no DOS program header") +
          ") nor a script source (" + error + ")";
  return false;
}

std::string ScriptImageToSource(std::span<const uint8_t> image) {
  std::string source;
  const std::size_t start = std::min(image.size(), kScriptMarkerSize);
  bool line_open = false;
  for (const uint8_t byte : image.subspan(start)) {
    if (byte == 0) {
      source += '\n';
      line_open = false;
    } else {
      pc::AppendUtf8(source, pc::kCp437ToUnicode[byte]);
      line_open = true;
    }
  }
  if (line_open) source += '\n';
  return source;
}

}  // namespace rt
