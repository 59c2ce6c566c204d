#include "runtime/drawing/banner_commands.h"

#include <algorithm>
#include <optional>

#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/core/text_screen.h"
#include "runtime/drawing/banner_fonts.h"
#include "runtime/values/text.h"

namespace rt {
namespace {

bool IsMonochrome(const RuntimeState& rt) { return rt.screen_segment == pc::kMonoTextSegment; }

// Font set-up of both commands: ShadowFlag, the shadow attributes and BannerFont (reduced
// to the base font). Nothing to draw with when the program lacks the base font; ShadowFlag
// and the attributes keep what the set-up gave them all the same, so font number 7 in a
// program without base font 2 still turns two-colour drawing on for later text, while 2,
// 5, 10, 12 and 14 turn it off.
std::optional<BannerFont> SetUpFont(RuntimeState& rt, uint16_t font_number) {
  const FontStyle style = StyleOfFontNumber(font_number);
  rt.shadow_flag = 0;
  if (style.sets_shadow_attributes) {
    const uint8_t i = Low(rt.var('I'));
    const uint8_t j = Low(rt.var('J'));
    rt.shadow_attr_a = ShadowAttrAFor(i, j);
    rt.shadow_attr_b = ShadowAttrBFor(i, j);
  }
  rt.shadow_flag = (style.two_colour && !IsMonochrome(rt)) ? 1 : 0;
  rt.banner_font = style.base_font;
  const size_t index = static_cast<size_t>(style.base_font - 1);
  const bool present = (rt.options.font_mask >> index) & 1;
  if (!present || rt.services.fonts[index].empty()) return std::nullopt;
  return BannerFont{rt.services.fonts[index], MetricsOf(style.base_font).spacing, style.line_set};
}

uint16_t ReadFontNumber(RuntimeState& rt) {
  return ReadArgument(rt, rt.banner_font, rt.banner_font).value;
}

// ---- Banner ('4') ----------------------------------------------------------------------

// Lays the text at ArgCursor; returns the banner's width. Laying stops at the work area's
// right edge, so a banner wider than 80 columns is cut there.
int AssembleBanner(RuntimeState& rt, const BannerFont& font) {
  ClearWorkArea(rt.banner_area);
  int pen = 0;
  for (uint32_t pos = rt.arg_cursor; pen < kBannerAreaColumns; ++pos) {
    const std::optional<int> next = LayCharacter(rt.banner_area, font, LineAt(rt, pos), pen);
    if (!next) break;
    pen = *next;
  }
  return std::min(pen, kBannerAreaColumns);
}

// Only the first 79 cells decide whether a row is blank, as the banner always has: a row
// whose one mark is in column 79 of an 80-column banner is left out.
bool RowLeftOut(const std::array<uint8_t, kBannerAreaColumns>& row, int width) {
  const auto end = row.begin() + std::min(width, kBannerAreaColumns - 1);
  return std::all_of(row.begin(), end, [](uint8_t c) { return c == kBlankCell; });
}

// DrawRow goes down one row for every work-area row, drawn or left out; it stops at 255
// rather than wrap round to the window's top.
void DrawBannerRows(RuntimeState& rt, int width) {
  if (rt.services.text_writer == nullptr) return;
  const int top = Low(rt.var('B'));
  for (int row = 0; row < kBannerAreaRows && top + row <= 0xFF; ++row) {
    const auto& cells = rt.banner_area[static_cast<size_t>(row)];
    if (RowLeftOut(cells, width)) continue;
    rt.draw_row = static_cast<uint8_t>(top + row);
    rt.text_source = std::span<const uint8_t>(cells.data(), static_cast<size_t>(width));
    rt.text_mode = 0;
    rt.services.text_writer(rt);
  }
}

// ---- Marquee ('2') ---------------------------------------------------------------------

// The band on the screen, in screen rows and columns: `rows` rows from `top`, columns `left`
// to `right`, the newest column entering at `right`. A band reaching past the screen's
// right edge is clipped so that its newest column is the screen's last one; rows below the
// screen are left out. (The window does not clip it, as it never has.)
struct Band {
  int top = 0, rows = 0, left = 0, right = 0;
};

Band PlaceBand(const RuntimeState& rt, int column, int width, int height) {
  Band band;
  band.top = rt.window_top + rt.draw_row;
  band.rows = std::clamp(pc::kScreenRows - band.top, 0, height);
  band.left = rt.window_left + column;
  band.right = std::min(band.left + width, pc::kScreenColumns - 1);
  if (band.left >= pc::kScreenColumns) band.rows = 0;
  return band;
}

// Width: empty is the window's width less one; relative forms count from CurrentWidth.
uint8_t ReadBandWidth(RuntimeState& rt) {
  const uint8_t fallback = Low(static_cast<uint16_t>(rt.window_width - 1));
  rt.current_width = Low(ReadArgument(rt, rt.current_width, fallback).value);
  return rt.current_width;
}

// A centred band: (WindowWidth - w) div 2, or 0 for a band wider than the window.
uint8_t BandColumn(RuntimeState& rt, uint8_t width) {
  if (Low(rt.var('C')) == kCentred) {
    rt.var('C') =
        width > rt.window_width ? 0 : Low(static_cast<uint16_t>((rt.window_width - width) / 2));
  }
  return Low(rt.var('C'));
}

// The font is read a second time at the start of the text: a number there replaces it and
// is not part of the text; relative forms count from the font just read.
uint16_t ReadMarqueeFont(RuntimeState& rt) {
  const uint16_t first = ReadFontNumber(rt);
  const Argument again = ReadArgument(rt, Low(first), Low(first));
  return again.given ? again.value : first;
}

bool SameClockReading(const platform::TimeOfDay& a, const platform::TimeOfDay& b) {
  return a.seconds == b.seconds && a.hundredths == b.hundredths;
}

// The pace: the next vertical retrace on a colour adapter, the next change of the DOS time
// on a monochrome one. Both polls let the PC wait for the next change.
void WaitForStep(RuntimeState& rt) {
  if (!IsMonochrome(rt)) {
    platform::WaitRetrace(*rt.pc);
    return;
  }
  const platform::TimeOfDay start = platform::GetTime(*rt.pc);
  while (SameClockReading(platform::GetTime(*rt.pc), start)) platform::DosIdle(*rt.pc);
}

// Moves each band row one cell left and enters the work area's column 0 at the right.
void ScrollBand(RuntimeState& rt, const Band& band) {
  const TextScreen screen = ScreenView(rt);
  for (int i = 0; i < band.rows; ++i) {
    const int row = band.top + i;
    const std::span<uint8_t> run = screen.Cells(row, band.left, band.right - band.left + 1);
    std::copy(run.begin() + pc::kCellBytes, run.end(), run.begin());
    const Cell cell = TranslateBannerCode(rt, rt.banner_area[static_cast<size_t>(i)][0]);
    screen.Character(row, band.right) = cell.character;
    screen.Attribute(row, band.right) = cell.attribute;
  }
}

void ShiftWorkArea(BannerWorkArea& area) {
  for (auto& row : area) {
    std::copy(row.begin() + 1, row.end(), row.begin());
    row.back() = kBlankCell;
  }
}

void MarqueeStep(RuntimeState& rt, const Band& band) {
  WaitForStep(rt);
  ScrollBand(rt, band);
  ShiftWorkArea(rt.banner_area);
}

}  // namespace

void BannerCommand(RuntimeState& rt) {
  ReadPosition(rt);
  const std::optional<BannerFont> font = SetUpFont(rt, ReadFontNumber(rt));
  if (!font) return;
  DrawBannerRows(rt, AssembleBanner(rt, *font));
  rt.draw_row = Low(rt.var('B'));
}

void MarqueeCommand(RuntimeState& rt) {
  ReadPosition(rt);
  const uint8_t width = ReadBandWidth(rt);
  const uint8_t column = BandColumn(rt, width);
  const std::optional<BannerFont> font = SetUpFont(rt, ReadMarqueeFont(rt));
  if (!font) return;
  const Band band = PlaceBand(rt, column, width, MetricsOf(rt.banner_font).height);
  for (uint32_t pos = rt.arg_cursor;; ++pos) {
    ClearWorkArea(rt.banner_area);
    const std::optional<int> steps = LayCharacter(rt.banner_area, *font, LineAt(rt, pos), 0);
    if (!steps) return;
    for (int step = 0; step < *steps; ++step) MarqueeStep(rt, band);
  }
}

void InstallBannerModule(ProgramAssembly& p) {
  p.commands.Set('2', MarqueeCommand);
  p.commands.Set('4', BannerCommand);
}

}  // namespace rt
