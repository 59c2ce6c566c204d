/*
 * Turns a screen snapshot into dump text and reads such text back. FormatDump writes a header, the
 * rows of characters, an empty line and the rows of attributes; ParseDump splits the text into
 * lines, checks their number and then takes the parts in the same order. Header and ParseHeader
 * must agree to the letter, so a change to one needs the same change in the other. The parsing
 * helpers return false on bad input, and ParseDump adds the number of the line.
 */
#include "hosts/screen_dump.h"

#include <algorithm>
#include <vector>

#include "hosts/output_file.h"
#include "pc/cp437.h"

namespace hosts {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string Header(const ScreenSnapshot& d) {
  std::string shape = "hidden";
  if (!d.cursor.hidden) {
    shape = std::to_string(d.cursor.start_line) + "-" + std::to_string(d.cursor.end_line);
  }
  return "screen mode=" + std::to_string(d.mode) + " page=" + std::to_string(d.page) +
         " cursor=" + std::to_string(d.cursor.row) + "," + std::to_string(d.cursor.column) +
         " shape=" + shape + " border=" + std::to_string(d.border) + "\n";
}

// Writes 80 glyphs, not 80 bytes: one outside ASCII takes several bytes in UTF-8, such as three
// for the line character of B3h.
void AppendCharacterRow(std::string& out, const ScreenSnapshot& screen, int row) {
  for (int c = 0; c < pc::kScreenColumns; ++c) {
    pc::AppendUtf8(out, pc::TextOfCharacter(screen.character(row, c)));
  }
  out += '\n';
}

void AppendAttributeRow(std::string& out, const ScreenSnapshot& screen, int row) {
  for (int c = 0; c < pc::kScreenColumns; ++c) {
    const uint8_t a = screen.attribute(row, c);
    // High half first: attribute 4Eh gives '4', then 'E'.
    out += kHexDigits[a >> 4];
    out += kHexDigits[a & 0x0F];
  }
  out += '\n';
}

}  // namespace

// With 25 rows this makes 1 + 25 + 1 + 25 = 52 lines, each ended by a newline, the last one too.
// ParseDump expects exactly this number.
std::string FormatDump(const ScreenSnapshot& screen) {
  std::string out = Header(screen);
  for (int r = 0; r < pc::kScreenRows; ++r) AppendCharacterRow(out, screen, r);
  out += '\n';
  for (int r = 0; r < pc::kScreenRows; ++r) AppendAttributeRow(out, screen, r);
  return out;
}

std::string FormatDump(const pc::Machine& m) { return FormatDump(TakeSnapshot(m)); }

bool WriteDumpBytes(const std::string& path, const std::string& bytes, std::string& error) {
  // The word "dump" is the kind of file named in the error message.
  return WriteOutputFile("dump", path, bytes, error);
}

bool WriteDump(const pc::Machine& m, const std::string& path, std::string& error) {
  return WriteDumpBytes(path, FormatDump(m), error);
}

namespace {

// Reads the header fields in order: literal text and decimal numbers.
struct HeaderReader {
  // A reference, so the line must outlive the reader.
  const std::string& text;
  size_t pos = 0;

