// The frame composer: it keeps its picture of what the terminal shows (every cell's glyph
// and pen, the cursor, the pen in use, the scroll region) and, given the next screen,
// appends to one buffer the escape sequences that turn the one into the other: the
// changed cells only, the cursor moved by the shorter of a relative and an absolute move,
// runs of blanks erased where the terminal erases in their colour, and a page that
// scrolls moved by the terminal's scroll region (or by deleting and inserting lines).
// Pure: no terminal I/O, so that it can compose for any terminfo entry without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_caps.h"
#include "hosts/terminal/terminal_charset.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_renderer.h"

namespace hosts {

// How glyphs reach the terminal: as UTF-8, or a byte each through `narrow` (a terminal
// whose character set is not UTF-8).
enum class Charset : uint8_t { kUtf8, kNarrow };

struct ComposerOptions {
  RenderOptions render;
  ColourDepth depth = ColourDepth::kNone;
  Charset charset = Charset::kUtf8;
  NarrowCharset narrow;  // kNarrow
};

// The depth a terminal offers by its terminfo entry alone.
ColourDepth DepthOfTerminal(const TerminalCaps& caps);

// The depth to draw with: `forced` where given; else direct colour where `colorterm` (the
// COLORTERM variable) is "truecolor" or "24bit" and the entry has colours at all; else the
// entry's own.
ColourDepth ChooseDepth(const TerminalCaps& caps, std::string_view colorterm,
                        std::optional<ColourDepth> forced);

// Makes `caps` set colours at `depth`: where that is not the entry's own depth, its setaf
// and setab give way to the xterm forms that take that depth's colour numbers (ISO 8613-6
// RGB for direct colour).
void UseColourDepth(TerminalCaps& caps, ColourDepth depth);

// A terminal's drawing state for one cell: colour numbers as the terminal takes them (-1
// for its own default colour) and the character attributes.
struct Pen {
  int fg = -1, bg = -1;
  bool bold = false, underline = false, blink = false, reverse = false;
  bool operator==(const Pen&) const = default;
  bool plain() const { return !bold && !underline && !blink && !reverse; }
};

// The pen that shows `look` at `depth`: where colours are few, bold brightens the
// foreground; without colours, reverse video shows a background lighter than the text.
Pen PenFor(const CellLook& look, ColourDepth depth);

// The cell as the terminal is given it at `depth`: a full block (DBh) becomes a blank whose
// background is the block's colour, where the terminal can show that colour as a
// background; every other look is itself.
CellLook ShownLook(const CellLook& look, ColourDepth depth);

class FrameComposer {
 public:
  FrameComposer(const TerminalCaps& caps, const ComposerOptions& options);

