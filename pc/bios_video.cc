// The video BIOS (INT 10h) of a colour (mode 3) or monochrome (mode 7) adapter: text pages,
// cursors, border, teletype output.
#include <algorithm>
#include <array>
#include <cstring>

#include "pc/display_adapter.h"
#include "pc/machine.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint16_t kColourCursorShape = 0x0607;
constexpr uint16_t kMonoCursorShape = 0x0B0C;
constexpr uint8_t kShapeLineMask = 0x1F;
// The low byte is the character, a space (20h), and the high byte its attribute, 07h.
constexpr uint16_t kBlankCell = 0x0720;
constexpr uint16_t kPageSize = kPageParagraphs * 16;

int PageCount(const Machine::Impl& s) { return s.config.mono ? 1 : kColourPages; }

// The page is not checked here, so callers bound it first. A monochrome machine has one page and
// ignores the number; on colour, page 2 starts at segment B800h + 200h = BA00h.
uint32_t PageLinear(const Machine::Impl& s, uint8_t page) {
  if (s.config.mono) return Machine::Linear(kMonoTextSegment, 0);
  return Machine::Linear(static_cast<uint16_t>(kColourTextSegment + page * kPageParagraphs), 0);
}

uint32_t CellLinear(const Machine::Impl& s, uint8_t page, int row, int column) {
  return PageLinear(s, page) + CellOffset(row, column);
}

// One word for each page, row in the high byte and column in the low: 0C22h is row 12, column 34.
uint32_t CursorField(uint8_t page) {
  return Bda(static_cast<uint16_t>(kBdaCursorPositions + page * 2));
}

// The blank page is built at compile time, so a mode set costs one copy per page. It covers the
// whole distance from one page to the next, not just the cells on show.
void BlankPages(Machine::Impl& s) {
  static constexpr std::array<uint8_t, kPageSize> kBlankPage = [] {
    std::array<uint8_t, kPageSize> page{};
    for (size_t i = 0; i < page.size(); i += 2) {
      // The character goes at the even address and the attribute after it, the order that Put and
      // Teletype rely on.
      page[i] = static_cast<uint8_t>(kBlankCell);
      page[i + 1] = static_cast<uint8_t>(kBlankCell >> 8);
    }
    return page;
  }();
  for (int p = 0; p < PageCount(s); ++p) {
    const std::span<uint8_t> page = s.m.Bytes(PageLinear(s, static_cast<uint8_t>(p)), kPageSize);
    std::memcpy(page.data(), kBlankPage.data(), kBlankPage.size());
  }
}

// Mode, page 0, cursors home, default shape, blank pages: what a mode set leaves.
void ResetVideo(Machine::Impl& s, uint8_t mode, bool clear) {
  s.m.Write8(Bda(kBdaVideoMode), mode);
  s.m.Write16(Bda(kBdaColumns), kScreenColumns);
  s.m.Write16(Bda(kBdaPageSize), kPageSize);
  s.m.Write16(Bda(kBdaPageOffset), 0);
  // Eight words even on a monochrome machine with its single page, because functions 02h and 03h
  // accept pages 0 to 7 there too.
  for (uint8_t p = 0; p < 8; ++p) s.m.Write16(CursorField(p), 0);
  s.m.Write16(Bda(kBdaCursorShape), s.config.mono ? kMonoCursorShape : kColourCursorShape);
  s.m.Write8(Bda(kBdaActivePage), 0);
  s.m.Write8(Bda(kBdaRowsMinusOne), kScreenRows - 1);
  s.m.Write16(Bda(kBdaCharHeight), s.config.mono ? 14 : 16);
  if (clear) BlankPages(s);
}

// Bit 7 of AL asks to keep the screen memory and is no part of the mode: 83h sets mode 3 with the
// cells left alone, though cursors and page are still reset. A mode the adapter lacks, such as 7
// on colour, changes nothing.
void SetMode(Machine::Impl& s, Regs& r) {
  const uint8_t mode = r.al() & 0x7F;
  const bool fits =
      s.config.mono ? mode == kMonochromeMode : (mode == 2 || mode == kColourTextMode);
  if (fits) ResetVideo(s, mode, (r.al() & 0x80) == 0);
}

void SetCursorShape(Machine::Impl& s, Regs& r) { s.m.Write16(Bda(kBdaCursorShape), r.cx); }

// The position is stored as given, even outside the screen; ReadCursor bounds it when teletype
// output uses it. Pages from 8 up are ignored, since their words would lie past the cursor table.
void SetCursorPosition(Machine::Impl& s, Regs& r) {
  if (r.bh() < 8) s.m.Write16(CursorField(r.bh()), static_cast<uint16_t>((r.dh() << 8) | r.dl()));
}

// A page from 8 up reads as position 0. The shape is one for all pages, so it is returned whatever
// BH holds.
void GetCursorPosition(Machine::Impl& s, Regs& r) {
  r.dx = r.bh() < 8 ? s.m.Read16(CursorField(r.bh())) : 0;
  r.cx = s.m.Read16(Bda(kBdaCursorShape));
}

// A page out of range leaves the old one showing. The page number and its offset must change
// together: page 2 stores offset 2 * 4096 = 2000h.
void SetActivePage(Machine::Impl& s, Regs& r) {
  if (r.al() >= PageCount(s)) return;
  s.m.Write8(Bda(kBdaActivePage), r.al());
  s.m.Write16(Bda(kBdaPageOffset), static_cast<uint16_t>(r.al() * kPageSize));
}

