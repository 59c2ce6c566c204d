/*
 * Compares the literal positions and sizes of drawing, window and cursor commands with the area
 * they act on. CheckPlaces skips lines whose bytes depend on the run, turns the window state into
 * an Area, and picks a check by the command letter. Each check builds its own LineArguments and
 * reads the arguments in the command's order, since every read moves the shared cursor. Values
 * that are absent or known only at run time have no literal, and a test that needs such a value is
 * skipped unless the check puts a default in its place.
 */
#include "tools/check/check_places.h"

#include <algorithm>

#include "pc/text_page.h"
#include "runtime/core/core.h"
#include "runtime/core/cursor_commands.h"
#include "runtime/core/text_screen.h"
#include "runtime/drawing/banner_fonts.h"
#include "runtime/drawing/frames.h"
#include "runtime/drawing/windows.h"

namespace check {
namespace {

constexpr int kPageColumns = pc::kScreenColumns;
constexpr int kPageRows = pc::kScreenRows;
constexpr uint16_t kCentred = rt::kCentred;
using rt::Low;

// Where a line draws: the current window when it is known, else only the page.
struct Area {
  Window window;
  std::string name;
};

// "the 80 × 25 page"
std::string ThePage() {
  return "the " + std::to_string(kPageColumns) + " × " + std::to_string(kPageRows) + " page";
}

// The name goes into the messages as it stands. opened_at is a 0-based line index, so 1 is added
// for the reader.
Area AreaOf(const WindowState& state) {
  const Window w = state.known ? state.Current() : Window{};
  if (w.opened_at == kThePage) return {w, ThePage()};
  return {w, "the " + std::to_string(w.width) + " × " + std::to_string(w.height) +
                 " window of line " + std::to_string(w.opened_at + 1)};
}

std::string Number(uint16_t v) { return std::to_string(v); }
std::string Count(int n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

using Value = LineArguments::Value;

// A row argument that lies at or below the area's bottom: what the command then draws.
bool RowBelow(const Value& row, const Area& a, size_t i, const char* draws, Findings& f) {
  const std::optional<uint16_t> r = row.Literal();
  // Rows count from 0: in an area 10 rows high, row 9 passes and row 10 is reported.
  if (!r || Low(*r) < a.window.height) return false;
  f.Add(i, row.byte, row.end, Kind::kOutsideWindow,
        "row " + Number(Low(*r)) + " is below " + a.name + ": " + draws);
  return true;
}

bool ColumnPast(const Value& column, const Area& a, size_t i, const char* draws, Findings& f) {
  const std::optional<uint16_t> c = column.Literal();
  // kCentred is a request for centring and not a column, so it has to be let through before the
  // width is compared.
  if (!c || Low(*c) == kCentred || Low(*c) < a.window.width) return false;
  f.Add(i, column.byte, column.end, Kind::kOutsideWindow,
        "column " + Number(Low(*c)) + " is past the right edge of " + a.name + ": " + draws);
  return true;
}

// The prepared text of a text command (quotes and text functions done), as it will draw.
size_t PreparedLength(LineArguments& args, const CheckSetting& setting) {
  // The reader works on the state inside `args`, from its cursor on, so the arguments before the
  // text must have been read already. The cursor is looked at again afterwards, and the length
  // runs from there to the NUL or the buffer's end.
  rt::RuntimeState& state = args.state();
  // Without a reader the length is taken as 0, so no cut text is reported.
  if (setting.program->services.text_argument_reader == nullptr) return 0;
  setting.program->services.text_argument_reader(state);
  size_t n = 0;
  while (state.arg_cursor + n < state.line.size() && state.line[state.arg_cursor + n] != 0) ++n;
  return n;
}

void CheckText(Text line, size_t i, const Area& a, const CheckSetting& setting, Findings& f) {
  LineArguments args(line);
  args.SubLetter();
  const Value row = args.Next();
  const Value column = args.Next();
  if (RowBelow(row, a, i, "the text draws nothing", f)) return;
  if (ColumnPast(column, a, i, "the text draws nothing", f)) return;
  const std::optional<uint16_t> c = column.Literal();
  // An absent column means centred, and -1 marks a column known only at run time, for which the
  // room cannot be worked out.
  const int start = column.given ? (c ? Low(*c) : -1) : kCentred;
  if (start < 0) return;
  // Taken before PreparedLength, which runs the text reader on the same state.
  const size_t text_at = args.cursor();
  const int length = static_cast<int>(PreparedLength(args, setting));
  // Centred text has the whole width. At column 30 of a window 40 wide there is room for 10, so a
  // text of 13 characters has 3 cut.
  const int room = start == kCentred ? a.window.width : a.window.width - start;
  if (length > room) {
    f.Add(i, text_at, line.size(), Kind::kCutText,
          "the text runs past the right edge of " + a.name + ": " +
              Count(length - room, "character") + (length - room == 1 ? " is" : " are") + " cut");
  }
}

void CheckFrame(Text line, size_t i, const Area& a, Findings& f) {
  LineArguments args(line);
  const uint8_t sub = args.SubLetter();
  const Value row = args.Next();
  const Value column = args.Next();
  const Value width = args.Next();
  const Value height = args.Next();
  if (RowBelow(row, a, i, "the frame draws nothing", f)) return;
  if (ColumnPast(column, a, i, "the frame draws nothing", f)) return;
  // The larger form takes two more rows and two more columns than the line states.
  const int grow = sub == rt::kFrameLarger ? 2 : 0;
  const auto r = row.Literal(), h = height.Literal(), c = column.Literal(), w = width.Literal();
  // Row + height is one past the bottom row. Row 20 with height 5 just fits 25 rows, while the
  // larger form ends at row 20 + 5 + 2 - 1 = 26 and is reported.
  if (r && h && *h > 0 && Low(*r) + *h + grow > a.window.height) {
    f.Add(i, height.byte, height.end, Kind::kOutsideWindow,
          "the frame's bottom row " + std::to_string(Low(*r) + *h + grow - 1) + " is below " +
              a.name + ": its lower rows are cut");
  }
  if (c && w && Low(*w) > 0) {
    // A centred frame is measured from column 0, so it is reported only when it is wider than the
    // area itself.
    const int start = Low(*c) == kCentred ? 0 : Low(*c);
    const int right = start + Low(*w) + grow;
    if (right > a.window.width) {
      f.Add(i, width.byte, width.end, Kind::kOutsideWindow,
            "the frame reaches past the right edge of " + a.name + ": it is cut");
    }
  }
}

// Checks the rows and the columns apart, so a value missing for one does not stop the other.
void CheckMenu(Text line, size_t i, const Area& a, Findings& f) {
  LineArguments args(line);
  args.SubLetter();
  const Value row = args.Next();
  const Value column = args.Next();
  const Value width = args.Next();
  const Value rows = args.Next();
  const Value columns = args.Next(1, 1);
  args.Next();  // the time-out
  const Value trim = args.Next();
  const auto r = row.Literal(), c = column.Literal(), w = width.Literal(), n = rows.Literal();
  // Absent columns count as 1 and an absent trim as 0. One that is given but known only at run
  // time stays empty, which turns the width check off.
  const std::optional<uint16_t> k = columns.given ? columns.Literal() : std::optional<uint16_t>(1);
  const std::optional<uint16_t> t = trim.given ? trim.Literal() : std::optional<uint16_t>(0);
  if (r && n) {
    // A row count of 0 is checked as one row.
    const int items = std::max<int>(1, *n);
    if (Low(*r) + items > a.window.height) {
      f.Add(i, rows.byte, rows.end, Kind::kOutsideWindow,
            "the menu's " + std::to_string(items) + " rows from row " + Number(Low(*r)) +
                " reach below " + a.name);
    }
  }
  // The bar covers the first W - trim cells of an item; the rest of the item is only read.
  if (c && w && k && t && Low(*w) > 0 && Low(*k) > 0) {
    const int item = Low(*w);
    // The trim is held to item - 1, so the bar keeps at least one cell.
    const int bar = item - std::min<int>(Low(*t), item - 1);
    const int start = Low(*c) == kCentred ? 0 : Low(*c);
    // Only the last column's bar matters. From column 10 with 3 columns of width 20 and trim 2,
    // the sum is 10 + 40 + 18 = 68, so the bar ends at column 67.
    if (start + (Low(*k) - 1) * item + bar > a.window.width) {
      f.Add(i, width.byte, width.end, Kind::kOutsideWindow,
            "the menu's bar in its last column ends at column " +
                std::to_string(start + (Low(*k) - 1) * item + bar - 1) +
                ", past the right edge of " + a.name);
    }
  }
}

void CheckWindowOpen(Text line, size_t i, const WindowState& state, Findings& f) {
  LineArguments args(line);
  const uint8_t sub = args.SubLetter();
  // These forms get no check of position or size.
  if (sub == 0 || sub == rt::kWindowClose || sub == rt::kWindowForget ||
      sub == rt::kWindowNothing || sub == rt::kWindowMenu || sub == rt::kWindowShrink) {
    return;
  }
  const Value top = args.Next();
  const Value left = args.Next();
  const Value width = args.Next();
  const Value height = args.Next();
  if (const auto t = top.Literal(); t && Low(*t) >= kPageRows) {
    f.Add(i, top.byte, top.end, Kind::kOutsidePage,
          "top row " + Number(Low(*t)) + " is below " + ThePage() + ": the window opens at row " +
              std::to_string(kPageRows - 1));
  }
  if (const auto l = left.Literal(); l && Low(*l) != kCentred && Low(*l) >= kPageColumns) {
    f.Add(i, left.byte, left.end, Kind::kOutsidePage,
          "left column " + Number(Low(*l)) + " is past " + ThePage() +
              ": the window opens at column " + std::to_string(kPageColumns - 1));
  }
  // The tests above need only the page; how far the window is cut also depends on the current
  // window.
  if (!state.known) return;
  const std::optional<Window> opened = OpenedWindow(line, i, state.Current());
  if (!opened) return;
  // The asked width is compared with the one OpenedWindow gives: 40 asked and 30 opened is
  // reported. A window that still gets the full page width is not, so asking for more than the
  // page has stays silent.
  if (const auto w = width.Literal();
      w && Low(*w) > opened->width && opened->width < kPageColumns) {
    f.Add(i, width.byte, width.end, Kind::kOutsidePage,
          "the window reaches past the right edge of " + ThePage() + ": it is cut to " +
              Count(opened->width, "column"));
  }
  if (const auto h = height.Literal();
      h && Low(*h) > opened->height && opened->height < kPageRows) {
    f.Add(
        i, height.byte, height.end, Kind::kOutsidePage,
        "the window reaches below " + ThePage() + ": it is cut to " + Count(opened->height, "row"));
  }
}

// Only the row is checked. No sub-letter is read here, so the first argument starts right behind
// the command letter.
void CheckBanner(Text line, size_t i, const Area& a, Findings& f) {
  LineArguments args(line);
  const Value row = args.Next();
  args.Next();
  args.Next();
  RowBelow(row, a, i, "the banner draws nothing", f);
}

void CheckMarquee(Text line, size_t i, const Area& a, Findings& f) {
  LineArguments args(line);
  const Value row = args.Next();
  const Value column = args.Next();
  const Value width = args.Next();
  Value font = args.Next();
  // A fifth argument, when given, takes the font's place. If it is known only at run time the font
  // has no literal and the height check is skipped.
  if (const Value again = args.Next(); again.given) font = again;
  if (RowBelow(row, a, i, "the marquee's band lies outside it", f)) return;
  const auto r = row.Literal(), n = font.Literal();
  if (r && n) {
    // The height comes from the metrics of the style's base font.
    const int height = rt::MetricsOf(rt::StyleOfFontNumber(*n).base_font).height;
    if (Low(*r) + height > a.window.height) {
      f.Add(i, row.byte, row.end, Kind::kOutsideWindow,
            "the marquee's " + std::to_string(height) + " rows from row " + Number(Low(*r)) +
                " reach below " + a.name);
    }
  }
  // An absent width stands for the area's width less 1, which fits the inclusive last column
  // below.
  const std::optional<uint16_t> w =
      width.given ? width.Literal()
                  : std::optional<uint16_t>(static_cast<uint16_t>(a.window.width - 1));
  const std::optional<uint16_t> c = column.Literal();
  // An absent column is fine, as it means centred; a column known only at run time ends the check.
  if (!w || !(c || !column.given)) return;
  const int band = Low(*w);
  const int start =
      (!column.given || Low(*c) == kCentred) ? std::max(0, (a.window.width - band) / 2) : Low(*c);
  // The band runs from start to start + band inclusive, hence >=. A width of 60 centred in 80
  // columns starts at (80 - 60) / 2 = 10 and ends at column 70.
  if (start + band >= a.window.width) {
    f.Add(i, width.byte, width.end, Kind::kOutsideWindow,
          "the marquee's band, columns " + std::to_string(start) + " to " +
              std::to_string(start + band) + ", reaches past the right edge of " + a.name);
  }
}

void CheckCursor(Text line, size_t i, Findings& f) {
  LineArguments args(line);
  // All forms but the position-only one have an argument in front of the row, which must be read
  // past. The limits here are the page's, not the window's.
  if (args.SubLetter() != rt::kCursorPositionOnly) args.Next();
  const Value row = args.Next();
  const Value column = args.Next();
  if (const auto r = row.Literal(); r && Low(*r) >= kPageRows) {
    f.Add(i, row.byte, row.end, Kind::kOutsidePage,
          "row " + Number(Low(*r)) + " is below " + ThePage() + ": the cursor leaves it");
  }
  if (const auto c = column.Literal(); c && Low(*c) >= kPageColumns) {
    f.Add(i, column.byte, column.end, Kind::kOutsidePage,
          "column " + Number(Low(*c)) + " is past " + ThePage() + ": the cursor leaves it");
  }
}

}  // namespace

void CheckPlaces(const Script& script, size_t i, const WindowState& windows,
                 const CheckSetting& setting, Findings& f) {
  const Text line = script.line(i);
  // The empty test has to come first, since line[0] is read below. With a '%' form the stored
  // bytes are not the line that runs, so its arguments cannot be read here.
  if (line.empty() || IsEndLine(line) || HasExpansion(line)) return;
  const Area area = AreaOf(windows);
  switch (line[0]) {
    case 'N':
      return CheckText(line, i, area, setting, f);
    case '5':
      return CheckFrame(line, i, area, f);
    case 'K':
      return CheckMenu(line, i, area, f);
    case '`':
      return CheckWindowOpen(line, i, windows, f);
    case '4':
      return CheckBanner(line, i, area, f);
    case '2':
      return CheckMarquee(line, i, area, f);
    case '>':
      return CheckCursor(line, i, f);
    default:
      return;
  }
}

}  // namespace check