  const ComposerOptions& options() const { return options_; }
  // The terminal is `rows` x `columns`; its picture is lost, so the next frame draws
  // everything.
  void SetSize(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool too_small() const { return rows_ < kScreenRows || columns_ < kScreenColumns; }
  // What the terminal shows is no longer known (another program drew on it): the next
  // frame clears and draws everything.
  void Forget();

  // Appends the bytes that make the terminal show `next`, the cursor last; nothing when
  // it shows it already. While the terminal is too small, the notice instead.
  void Compose(const ScreenSnapshot& next, std::string& out);
  // The last frame of a run in a terminal too small for the page: what of `next` fits,
  // from its top left corner, in place of the notice.
  void ComposeFitting(const ScreenSnapshot& next, std::string& out);
  // Appends the bytes that leave the terminal usable for the shell with its picture kept:
  // the full scroll region, plain attributes, the cursor shown in the terminal's own
  // shape at `cursor` (clipped to the terminal).
  void ComposeLeave(const CursorState& cursor, std::string& out);

 private:
  // A cell as the terminal shows it or as the frame wants it: its glyph (code page 437
  // lies in Unicode's first plane) and the number of its pen in pens_.
  static constexpr uint16_t kUnknownPen = 0xFFFF;
  struct Cell {
    char16_t glyph = u' ';
    uint16_t pen = kUnknownPen;  // kUnknownPen: what the terminal shows there is not known
  };
  using Want = Cell;

  const Pen& P(uint16_t index) const { return pens_[index]; }
  uint16_t PenIndex(const Pen& pen);
  bool Same(char16_t glyph, const Pen& pen, const Want& want) const;

  // The capabilities with parameters, each string filled in once for each set of
  // parameters.
  struct Filled {
    explicit Filled(const TerminalCaps& caps);
    FilledCapability cup, cuf, cub, cud, cuu, hpa, vpa, ech, csr, indn, rin, il, dl;
    FilledCapability setaf, setab, ss;
  };

  Cell& Shown(int row, int column) { return shown_[static_cast<size_t>(row * columns_ + column)]; }
  const Cell& Shown(int row, int column) const {
    return shown_[static_cast<size_t>(row * columns_ + column)];
  }
  const Want& WantAt(int row, int column) const {
    return want_[static_cast<size_t>(row * kScreenColumns + column)];
  }
  bool LooksSame(const Cell& shown, const Want& want) const;
  void WantedCells(const ScreenSnapshot& next);
  void ClearAndDraw(std::string& out);
  void ClearAll(int bg, std::string& out);
  void ScrollIfMoved(std::string& out);
  bool Scroll(int top, int bottom, int shift, std::string& out);
  Pen PenForFreedRows(int top, int bottom, int shift) const;
  void ScrollRegion(int top, int bottom, int shift, const Pen& erase, std::string& out);
  void DeleteAndInsertLines(int top, int bottom, int shift, const Pen& erase, std::string& out);
  void ShiftPicture(int top, int bottom, int shift);
  void DrawRow(int row, std::string& out);
  bool EraseRun(int row, int column, int length, std::string& out);
  void PutGlyph(int row, int column, const Want& want, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  // The ways of moving the cursor along a row or a column, in the order they are taken
  // among moves of the same size.
  enum class Way : uint8_t {
    kNone,
    kRepeat,           // a one-cell move repeated
    kCount,            // a move by a count
    kOver,             // the cells on the way written again
    kFromStart,        // a carriage return
    kFromStartRepeat,  // ... and a one-cell move repeated
    kFromStartCount,   // ... and a move by a count
    kAbsolute,         // to the row or column by its number
  };
  struct Move {
    Way way = Way::kNone;
    size_t size = 0;
  };
  // Of the ways offered in turn, the first of the least size; size 0: the terminal has none.
  static void Offer(Move& best, Way way, size_t size) {
    if (size != 0 && (best.way == Way::kNone || size < best.size)) best = {way, size};
  }
  Move VerticalMove(int row);
  Move HorizontalMove(int row, int column, std::string& over);
  void AppendVertical(int row, const Move& move, std::string& out);
  void AppendHorizontal(int column, const Move& move, const std::string& over, std::string& out);
  std::string Rewritten(int row, int column) const;
  void SetPen(const Pen& pen, std::string& out);
  // Appends `glyph` as the terminal's character set has it, switching between the
  // line-drawing and the normal set as it needs.
  void AppendGlyph(char32_t glyph, std::string& out);
  // The same without a switch: false (nothing appended) where it would need one.
  bool AppendInSetOn(char32_t glyph, std::string& out) const;
  void LineDrawingOff(std::string& out);
  void SetRegion(int top, int bottom, std::string& out);
  void ComposeNotice(std::string& out);
  void ComposeCursor(const ScreenSnapshot& next, std::string& out);
  void HideCursor(std::string& out);

  TerminalCaps caps_;
  Filled filled_;
  ComposerOptions options_;
  int rows_ = kScreenRows, columns_ = kScreenColumns;
  std::vector<Cell> shown_;    // rows_ x columns_; only the page's cells are kept up to date
  std::vector<Want> want_;     // the page's cells as the next frame shows them
  std::vector<uint8_t> kept_;  // cells whose bytes and look are those of the last frame
  std::vector<Pen> pens_;      // every pen a cell has had (a few hundred at most)
  std::array<bool, kScreenRows> dirty_{};     // rows this frame looks at
  std::array<bool, kScreenRows> whole_{};     // of those, rows whose every cell is worked out
  std::array<bool, kScreenRows> row_done_{};  // rows the terminal shows as last_ wants them
  // What cells of each attribute look like in video mode looks_mode_, found as they come.
  struct Looks {
    bool seen = false, glyph_shown = false, block_seen = false;
    uint16_t pen = 0, block_pen = 0;  // block_pen: a full block's, shown as a blank
  };
  std::array<Looks, 256> looks_{};
  std::array<char16_t, 256> glyph_of_{};  // each character's glyph (GlyphOf)
  int looks_mode_ = -1;
  // Of each row this frame looks at, the columns whose cells are not kept.
  struct Span {
    int from = 0, to = kScreenColumns;
  };
  static Span ChangedSpan(const uint8_t* last, const uint8_t* next);
  std::array<Span, kScreenRows> span_{};
  // Each row's look as ScrollIfMoved hashes it, kept while the row's wanted cells stay.
  std::array<uint64_t, kScreenRows> want_hash_{};
  std::array<bool, kScreenRows> want_hash_known_{};
  uint16_t last_pen_ = 0;  // where PenIndex found the last one
  bool cleared_ = false;   // the picture holds the terminal's (cleared) screen
  bool notice_shown_ = false;
  std::optional<Pen> pen_;                    // unknown at the start and after Forget
  uint16_t pen_index_ = kUnknownPen;          // pen_'s number in pens_, where PutGlyph set it
  std::optional<bool> line_drawing_;          // the line-drawing set is on; unknown likewise
  int cursor_row_ = -1, cursor_column_ = -1;  // -1: unknown
  // A terminal's scroll region is its whole screen unless a program left it otherwise
  // (this one sets it back whenever it leaves); -1: unknown.
  int region_top_ = 0, region_bottom_ = kScreenRows - 1;
  std::optional<bool> cursor_visible_;
  std::optional<CursorShape> cursor_shape_;
  std::optional<ScreenSnapshot> last_;
};

}  // namespace hosts