  // Moves past `word` only when it is there; otherwise `pos` stays, so the caller can try
  // something else at the same place, as ParseShape does.
  bool Literal(std::string_view word) {
    if (text.compare(pos, word.size(), word) != 0) return false;
    pos += word.size();
    return true;
  }
  // Takes at most four digits, so the value stays within 9999 and can't overflow. Of "12345" it
  // reads 1234, and the 5 left over makes the next step fail. No digit at all is a failure, with
  // `out` set to 0.
  bool Number(int& out) {
    const size_t start = pos;
    out = 0;
    while (pos < text.size() && pos - start < 4 && text[pos] >= '0' && text[pos] <= '9') {
      out = out * 10 + (text[pos++] - '0');
    }
    return pos > start;
  }
};

bool ParseShape(HeaderReader& h, CursorState& cursor) {
  if (h.Literal("hidden")) {
    cursor.hidden = true;
    return true;
  }
  return h.Number(cursor.start_line) && h.Literal("-") && h.Number(cursor.end_line);
}

bool ParseHeader(const std::string& line, ScreenSnapshot& d) {
  HeaderReader h{line};
  // The && chain reads from left to right and stops at the first mismatch. The last test refuses
  // anything after the border number.
  return h.Literal("screen mode=") && h.Number(d.mode) && h.Literal(" page=") && h.Number(d.page) &&
         h.Literal(" cursor=") && h.Number(d.cursor.row) && h.Literal(",") &&
         h.Number(d.cursor.column) && h.Literal(" shape=") && ParseShape(h, d.cursor) &&
         h.Literal(" border=") && h.Number(d.border) && h.pos == line.size();
}

// One row of glyphs into the character bytes of row `r`.
bool ParseCharacterRow(const std::string& line, int r, ScreenSnapshot& d) {
  size_t pos = 0;
  for (int c = 0; c < pc::kScreenColumns; ++c) {
    const std::optional<char32_t> glyph = pc::DecodeUtf8(line, pos);
    const std::optional<uint8_t> byte = glyph ? pc::UnicodeToCp437(*glyph) : std::nullopt;
    if (!byte) return false;
    // The two bytes that a dump blanks are stored as a plain space here too, should their glyphs
    // stand in the text.
    d.cells[pc::CellOffset(r, c)] = (*byte == 0xFF || *byte == 0x00) ? 0x20 : *byte;
  }
  // Text left after the 80th glyph means that the row is too long.
  return pos == line.size();
}

// The value of one hex digit in either case, or -1 for another character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseAttributeRow(const std::string& line, int r, ScreenSnapshot& d) {
  // Checked first, as the loop indexes all 160 characters.
  if (line.size() != static_cast<size_t>(pc::kScreenColumns * 2)) return false;
  for (int c = 0; c < pc::kScreenColumns; ++c) {
    const int high = HexValue(line[static_cast<size_t>(c * 2)]);
    const int low = HexValue(line[static_cast<size_t>(c * 2 + 1)]);
    if (high < 0 || low < 0) return false;
    d.cells[pc::CellOffset(r, c) + 1] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

// A newline ends a line rather than starting another: "a\n\nb\n" gives "a", "" and "b". A last
// line without its newline is kept, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Counts lines from 1 in the message while `index` counts from 0. It returns false so that a
// caller can report and leave in one statement.
bool LineError(std::string& error, size_t index, std::string_view what) {
  error = "dump line " + std::to_string(index + 1) + ": " + std::string(what);
  return false;
}

}  // namespace

bool ParseDump(const std::string& text, ScreenSnapshot& dump, std::string& error) {
  constexpr size_t kRows = pc::kScreenRows;
  const std::vector<std::string> lines = SplitLines(text);
  // This comes before any use of `lines`, so the fixed indexes below are in range. On this failure
  // `dump` is untouched; later failures leave it partly filled.
  if (lines.size() != 2 * kRows + 2) {
    error = "a dump has " + std::to_string(2 * kRows + 2) + " lines, this one " +
            std::to_string(lines.size());
    return false;
  }
  // Clears what an earlier use left and sets the defaults, which a hidden cursor's shape keeps.
  dump = ScreenSnapshot{};
  if (!ParseHeader(lines[0], dump)) return LineError(error, 0, "not a dump header");
  for (int r = 0; r < pc::kScreenRows; ++r) {
    const size_t i = 1 + static_cast<size_t>(r);
    if (!ParseCharacterRow(lines[i], r, dump)) return LineError(error, i, "not 80 glyphs");
  }
  if (!lines[kRows + 1].empty()) return LineError(error, kRows + 1, "not empty");
  for (int r = 0; r < pc::kScreenRows; ++r) {
    const size_t i = kRows + 2 + static_cast<size_t>(r);
    if (!ParseAttributeRow(lines[i], r, dump)) return LineError(error, i, "not 160 hex digits");
  }
  return true;
}

}  // namespace hosts
