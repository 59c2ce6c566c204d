#include "hosts/terminal/terminal_compose.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "pc/cp437.h"
#include "pc/display_adapter.h"

namespace hosts {

namespace {

// A run of blanks at least this long is erased rather than written.
constexpr int kMinEraseRun = 8;
// Scrolling pays once it saves redrawing this many rows.
constexpr int kMinScrolledRows = 3;
// DECSCUSR shapes through terminfo's Ss: blinking, as the PC's cursor blinks.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;
constexpr int kDefaultForeground = -2;      // the visible background of a reversed default pen
constexpr char32_t kFullBlock = U'\u2588';  // code page 437 DBh

// The VGA's perceived brightness, for terminals without colours.
int Luma(int pc_colour) {
  const uint32_t rgb = kVgaColours[static_cast<unsigned>(pc_colour) & 15u];
  return static_cast<int>(((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11);
}

// The colour a blank cell shows.
int VisibleBackground(const Pen& pen) {
  if (!pen.reverse) return pen.bg;
  return pen.fg == -1 ? kDefaultForeground : pen.fg;
}

bool IsPlainBlank(char32_t glyph, const Pen& pen) { return glyph == U' ' && !pen.underline; }

void AppendRepeated(std::string& out, const std::string& text, int times) {
  for (int i = 0; i < times; ++i) out += text;
}

// The size of `text` `times` times: 0 where the terminal has no such string, or where
// more than 8 of it would not be a short move.
size_t RepeatedSize(const std::string& text, int times) {
  return times > 8 ? 0 : text.size() * static_cast<size_t>(times);
}

uint64_t Mix(uint64_t hash, uint64_t value) { return (hash ^ value) * 0x100000001B3ull; }
constexpr uint64_t kRowHashStart = 0xCBF29CE484222325ull;

uint16_t CellAt(const uint8_t* row, int column) {
  uint16_t cell;
  std::memcpy(&cell, row + column * 2, sizeof cell);
  return cell;
}

uint64_t FourCellsAt(const uint8_t* row, int column) {
  uint64_t cells;
  std::memcpy(&cells, row + column * 2, sizeof cells);
  return cells;
}

// A cell's look as a number: blanks by the colour they show, other cells by glyph and pen.
uint64_t LookHash(char32_t glyph, const Pen& pen) {
  if (IsPlainBlank(glyph, pen)) return Mix(0x20, static_cast<uint64_t>(VisibleBackground(pen) + 3));
  uint64_t h = Mix(glyph, static_cast<uint64_t>(pen.fg + 3));
  h = Mix(h, static_cast<uint64_t>(pen.bg + 3));
  return Mix(h, (pen.bold ? 1u : 0u) | (pen.underline ? 2u : 0u) | (pen.blink ? 4u : 0u) |
                    (pen.reverse ? 8u : 0u));
}

}  // namespace

// From the first to past the last cell whose two bytes differ between two rows; empty where
// none does.
FrameComposer::Span FrameComposer::ChangedSpan(const uint8_t* last, const uint8_t* next) {
  int from = 0, to = kScreenColumns;
  // Four cells at a time while they are the same, then one at a time.
  while (from + 4 <= to && FourCellsAt(last, from) == FourCellsAt(next, from)) from += 4;
  while (from < to && CellAt(last, from) == CellAt(next, from)) ++from;
  while (to - 4 >= from && FourCellsAt(last, to - 4) == FourCellsAt(next, to - 4)) to -= 4;
  while (to > from && CellAt(last, to - 1) == CellAt(next, to - 1)) --to;
  return {from, to};
}

ColourDepth DepthOfTerminal(const TerminalCaps& caps) {
  if (caps.setaf.empty() || caps.setab.empty()) return ColourDepth::kNone;
  if (caps.direct_colour) return ColourDepth::kDirect;
  return DepthForColours(caps.colours);
}

ColourDepth ChooseDepth(const TerminalCaps& caps, std::string_view colorterm,
                        std::optional<ColourDepth> forced) {
  if (forced) return *forced;
  const ColourDepth own = DepthOfTerminal(caps);
  if (own != ColourDepth::kNone && (colorterm == "truecolor" || colorterm == "24bit")) {
    return ColourDepth::kDirect;
  }
  return own;
}

void UseColourDepth(TerminalCaps& caps, ColourDepth depth) {
  if (depth == ColourDepth::kNone || depth == DepthOfTerminal(caps)) return;
  switch (depth) {
    case ColourDepth::kNone:
      return;
    case ColourDepth::kEight:
      caps.setaf = "\033[3%p1%dm";
      caps.setab = "\033[4%p1%dm";
      return;
    case ColourDepth::kSixteen:
      caps.setaf = "\033[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
      caps.setab = "\033[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m";
      return;
    case ColourDepth::k256:
      caps.setaf = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
      caps.setab = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
      return;
    case ColourDepth::kDirect:
      caps.setaf = "\033[38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm";
      caps.setab = "\033[48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm";
      return;
  }
}

Pen PenFor(const CellLook& look, ColourDepth depth) {
  Pen pen;
  pen.underline = look.underline;
  pen.blink = look.blink;
  const bool bright = look.foreground >= 8;
  if (depth == ColourDepth::kNone) {
    if (Luma(look.background) > Luma(look.foreground)) {
      pen.reverse = true;
    } else if (bright) {
      pen.bold = true;
    }
    return pen;
  }
  pen.fg = TerminalColour(look.foreground, depth);
  pen.bg =
      TerminalColour(depth == ColourDepth::kEight ? look.background & 7 : look.background, depth);
  if (depth == ColourDepth::kEight && bright) pen.bold = true;
  return pen;
}

// Most fonts leave a seam between rows of full-block glyphs; a blank whose background is
// the block's colour has none. Only where the terminal shows that colour as a background
// (at 8 colours the bright ones are bold text only) and nothing else marks the cell.
CellLook ShownLook(const CellLook& look, ColourDepth depth) {
  if (look.glyph != kFullBlock || look.underline || look.blink || depth == ColourDepth::kNone ||
      (depth == ColourDepth::kEight && look.foreground >= 8)) {
    return look;
  }
  CellLook blank = look;
  blank.glyph = U' ';
  blank.background = look.foreground;
  return blank;
}

FrameComposer::Filled::Filled(const TerminalCaps& caps)
    : cup(caps.cup),
      cuf(caps.cuf),
      cub(caps.cub),
      cud(caps.cud),
      cuu(caps.cuu),
      hpa(caps.hpa),
      vpa(caps.vpa),
      ech(caps.ech),
      csr(caps.csr),
      indn(caps.indn),
      rin(caps.rin),
      il(caps.il),
      dl(caps.dl),
      setaf(caps.setaf),
      setab(caps.setab),
      ss(caps.ss) {}

FrameComposer::FrameComposer(const TerminalCaps& caps, const ComposerOptions& options)
    : caps_(caps),
      filled_(caps),
      options_(options),
      want_(static_cast<size_t>(kScreenRows * kScreenColumns)),
      kept_(static_cast<size_t>(kScreenRows * kScreenColumns)) {
  for (size_t c = 0; c < glyph_of_.size(); ++c) {
    glyph_of_[c] = static_cast<char16_t>(GlyphOf(static_cast<uint8_t>(c)));
  }
  SetSize(kScreenRows, kScreenColumns);
}

void FrameComposer::SetSize(int rows, int columns) {
  // A region this composer set may outlive a change of size; the whole screen stays the
  // whole screen.
  const bool region_full = region_top_ == 0 && region_bottom_ == rows_ - 1;
  rows_ = std::max(rows, 0);
  columns_ = std::max(columns, 0);
  shown_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(columns_), Cell{});
  cleared_ = false;
  notice_shown_ = false;
  cursor_row_ = cursor_column_ = -1;
  region_top_ = region_full ? 0 : -1;
  region_bottom_ = region_full ? rows_ - 1 : -1;
  last_.reset();
}

void FrameComposer::Forget() {
  SetSize(rows_, columns_);
  pen_.reset();
  pen_index_ = kUnknownPen;
  line_drawing_.reset();
  cursor_visible_.reset();
  cursor_shape_.reset();
}

uint16_t FrameComposer::PenIndex(const Pen& pen) {
  if (last_pen_ < pens_.size() && pens_[last_pen_] == pen) return last_pen_;
  for (size_t i = 0; i < pens_.size(); ++i) {
    if (pens_[i] == pen) return last_pen_ = static_cast<uint16_t>(i);
  }
  pens_.push_back(pen);
  return last_pen_ = static_cast<uint16_t>(pens_.size() - 1);
}

// A cell with `glyph` in `pen` shows what `want` asks for: blanks by their colour alone.
bool FrameComposer::Same(char16_t glyph, const Pen& pen, const Want& want) const {
  if (glyph != want.glyph) return false;
  const Pen& wanted = P(want.pen);
  if (IsPlainBlank(want.glyph, wanted) && IsPlainBlank(glyph, pen)) {
    return VisibleBackground(pen) == VisibleBackground(wanted);
  }
  return pen == wanted;
}

bool FrameComposer::LooksSame(const Cell& shown, const Want& want) const {
  if (shown.pen == want.pen && shown.glyph == want.glyph) return shown.pen != kUnknownPen;
  return shown.pen != kUnknownPen && Same(shown.glyph, P(shown.pen), want);
}

// A cell's pen depends on its attribute alone (in a mode), its glyph on its character
// alone but where the attribute hides it: the attribute's part is worked out once in a mode.
// In a row that only changed, a cell whose two bytes are those of the last frame keeps the
// look worked out then, and the terminal shows it (the row was drawn as the last frame
// wanted): DrawRow passes over it.
void FrameComposer::WantedCells(const ScreenSnapshot& next) {
  if (looks_mode_ != next.mode) {
    looks_.fill({});
    looks_mode_ = next.mode;
  }
  std::array<Looks, 256>& of = looks_;
  for (size_t row = 0; row < kScreenRows; ++row) {
    if (!dirty_[row]) continue;  // the row's cells are those of the last frame
    want_hash_known_[row] = false;
    const bool whole = whole_[row];
    const size_t first = row * kScreenColumns;
    span_[row] = whole ? Span{0, kScreenColumns}
                       : ChangedSpan(&last_->cells[first * 2], &next.cells[first * 2]);
    for (size_t i = first + span_[row].from; i < first + span_[row].to; ++i) {
      const uint8_t character = next.cells[i * 2], attribute = next.cells[i * 2 + 1];
      kept_[i] = !whole && character == last_->cells[i * 2] && attribute == last_->cells[i * 2 + 1];
      if (kept_[i]) continue;
      Looks& looks = of[attribute];
      if (!looks.seen) {
        looks.pen =
            PenIndex(PenFor(LookOfCell(0, attribute, next.mode, options_.render), options_.depth));
        looks.glyph_shown =
            pc::LookOfAttribute(attribute, next.mode, options_.render.blink).glyph_shown;
        looks.seen = true;
      }
      const char32_t glyph = looks.glyph_shown ? glyph_of_[character] : U' ';
      if (glyph == kFullBlock) {
        if (!looks.block_seen) {
          const CellLook shown = ShownLook(
              LookOfCell(character, attribute, next.mode, options_.render), options_.depth);
          looks.block_pen =
              shown.glyph != kFullBlock ? PenIndex(PenFor(shown, options_.depth)) : kUnknownPen;
          looks.block_seen = true;
        }
        if (looks.block_pen != kUnknownPen) {
          want_[i] = {u' ', looks.block_pen};
          continue;
        }
      }
      want_[i] = {static_cast<char16_t>(glyph), looks.pen};
    }
  }
}

void FrameComposer::Compose(const ScreenSnapshot& next, std::string& out) {
  if (too_small()) {
    if (!notice_shown_) ComposeNotice(out);
    return;
  }
  // A row whose bytes are those of the last frame, which the terminal shows as drawn,
  // needs nothing: only the other rows are looked at.
  const bool all = !cleared_ || !last_ || last_->mode != next.mode;
  // Most often (a wait that shows the screen as it was) nothing changed at all.
  if (!all && last_->page == next.page && last_->cursor == next.cursor &&
      last_->border == next.border && last_->cells == next.cells) {
    return;
  }
  int dirty_rows = 0;
  for (size_t row = 0; row < kScreenRows; ++row) {
    const size_t at = row * pc::kRowBytes;
    const bool changed_bytes =
        !all && std::memcmp(last_->cells.data() + at, next.cells.data() + at, pc::kRowBytes) != 0;
    whole_[row] = all || !row_done_[row];
    dirty_[row] = whole_[row] || changed_bytes;
    dirty_rows += dirty_[row];
  }
  WantedCells(next);
  bool changed = !cleared_;
  for (int row = 0; row < kScreenRows && !changed; ++row) {
    if (!dirty_[static_cast<size_t>(row)]) continue;
    const Span span = span_[static_cast<size_t>(row)];
    for (int column = span.from; column < span.to && !changed; ++column) {
      changed = !LooksSame(Shown(row, column), WantAt(row, column));
    }
  }
  if (changed) {
    HideCursor(out);
    if (!cleared_) {
      ClearAndDraw(out);
    } else {
      if (dirty_rows >= kMinScrolledRows) ScrollIfMoved(out);
      for (int row = 0; row < kScreenRows; ++row) {
        if (dirty_[static_cast<size_t>(row)]) DrawRow(row, out);
      }
    }
  }
  ComposeCursor(next, out);
  if (all) {
    last_ = next;
    return;
  }
  // The rows whose bytes were the same are the same.
  for (size_t row = 0; row < kScreenRows; ++row) {
    if (!dirty_[row]) continue;
    const size_t at = row * pc::kRowBytes;
    std::memcpy(last_->cells.data() + at, next.cells.data() + at, pc::kRowBytes);
  }
  last_->mode = next.mode;
  last_->page = next.page;
  last_->cursor = next.cursor;
  last_->border = next.border;
}

// The whole terminal is cleared and the page drawn on it. Where the terminal erases in
// the current colour (and the page fills it), the clear takes the background that makes
// the shortest frame among the commonest backgrounds of the page's blanks.
void FrameComposer::ClearAndDraw(std::string& out) {
  std::vector<int> candidates = {-1};
  if (caps_.erases_in_colour && rows_ == kScreenRows && columns_ == kScreenColumns) {
    std::array<int, 258> counts{};
    for (const Want& want : want_) {
      if (!IsPlainBlank(want.glyph, P(want.pen))) continue;
      const int bg = VisibleBackground(P(want.pen));
      if (bg >= -1 && bg <= 255) ++counts[static_cast<size_t>(bg + 1)];
    }
    candidates.clear();
    for (int i = 0; i < 2; ++i) {
      const auto most = std::ranges::max_element(counts);
      if (*most == 0) break;
      candidates.push_back(static_cast<int>(most - counts.begin()) - 1);
      *most = 0;
    }
    if (candidates.empty()) candidates.push_back(-1);
  }
  // Each trial composes the whole frame; the clear makes the picture anew, so only the
  // state before it needs putting back between trials.
  const std::optional<Pen> pen = pen_;
  const int region_top = region_top_, region_bottom = region_bottom_;
  // The commonest is tried last, and kept without composing again when it is the best.
  std::ranges::reverse(candidates);
  int best = candidates.back();
  size_t best_size = SIZE_MAX;
  std::string bytes;
  for (const int bg : candidates) {
    pen_ = pen;
    pen_index_ = kUnknownPen;
    region_top_ = region_top, region_bottom_ = region_bottom;
    bytes.clear();
    ClearAll(bg, bytes);
    for (int row = 0; row < kScreenRows; ++row) DrawRow(row, bytes);
    if (bytes.size() <= best_size) best = bg, best_size = bytes.size();
  }
  if (best != candidates.back()) {
    pen_ = pen;
    pen_index_ = kUnknownPen;
    region_top_ = region_top, region_bottom_ = region_bottom;
    bytes.clear();
    ClearAll(best, bytes);
    for (int row = 0; row < kScreenRows; ++row) DrawRow(row, bytes);
  }
  out += bytes;
}

void FrameComposer::ClearAll(int bg, std::string& out) {
  Pen pen;
  pen.bg = bg;
  SetRegion(0, rows_ - 1, out);
  SetPen(pen, out);
  if (!caps_.clear.empty()) {
    out += caps_.clear;
  } else {
    out += filled_.cup(0, 0);
    out += caps_.ed;
  }
  cursor_row_ = cursor_column_ = 0;
  const Pen erased{pen_->fg, pen_->bg};
  const uint16_t blank = PenIndex(erased);
  for (Cell& cell : shown_) cell = {u' ', blank};
  dirty_.fill(true);
  whole_.fill(true);
  cleared_ = true;
  notice_shown_ = false;
}

// Finds the largest block of the page that the next frame shows moved up or down by whole
// rows, and moves it on the terminal instead of drawing it again.
void FrameComposer::ScrollIfMoved(std::string& out) {
  std::array<uint64_t, kScreenRows>& want_hash = want_hash_;
  std::array<uint64_t, kScreenRows> shown_hash{};
  std::array<bool, kScreenRows> shown_known{};
  for (int row = 0; row < kScreenRows; ++row) {
    const auto r = static_cast<size_t>(row);
    if (!want_hash_known_[r]) {
      uint64_t w = kRowHashStart;
      for (int column = 0; column < kScreenColumns; ++column) {
        const Want& want = WantAt(row, column);
        w = Mix(w, LookHash(want.glyph, P(want.pen)));
      }
      want_hash[r] = w;
      want_hash_known_[r] = true;
    }
    // A row this frame does not look at shows what it wants: every cell looks the same,
    // so hashes the same.
    if (!dirty_[r]) {
      shown_hash[r] = want_hash[r];
      shown_known[r] = true;
      continue;
    }
    uint64_t s = kRowHashStart;
    bool known = true;
    for (int column = 0; column < kScreenColumns && known; ++column) {
      const Cell& cell = Shown(row, column);
      known = cell.pen != kUnknownPen;
      if (known) s = Mix(s, LookHash(cell.glyph, P(cell.pen)));
    }
    shown_hash[r] = s;
    shown_known[r] = known;
  }
  int changed_rows = 0;
  for (size_t row = 0; row < kScreenRows; ++row) changed_rows += want_hash[row] != shown_hash[row];
  if (changed_rows < kMinScrolledRows) return;
  int best_gain = 0, best_top = 0, best_bottom = 0, best_shift = 0;
  for (int shift = -(kScreenRows - 1); shift < kScreenRows; ++shift) {
    if (shift == 0) continue;
    int gain = 0, start = -1;
    for (int row = 0; row <= kScreenRows; ++row) {
      const int from = row + shift;
      const bool moved =
          row < kScreenRows && from >= 0 && from < kScreenRows &&
          shown_known[static_cast<size_t>(from)] &&
          want_hash[static_cast<size_t>(row)] == shown_hash[static_cast<size_t>(from)];
      if (moved) {
        if (start < 0) start = row, gain = 0;
        if (want_hash[static_cast<size_t>(row)] != shown_hash[static_cast<size_t>(row)]) ++gain;
        continue;
      }
      if (start >= 0 && gain > best_gain) {
        best_gain = gain, best_top = start, best_bottom = row - 1, best_shift = shift;
      }
      start = -1;
    }
  }
  if (best_gain < kMinScrolledRows) return;
  // Rows best_top..best_bottom come from best_shift rows further down (or up): the region
  // spans both where they are and where they go.
  const int top = best_shift > 0 ? best_top : best_top + best_shift;
  const int bottom = best_shift > 0 ? best_bottom + best_shift : best_bottom;
  Scroll(top, bottom, best_shift, out);
}

// Moves rows top..bottom of the terminal up by `shift` rows (down for a negative shift),
// the rows left free blank: by the scroll region, else by deleting and inserting lines.
// False when the terminal cannot.
bool FrameComposer::Scroll(int top, int bottom, int shift, std::string& out) {
  const Pen erase = PenForFreedRows(top, bottom, shift);
  if (!caps_.csr.empty() && (shift > 0 ? !caps_.ind.empty() : !caps_.ri.empty())) {
    ScrollRegion(top, bottom, shift, erase, out);
  } else if (!caps_.il.empty() && !caps_.dl.empty() && region_top_ == 0 &&
             region_bottom_ == rows_ - 1) {
    DeleteAndInsertLines(top, bottom, shift, erase, out);
  } else {
    return false;
  }
  ShiftPicture(top, bottom, shift);
  return true;
}

// The rows left free take the background of the frame's first blank there, where the
// terminal erases in the current colour; else the terminal's own colours.
Pen FrameComposer::PenForFreedRows(int top, int bottom, int shift) const {
  Pen erase;
  if (!caps_.erases_in_colour || columns_ != kScreenColumns) return erase;
  const Want& last = WantAt(shift > 0 ? bottom : top, kScreenColumns - 1);
  if (IsPlainBlank(last.glyph, P(last.pen)) && VisibleBackground(P(last.pen)) >= -1) {
    erase.bg = VisibleBackground(P(last.pen));
    if (pen_ && pen_->plain() && pen_->bg == erase.bg) erase.fg = pen_->fg;
  }
  return erase;
}

// Line feeds at the bottom of the region top..bottom (reverse ones at its top), or the
// string that makes them all at once where that is shorter.
void FrameComposer::ScrollRegion(int top, int bottom, int shift, const Pen& erase,
                                 std::string& out) {
  const int count = std::abs(shift);
  SetRegion(top, bottom, out);
  SetPen(erase, out);
  MoveTo(shift > 0 ? bottom : top, 0, out);
  const std::string& one = shift > 0 ? caps_.ind : caps_.ri;
  const std::string& many = count > 1 ? (shift > 0 ? filled_.indn : filled_.rin)(count) : "";
  if (!many.empty() && many.size() < one.size() * static_cast<size_t>(count)) {
    out += many;
  } else {
    AppendRepeated(out, one, count);
  }
}

// The lines that leave the block deleted, and as many inserted where it came from (none
// where nothing lies below it).
void FrameComposer::DeleteAndInsertLines(int top, int bottom, int shift, const Pen& erase,
                                         std::string& out) {
  const int count = std::abs(shift);
  SetPen(erase, out);
  MoveTo(shift > 0 ? top : bottom - count + 1, 0, out);
  out += filled_.dl(count);
  cursor_row_ = cursor_column_ = -1;
  if (shift < 0 || bottom != rows_ - 1) {
    MoveTo(shift > 0 ? bottom - count + 1 : top, 0, out);
    out += filled_.il(count);
  }
  cursor_row_ = cursor_column_ = -1;
}

// The picture follows a scroll; the moved rows are drawn again where they differ.
void FrameComposer::ShiftPicture(int top, int bottom, int shift) {
  const int count = std::abs(shift);
  for (int row = std::max(top, 0); row <= std::min(bottom, kScreenRows - 1); ++row) {
    dirty_[static_cast<size_t>(row)] = true;
    whole_[static_cast<size_t>(row)] = true;  // the terminal's row is another now
  }
  const Cell blank{u' ', PenIndex(Pen{pen_->fg, pen_->bg})};
  if (shift > 0) {
    for (int row = top; row <= bottom; ++row) {
      for (int column = 0; column < columns_; ++column) {
        Shown(row, column) = row + count <= bottom ? Shown(row + count, column) : blank;
      }
    }
  } else {
    for (int row = bottom; row >= top; --row) {
      for (int column = 0; column < columns_; ++column) {
        Shown(row, column) = row - count >= top ? Shown(row - count, column) : blank;
      }
    }
  }
}

void FrameComposer::DrawRow(int row, std::string& out) {
  row_done_[static_cast<size_t>(row)] = true;
  const bool whole = whole_[static_cast<size_t>(row)];
  // Outside the span of the row's changed bytes every cell is kept.
  const Span span = whole ? Span{0, kScreenColumns} : span_[static_cast<size_t>(row)];
  // A run of blanks that is not erased is not erased from any of its later cells either:
  // they end it alike, in the same colour, and it is only shorter.
  int not_erased_before = 0;
  for (int column = span.from; column < span.to;) {
    const size_t at = static_cast<size_t>(row * kScreenColumns + column);
    const Want& want = WantAt(row, column);
    if ((!whole && kept_[at]) || LooksSame(Shown(row, column), want)) {
      ++column;
      continue;
    }
    if (column >= not_erased_before && IsPlainBlank(want.glyph, P(want.pen))) {
      int run = 1;
      while (column + run < kScreenColumns) {
        const Want& next = WantAt(row, column + run);
        if (!IsPlainBlank(next.glyph, P(next.pen)) ||
            VisibleBackground(P(next.pen)) != VisibleBackground(P(want.pen))) {
          break;
        }
        ++run;
      }
      if (run > kMinEraseRun && EraseRun(row, column, run, out)) {
        column += run;
        continue;
      }
      not_erased_before = column + run;
    }
    PutGlyph(row, column, want, out);
    ++column;
  }
}

// Erases `length` cells from (row, column) in the colour the run shows; false when the
// terminal cannot erase in that colour.
bool FrameComposer::EraseRun(int row, int column, int length, std::string& out) {
  const Want& want = WantAt(row, column);
  const int bg = VisibleBackground(P(want.pen));
  Pen erase;
  if (bg != -1) {
    if (!caps_.erases_in_colour || bg < -1) return false;
    erase.bg = bg;
    if (pen_ && pen_->plain() && pen_->bg == bg) erase.fg = pen_->fg;
  }
  const bool to_end = column + length == kScreenColumns && columns_ == kScreenColumns;
  std::string erase_bytes;
  if (to_end && !caps_.el.empty()) {
    erase_bytes = caps_.el;
  } else if (!caps_.ech.empty() && (bg == -1 || columns_ == kScreenColumns || !to_end)) {
    erase_bytes = filled_.ech(length);
  } else {
    return false;
  }
  MoveTo(row, column, out);
  SetPen(erase, out);
  out += erase_bytes;
  const uint16_t erased = PenIndex(erase);
  for (int i = 0; i < length; ++i) Shown(row, column + i) = {u' ', erased};
  return true;
}

void FrameComposer::PutGlyph(int row, int column, const Want& want, std::string& out) {
  // Without the newline glitch, the last cell of the terminal would scroll it.
  if (caps_.wraps_at_margin && !caps_.defers_wrap && row == rows_ - 1 && column == columns_ - 1) {
    row_done_[static_cast<size_t>(row)] = false;
    return;
  }
  MoveTo(row, column, out);
  if (want.pen != pen_index_) {
    SetPen(P(want.pen), out);
    pen_index_ = want.pen;
  }
  AppendGlyph(want.glyph, out);
  Shown(row, column) = want;
  if (++cursor_column_ >= columns_) cursor_row_ = cursor_column_ = -1;  // wrap pending
}

void FrameComposer::MoveTo(int row, int column, std::string& out) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  const size_t absolute = filled_.cup.Size(row, column);
  Move vertical, horizontal;
  std::string over;
  bool relative = false;
  if (cursor_row_ >= 0 && cursor_column_ >= 0) {
    if (row != cursor_row_) vertical = VerticalMove(row);
    if (column != cursor_column_) horizontal = HorizontalMove(row, column, over);
    relative = (row == cursor_row_ || vertical.way != Way::kNone) &&
               (column == cursor_column_ || horizontal.way != Way::kNone) &&
               vertical.size + horizontal.size < absolute;
  }
  if (relative) {
    AppendVertical(row, vertical, out);
    AppendHorizontal(column, horizontal, over, out);
  } else {
    filled_.cup.AppendTo(out, row, column);
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

// To `row` in the cursor's column. Moves by lines stay inside the scroll region, where a
// line feed at its bottom would scroll it.
FrameComposer::Move FrameComposer::VerticalMove(int row) {
  const bool region_full = region_top_ == 0 && region_bottom_ == rows_ - 1;
  const bool inside = row >= region_top_ && row <= region_bottom_ && cursor_row_ >= region_top_ &&
                      cursor_row_ <= region_bottom_;
  const int d = std::abs(row - cursor_row_);
  const bool down = row > cursor_row_;
  Move best;
  if (region_full || inside) {
    Offer(best, Way::kRepeat, RepeatedSize(down ? caps_.cud1 : caps_.cuu1, d));
    Offer(best, Way::kCount, (down ? filled_.cud : filled_.cuu).Size(d));
  }
  Offer(best, Way::kAbsolute, filled_.vpa.Size(row));
  return best;
}

// To `column` in `row`, the cursor's row once the vertical move is made; `over` is the
// cells written again, where that is a way.
FrameComposer::Move FrameComposer::HorizontalMove(int row, int column, std::string& over) {
  const int d = std::abs(column - cursor_column_);
  const bool right = column > cursor_column_;
  Move best;
  Offer(best, Way::kRepeat, RepeatedSize(right ? caps_.cuf1 : caps_.cub1, d));
  Offer(best, Way::kCount, (right ? filled_.cuf : filled_.cub).Size(d));
  if (right) {
    over = Rewritten(row, column);
    Offer(best, Way::kOver, over.size());
  }
  if (!caps_.cr.empty()) {
    if (column == 0) {
      Offer(best, Way::kFromStart, caps_.cr.size());
    } else {
      Move rest;
      Offer(rest, Way::kRepeat, RepeatedSize(caps_.cuf1, column));
      Offer(rest, Way::kCount, filled_.cuf.Size(column));
      if (rest.way != Way::kNone) {
        Offer(best, rest.way == Way::kRepeat ? Way::kFromStartRepeat : Way::kFromStartCount,
              caps_.cr.size() + rest.size);
      }
    }
  }
  Offer(best, Way::kAbsolute, filled_.hpa.Size(column));
  return best;
}

void FrameComposer::AppendVertical(int row, const Move& move, std::string& out) {
  const int d = std::abs(row - cursor_row_);
  const bool down = row > cursor_row_;
  switch (move.way) {
    case Way::kRepeat:
      return AppendRepeated(out, down ? caps_.cud1 : caps_.cuu1, d);
    case Way::kCount:
      return (down ? filled_.cud : filled_.cuu).AppendTo(out, d);
    case Way::kAbsolute:
      return filled_.vpa.AppendTo(out, row);
    default:
      return;
  }
}

void FrameComposer::AppendHorizontal(int column, const Move& move, const std::string& over,
                                     std::string& out) {
  const int d = std::abs(column - cursor_column_);
  const bool right = column > cursor_column_;
  switch (move.way) {
    case Way::kRepeat:
      return AppendRepeated(out, right ? caps_.cuf1 : caps_.cub1, d);
    case Way::kCount:
      return (right ? filled_.cuf : filled_.cub).AppendTo(out, d);
    case Way::kOver:
      out += over;
      return;
    case Way::kFromStart:
      out += caps_.cr;
      return;
    case Way::kFromStartRepeat:
      out += caps_.cr;
      return AppendRepeated(out, caps_.cuf1, column);
    case Way::kFromStartCount:
      out += caps_.cr;
      return filled_.cuf.AppendTo(out, column);
    case Way::kAbsolute:
      return filled_.hpa.AppendTo(out, column);
    case Way::kNone:
      return;
  }
}

// A short move right by writing the cells on the way again, where they already show as
// the frame wants them with the current pen; "" where any does not.
std::string FrameComposer::Rewritten(int row, int column) const {
  std::string over;
  if (!pen_ || column - cursor_column_ > 4) return over;
  for (int c = cursor_column_; c < column; ++c) {
    const Want& want = WantAt(row, c);
    if (!LooksSame(Shown(row, c), want) || !Same(want.glyph, *pen_, want) ||
        !AppendInSetOn(want.glyph, over)) {
      return "";
    }
  }
  return over;
}

void FrameComposer::SetPen(const Pen& pen, std::string& out) {
  pen_index_ = kUnknownPen;
  if (pen_ && *pen_ == pen) return;
  Pen now = pen_.value_or(Pen{});
  const bool reset = !pen_ || (now.bold && !pen.bold) || (now.underline && !pen.underline) ||
                     (now.blink && !pen.blink) || (now.reverse && !pen.reverse) ||
                     (pen.fg == -1 && now.fg != -1) || (pen.bg == -1 && now.bg != -1);
  if (reset) {
    out += caps_.sgr0;
    now = Pen{};
    // xterm's sgr0 also selects the ASCII set (rmacs), the Linux console's too.
    if (!caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) != std::string::npos) {
      line_drawing_ = false;
    }
  }
  if (pen.bold && !now.bold) out += caps_.bold;
  if (pen.underline && !now.underline) out += caps_.underline;
  if (pen.blink && !now.blink) out += caps_.blink;
  if (pen.reverse && !now.reverse) out += caps_.reverse;
  if (pen.fg != now.fg) out += filled_.setaf(pen.fg);
  if (pen.bg != now.bg) out += filled_.setab(pen.bg);
  pen_ = pen;
}

bool FrameComposer::AppendInSetOn(char32_t glyph, std::string& out) const {
  if (options_.charset == Charset::kUtf8) {
    if (glyph < 0x80) {
      out.push_back(static_cast<char>(glyph));
    } else {
      pc::AppendUtf8(out, glyph);
    }
    return true;
  }
  const NarrowCharset::Glyph& g = options_.narrow.Find(glyph);
  if (line_drawing_ != g.line_drawing) return false;
  out.push_back(g.byte);
  return true;
}

void FrameComposer::AppendGlyph(char32_t glyph, std::string& out) {
  if (AppendInSetOn(glyph, out)) return;
  const NarrowCharset::Glyph& g = options_.narrow.Find(glyph);
  out += g.line_drawing ? caps_.smacs : caps_.rmacs;
  line_drawing_ = g.line_drawing;
  out.push_back(g.byte);
}

void FrameComposer::LineDrawingOff(std::string& out) {
  if (options_.charset == Charset::kUtf8 || line_drawing_ == false) return;
  out += caps_.rmacs;
  line_drawing_ = false;
}

void FrameComposer::SetRegion(int top, int bottom, std::string& out) {
  if (region_top_ == top && region_bottom_ == bottom) return;
  if (caps_.csr.empty()) {
    region_top_ = 0;
    region_bottom_ = rows_ - 1;
    return;
  }
  out += filled_.csr(top, bottom);
  region_top_ = top;
  region_bottom_ = bottom;
  cursor_row_ = cursor_column_ = -1;  // many terminals home the cursor
}

void FrameComposer::HideCursor(std::string& out) {
  if (cursor_visible_ == false) return;
  out += caps_.civis;
  cursor_visible_ = false;
}

// The cursor is shown after the frame, so it never shows at a stale place.
void FrameComposer::ComposeCursor(const ScreenSnapshot& next, std::string& out) {
  const CursorLook look = LookOfCursor(next.cursor, next.mode);
  if (!look.visible) return HideCursor(out);
  MoveTo(look.row, look.column, out);
  const bool has_shapes = !caps_.ss.empty();
  if (cursor_visible_ != true || (!has_shapes && cursor_shape_ != look.shape)) {
    out += !has_shapes && look.shape == CursorShape::kBlock && !caps_.cvvis.empty() ? caps_.cvvis
                                                                                    : caps_.cnorm;
    if (!has_shapes) cursor_shape_ = look.shape;
    cursor_visible_ = true;
  }
  if (has_shapes && cursor_shape_ != look.shape) {
    out += filled_.ss(look.shape == CursorShape::kBlock ? kBlinkingBlock : kBlinkingUnderline);
    cursor_shape_ = look.shape;
  }
}

void FrameComposer::ComposeNotice(std::string& out) {
  SetRegion(0, std::max(rows_ - 1, 0), out);
  SetPen(Pen{}, out);
  out += !caps_.clear.empty() ? caps_.clear : filled_.cup(0, 0) + caps_.ed;
  cursor_row_ = cursor_column_ = 0;
  LineDrawingOff(out);
  const std::vector<std::string> lines = TooSmallNotice(columns_, rows_);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    MoveTo(static_cast<int>(i), 0, out);
    out += lines[i];
    cursor_row_ = cursor_column_ = -1;
  }
  HideCursor(out);
  std::fill(shown_.begin(), shown_.end(), Cell{});
  cleared_ = false;
  notice_shown_ = true;
  last_.reset();
}

void FrameComposer::ComposeFitting(const ScreenSnapshot& next, std::string& out) {
  // Every row, also where no frame was composed before (too small from the start).
  dirty_.fill(true);
  whole_.fill(true);
  WantedCells(next);
  HideCursor(out);
  ClearAll(-1, out);
  const int rows = std::min(rows_, kScreenRows), columns = std::min(columns_, kScreenColumns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Want& want = WantAt(row, column);
      if (!LooksSame(Shown(row, column), want)) PutGlyph(row, column, want, out);
    }
  }
  last_.reset();
}

void FrameComposer::ComposeLeave(const CursorState& cursor, std::string& out) {
  if (!caps_.csr.empty() && (region_top_ != 0 || region_bottom_ != rows_ - 1) && rows_ > 0) {
    out += filled_.csr(0, rows_ - 1);
  }
  LineDrawingOff(out);
  out += caps_.sgr0;
  out += caps_.se;
  out += caps_.cnorm;
  const int row = std::clamp(cursor.row, 0, std::max(rows_ - 1, 0));
  const int column = std::clamp(cursor.column, 0, std::max(columns_ - 1, 0));
  out += filled_.cup(row, column);
  region_top_ = 0;
  region_bottom_ = rows_ - 1;
  Forget();
}

}  // namespace hosts