void SetPalette(Machine::Impl& s, Regs& r) {
  if (r.bh() == 0) s.border = r.bl();
}

void TeletypeOutput(Machine::Impl& s, Regs& r) { Teletype(s, r.bh(), r.al()); }

void GetMode(Machine::Impl& s, Regs& r) {
  r.set_al(s.m.Read8(Bda(kBdaVideoMode)));
  r.set_ah(static_cast<uint8_t>(s.m.Read16(Bda(kBdaColumns))));
  r.set_bh(s.m.Read8(Bda(kBdaActivePage)));
}

constexpr ServiceEntry kVideoServices[] = {
    {0x00, SetMode},           {0x01, SetCursorShape}, {0x02, SetCursorPosition},
    {0x03, GetCursorPosition}, {0x05, SetActivePage},  {0x0B, SetPalette},
    {0x0E, TeletypeOutput},    {0x0F, GetMode},
};

// Copying forwards is right for this overlap because each row moves to a lower address. The top
// row is lost, and the bottom one becomes spaces in `attribute`.
void ScrollPageUp(Machine::Impl& s, uint8_t page, uint8_t attribute) {
  const std::span<uint8_t> cells = s.m.Bytes(PageLinear(s, page), kPageBytes);
  std::copy(cells.begin() + CellOffset(1, 0), cells.end(), cells.begin());
  for (int column = 0; column < kScreenColumns; ++column) {
    cells[CellOffset(kScreenRows - 1, column)] = ' ';
    cells[CellOffset(kScreenRows - 1, column) + 1] = attribute;
  }
}

struct CellPos {
  int row, column;
};

// A cursor set beyond the page (function 02h takes any value) is brought back to its edge,
// so that output never lands outside the page.
CellPos ReadCursor(const Machine::Impl& s, uint8_t page) {
  const uint16_t pos = s.m.Read16(CursorField(page));
  // FFFFh, for example, becomes the last row and last column.
  return {std::min(pos >> 8, kScreenRows - 1), std::min(pos & 0xFF, kScreenColumns - 1)};
}

// Moves `p` for `c`, or writes `c` there and steps on; the row may end one past the page.
void Put(Machine::Impl& s, uint8_t page, uint8_t c, CellPos& p) {
  switch (c) {
    case '\r':
      p.column = 0;
      break;
    case '\n':
      ++p.row;
      break;
    case '\b':
      // Backspace stops at the left edge and erases nothing.
      p.column = std::max(p.column - 1, 0);
      break;
    case '\a':
      s.host.Beep();
      break;
    default:
      // Just the character byte is written, so text takes on the colours already in the cell.
      s.m.Write8(CellLinear(s, page, p.row, p.column), c);
      // After the last column of the last row, `row` equals kScreenRows; Teletype must scroll
      // before that row is used as an address.
      if (++p.column == kScreenColumns) p = {p.row + 1, 0};
  }
}

}  // namespace

// The equipment word is written whole, so bits for other devices have to be added after this call.
// The handler keeps a reference to `s`, which must outlive the installed vector.
void InitVideo(Machine::Impl& s) {
  const bool mono = s.config.mono;
  s.m.Write16(Bda(kBdaEquipment), mono ? 0x0030 : 0x0020);  // initial video mode bits
  s.m.Write16(Bda(kBdaCrtPort), mono ? kMonoCrtPort : kColourCrtPort);
  ResetVideo(s, mono ? kMonochromeMode : kColourTextMode, true);
  InstallVector(s, kIntVideo, kBiosSegment,
                [&s](Machine&, Regs& r) { RunService(kVideoServices, r.ah(), s, r); });
}

// ReadCursor starts inside the page and Put goes down one row at most, so a single scroll is
// enough. The new bottom row takes the attribute found at the cursor's column in the old bottom
// row, read before the cells move. The active page does not matter: output to a hidden page moves
// that page's own cursor.
void Teletype(Machine::Impl& s, uint8_t page, uint8_t c) {
  if (page >= PageCount(s)) page = 0;
  CellPos p = ReadCursor(s, page);
  Put(s, page, c, p);
  if (p.row == kScreenRows) {
    p.row = kScreenRows - 1;
    ScrollPageUp(s, page, s.m.Read8(CellLinear(s, page, p.row, p.column) + 1));
  }
  s.m.Write16(CursorField(page), static_cast<uint16_t>((p.row << 8) | p.column));
}

uint8_t Machine::video_mode() const { return Read8(Bda(kBdaVideoMode)); }

uint8_t Machine::active_page() const { return Read8(Bda(kBdaActivePage)); }

uint16_t Machine::screen_segment() const {
  // A program can write any value to the page byte in the data area, so it is held to 7 to keep
  // the address within the eight pages.
  return static_cast<uint16_t>(PageLinear(*impl_, std::min<uint8_t>(active_page(), 7)) / 16);
}

std::span<const uint8_t> Machine::ActivePage() const {
  return Bytes(Linear(screen_segment(), 0), kPageBytes);
}

std::span<uint8_t> Machine::ActivePage() { return Bytes(Linear(screen_segment(), 0), kPageBytes); }

Machine::Cursor Machine::cursor() const {
  const uint16_t pos = Read16(CursorField(std::min<uint8_t>(active_page(), 7)));
  const uint16_t shape = Read16(Bda(kBdaCursorShape));
  const uint8_t start = static_cast<uint8_t>(shape >> 8);
  return Cursor{pos >> 8, pos & 0xFF, start & kShapeLineMask, shape & kShapeLineMask,
                (start & kCursorHiddenBit) != 0};
}

}  // namespace pc
