/*
 * Builds a page as one string: a fixed style sheet, a pair of classes for each VGA colour, then
 * the rows of the screen. Each row turns its attributes into looks and joins neighbouring cells of
 * the same look into one span, which names its colours by class number. The cursor's cell gets a
 * span of its own with its scan lines as an inline background. Characters are converted to UTF-8
 * and escaped as they are appended.
 */
#include "hosts/pictures/html_page.h"

#include <cstdio>

#include "pc/cp437.h"
#include "pc/display_adapter.h"

namespace hosts {

namespace {

// Each cell box is one em of 16 pixels high; each row a line of 80 character widths, which
// the VGA font makes 9 pixels each. The page's own background is no VGA colour, so the
// screen's edge shows.
constexpr char kPageStart[] =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
    "<title>Text screen</title>\n<style>\n"
    "body{margin:0;padding:16px;background:#202020}\n"
    ".screen{display:inline-block;font:16px/16px \"Px IBM VGA9\",\"Px437 IBM VGA9\","
    "\"DejaVu Sans Mono\",monospace}\n"
    ".screen div{height:16px;width:80ch;overflow:hidden;white-space:pre}\n"
    ".screen span{display:inline-block;height:16px;vertical-align:top}\n"
    ".u{text-decoration:underline}\n";
constexpr char kPageEnd[] = "</div>\n</body></html>\n";

// Seven characters and the closing zero fill the buffer exactly; the mask keeps the number to six
// digits. 0xAA gives "#0000AA".
std::string Hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

// The class numbers are the palette indexes that OpenSpan writes, f for the text and b for the
// background, so the two must stay in step.
std::string ColourClasses() {
  std::string out;
  for (size_t i = 0; i < pc::kVgaColours.size(); ++i) {
    const std::string n = std::to_string(i);
    out += ".f" + n + "{color:" + Hex(pc::kVgaColours[i]) + "}.b" + n +
           "{background-color:" + Hex(pc::kVgaColours[i]) + "}\n";
  }
  return out;
}

// The cursor's scan lines as stripes of a background image, in the cell's foreground.
std::string CursorStyle(uint16_t lines, uint8_t foreground) {
  const std::string colour = Hex(pc::kVgaColours[foreground & 15u]);
  std::string stops;
  for (int y = 0; y < pc::kCellHeight;) {
    const bool on = (lines & (1u << y)) != 0;
    int end = y;
    while (end < pc::kCellHeight && ((lines & (1u << end)) != 0) == on) ++end;
    const std::string shade = on ? colour : "transparent";
    stops += "," + shade + " " + std::to_string(y * 100 / pc::kCellHeight) + "% " +
             std::to_string(end * 100 / pc::kCellHeight) + "%";
    y = end;
  }
  // The leading space separates this from the class attribute before it. The class's background
  // colour shows through the transparent stripes.
  return " style=\"background-image:linear-gradient(180deg" + stops + ")\"";
}

void AppendCharacter(std::string& out, uint8_t byte) {
  const char32_t glyph = pc::TextOfCharacter(byte);
  switch (glyph) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      pc::AppendUtf8(out, glyph);
  }
}

struct Run {
  pc::AttributeLook look;
  bool cursor = false;
  // glyph_shown is not compared: AppendRow gives a hidden glyph its background's colour and writes
  // a space, so the remaining fields say all that the span needs.
  bool operator==(const Run& other) const {
    return look.foreground == other.look.foreground && look.background == other.look.background &&
           look.underline == other.look.underline && cursor == other.cursor;
  }
};

std::string OpenSpan(const Run& run, uint16_t cursor_lines) {
  std::string out = "<span class=\"f" + std::to_string(run.look.foreground) + " b" +
                    std::to_string(run.look.background) + (run.look.underline ? " u" : "") + "\"";
  if (run.cursor) out += CursorStyle(cursor_lines, run.look.foreground);
  return out + ">";
}

// One row: runs of cells of one look, each a span.
void AppendRow(std::string& out, const ScreenSnapshot& screen, int row,
               const PictureOptions& options, uint16_t cursor_lines) {
  out += "<div>";
  Run open;
  for (int column = 0; column < kScreenColumns; ++column) {
    Run cell{pc::LookOfAttribute(screen.attribute(row, column), screen.mode, options.blink),
             cursor_lines != 0 && row == screen.cursor.row && column == screen.cursor.column};
    if (!cell.look.glyph_shown) cell.look.foreground = cell.look.background;
    // At column 0 nothing is open yet, and the default Run could happen to equal the first cell,
    // so the column is tested too. Eighty equal cells make one span; a cursor at column 10 makes
    // three: 0 to 9, 10, and 11 to 79.
    if (column == 0 || !(cell == open) || open.cursor) {
      if (column != 0) out += "</span>";
      out += OpenSpan(cell, cursor_lines);
      open = cell;
    }
    // A hidden glyph is written as a space, which keeps the later columns in place.
    AppendCharacter(out, cell.look.glyph_shown ? screen.character(row, column) : uint8_t{' '});
  }
  out += "</span></div>\n";
}

}  // namespace

std::string FormatHtmlPage(const ScreenSnapshot& screen, const PictureOptions& options) {
  // Worked out once for all rows; zero means that no cell is marked as the cursor.
  const uint16_t cursor_lines = ShownCursorLines(screen);
  std::string out =
      kPageStart + ColourClasses() + "</style></head><body>\n<div class=\"screen\">\n";
  for (int row = 0; row < kScreenRows; ++row) AppendRow(out, screen, row, options, cursor_lines);
  return out + kPageEnd;
}

}  // namespace hosts
