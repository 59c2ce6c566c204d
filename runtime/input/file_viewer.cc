#include "runtime/input/file_viewer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "pc/keyboard.h"
#include "runtime/core/arguments.h"
#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/core/text_screen.h"

namespace rt {
namespace viewer {

uint32_t CountLines(std::span<const uint8_t> text) {
  const auto returns = static_cast<uint32_t>(std::count(text.begin(), text.end(), kCarriageReturn));
  const bool ends_in_return = !text.empty() && text.back() == kCarriageReturn;
  return 1 + returns - (ends_in_return ? 1 : 0);
}

namespace {

// Behind a carriage return at `pos` and a line feed right after it.
uint32_t PassLineEnd(std::span<const uint8_t> text, uint32_t pos) {
  if (pos < text.size() && text[pos] == kCarriageReturn) ++pos;
  if (pos < text.size() && text[pos] == kLineFeed) ++pos;
  return pos;
}

}  // namespace

uint32_t LineStart(std::span<const uint8_t> text, uint32_t line) {
  uint32_t pos = 0;
  for (uint32_t i = 0; i < line && pos < text.size(); ++i) {
    const auto end = std::find(text.begin() + pos, text.end(), kCarriageReturn);
    pos = static_cast<uint32_t>(end - text.begin());
    if (pos < text.size()) ++pos;
  }
  if (line > 0 && pos < text.size() && text[pos] == kLineFeed) ++pos;
  return pos;
}

// The column offset is skipped only up to the end of the text: a short last line with a
// large offset leaves its row blank without looking past the text.
uint32_t FillRow(std::span<const uint8_t> text, uint32_t pos, uint32_t offset,
                 std::span<uint8_t> row) {
  std::fill(row.begin(), row.end(), ' ');
  for (uint32_t skipped = 0; skipped < offset; ++skipped, ++pos) {
    if (pos >= text.size()) return pos;
    if (text[pos] == kCarriageReturn) return PassLineEnd(text, pos);
  }
  size_t n = 0;
  while (pos < text.size() && text[pos] != kCarriageReturn && n < row.size()) {
    row[n++] = text[pos++];
  }
  // A full buffer: the next row goes on with the rest of the same line.
  if (n == row.size()) return pos;
  return PassLineEnd(text, pos);
}

std::string StatusText(uint32_t top_line, uint32_t column_offset) {
  return " Line:" + std::to_string(top_line + 1) + " Col:" + std::to_string(column_offset + 1) +
         " ";
}

}  // namespace viewer

namespace {

using viewer::kMaxStatusCells;
using viewer::kRowBufferSize;

constexpr uint16_t kTextParagraphs = 0x1000;  // 64 KiB
constexpr uint16_t kMaxRead = viewer::kMaxFileBytes;
constexpr uint16_t kRowParagraphs = kRowBufferSize / 16;
constexpr uint16_t kSaveParagraphs = (kMaxStatusCells * pc::kCellBytes + 15) / 16;
// Right stops here rather than wrapping round to column 1.
constexpr uint32_t kMaxColumnOffset = 0xFFFF;

struct Blocks {
  uint16_t save = 0, text = 0, row = 0;
};

struct ViewerRun {
  Blocks blocks;
  int saved_cells = 0;  // cells of the row above the window kept in the save area
  bool quit_at_once = false;
  bool show_status = false;
  std::span<const uint8_t> text;
  uint32_t top = 0;
  uint32_t last_top = 0;
  uint32_t offset = 0;
};

std::span<uint8_t> BlockBytes(RuntimeState& rt, uint16_t segment, uint32_t length) {
  return rt.pc->Bytes(pc::Machine::Linear(segment, 0), length);
}

Blocks TakeBlocks(RuntimeState& rt) {
  Blocks b;
  b.save = AllocateBlock(rt, kSaveParagraphs);
  b.text = AllocateBlock(rt, kTextParagraphs);
  b.row = AllocateBlock(rt, kRowParagraphs);
  return b;
}

// Newest first, so that DOS can join each freed block with the free space behind it.
void FreeBlocks(RuntimeState& rt, const Blocks& b) {
  FreeBlock(rt, b.row);
  FreeBlock(rt, b.text);
  FreeBlock(rt, b.save);
}

std::span<uint8_t> StatusCells(RuntimeState& rt, int cells) {
  return ScreenView(rt).Cells(rt.window_top - 1, rt.window_left, cells);
}

// Step 3: as many cells of the row above the window as the longest status text covers,
// within the screen, so that a long status or one that grows shorter leaves nothing behind.
void SaveStatusRow(RuntimeState& rt, ViewerRun& v) {
  if (rt.window_top == 0) return;
  v.saved_cells = std::min(kMaxStatusCells, pc::kScreenColumns - rt.window_left);
  const std::span<uint8_t> cells = StatusCells(rt, v.saved_cells);
  std::copy(cells.begin(), cells.end(),
            BlockBytes(rt, v.blocks.save, static_cast<uint32_t>(cells.size())).begin());
}

void RestoreStatusRow(RuntimeState& rt, const ViewerRun& v) {
  if (v.saved_cells == 0) return;
  const std::span<uint8_t> saved =
      BlockBytes(rt, v.blocks.save, static_cast<uint32_t>(v.saved_cells * pc::kCellBytes));
  std::copy(saved.begin(), saved.end(), StatusCells(rt, v.saved_cells).begin());
}

// Step 4: every '/' and the character after it are options, blanked before the name is read.
void TakeOptions(RuntimeState& rt, ViewerRun& v) {
  for (uint32_t pos = rt.arg_cursor; LineAt(rt, pos) != 0; ++pos) {
    if (rt.line[pos] != kViewerOptionMark) continue;
    rt.line[pos] = ' ';
    const uint8_t option = UpperCase(LineAt(rt, pos + 1));
    if (option == 0) break;
    if (option == kViewerQuitAtOnce) v.quit_at_once = true;
    if (option == kViewerStatus) v.show_status = true;
    rt.line[++pos] = ' ';
  }
}

// The first word of the rest of the line, NUL-terminated in `name`; false when there is none.
bool TakeName(RuntimeState& rt, std::array<uint8_t, kLineBufferSize + 1>& name) {
  uint32_t pos = SkipSpaces(rt, rt.arg_cursor);
  size_t n = 0;
  while (LineAt(rt, pos) > ' ' && n + 1 < name.size()) name[n++] = rt.line[pos++];
  name[n] = 0;
  return n > 0;
}

// Step 5: one read of up to 65535 bytes into the text block; false when the file does not
// open or the read fails (a device fault, a file that went away), so that nothing is shown.
bool LoadFile(RuntimeState& rt, ViewerRun& v, std::span<const uint8_t> name) {
  const std::optional<uint16_t> handle = platform::OpenRead(*rt.pc, name);
  if (!handle) return false;
  rt.file_handle = *handle;
  const std::optional<uint16_t> count = platform::Read(*rt.pc, *handle, v.blocks.text, kMaxRead);
  platform::Close(*rt.pc, *handle);
  if (!count) return false;
  v.text = BlockBytes(rt, v.blocks.text, *count);
  return true;
}

void DrawStatus(RuntimeState& rt, const ViewerRun& v) {
  RestoreStatusRow(rt, v);
  const std::string status = viewer::StatusText(v.top, v.offset);
  const std::span<uint8_t> cells = StatusCells(rt, v.saved_cells);
  for (size_t i = 0; i < status.size() && i * pc::kCellBytes < cells.size(); ++i) {
    CharacterAt(cells, i) = static_cast<uint8_t>(status[i]);
    AttributeAt(cells, i) = static_cast<uint8_t>(rt.var('I'));
  }
}

// Step 8: the window's rows from the top line, each in the text attribute.
void Draw(RuntimeState& rt, const ViewerRun& v) {
  if (v.show_status && v.saved_cells > 0) DrawStatus(rt, v);
  const std::span<uint8_t> row = BlockBytes(rt, v.blocks.row, kRowBufferSize);
  const TextScreen screen = ScreenView(rt);
  const int rows = std::min<int>(rt.window_height, pc::kScreenRows - rt.window_top);
  const int columns = std::min<int>(rt.window_width, pc::kScreenColumns - rt.window_left);
  uint32_t pos = viewer::LineStart(v.text, v.top);
  for (int r = 0; r < rows; ++r) {
    pos = viewer::FillRow(v.text, pos, v.offset, row);
    for (int c = 0; c < columns; ++c) {
      screen.Character(rt.window_top + r, rt.window_left + c) = row[static_cast<size_t>(c)];
      screen.Attribute(rt.window_top + r, rt.window_left + c) = static_cast<uint8_t>(rt.var('I'));
    }
  }
}

void Home(ViewerRun& v) {
  v.top = 0;
  v.offset = 0;
}

// The key table; false for the keys that leave.
bool ApplyKey(ViewerRun& v, uint8_t scan, uint32_t height) {
  switch (scan) {
    case pc::kScanEsc:
    case pc::kScanEnter:
      return false;
    case pc::kScanUp:
      v.top -= v.top > 0 ? 1u : 0u;
      break;
    case pc::kScanDown:
      v.top += v.top < v.last_top ? 1u : 0u;
      break;
    case pc::kScanPgUp:
      v.top -= std::min(v.top, height);
      break;
    case pc::kScanPgDn:
      v.top = std::min(v.top + height, v.last_top);
      break;
    case pc::kScanEnd:
      v.top = v.last_top;
      break;
    case pc::kScanLeft:
      v.offset -= v.offset > 0 ? 1u : 0u;
      break;
    case pc::kScanRight:
      v.offset += v.offset < kMaxColumnOffset ? 1u : 0u;
      break;
    case pc::kScanHome:
    default:
      Home(v);
      break;
  }
  return true;
}

// Steps 6 to 10, for a file that was read.
void View(RuntimeState& rt, ViewerRun& v) {
  const uint32_t lines = viewer::CountLines(v.text);
  v.last_top = lines > rt.window_height ? lines - rt.window_height : 0;
  v.top = std::min(v.top, v.last_top);
  const uint16_t shape = platform::GetCursorShape(*rt.pc, rt.video_page);
  HideCursor(rt);
  Draw(rt, v);
  bool viewing = !v.quit_at_once;
  while (viewing) {
    rt.key_timeout = 0;
    const KeyResult key = rt.services.key_input(rt);
    viewing = ApplyKey(v, static_cast<uint8_t>(key.code >> 8), rt.window_height);
    if (viewing) Draw(rt, v);
  }
  platform::SetCursorShape(*rt.pc, shape);
}

void WarnNotOpened(const RuntimeState& rt, std::span<const uint8_t> name) {
  const auto shown =
      name.first(static_cast<size_t>(std::find(name.begin(), name.end(), 0) - name.begin()));
  const auto at = std::search(rt.line.begin(), rt.line.end(), shown.begin(), shown.end());
  Warn(rt, at == rt.line.end() ? 1 : static_cast<uint32_t>(at - rt.line.begin()) + 1,
       "the viewer's file \"" + ShownText(shown) + "\" does not open: nothing is shown");
}

}  // namespace

void FileViewerCommand(RuntimeState& rt) {
  ViewerRun v;
  if (ReadSubLetter(rt) == kViewerStartAt) {
    v.top = ReadArgument(rt, 0, 0).value;
    v.offset = ReadArgument(rt, 0, 0).value;
  }
  v.blocks = TakeBlocks(rt);
  SaveStatusRow(rt, v);
  TakeOptions(rt, v);
  std::array<uint8_t, kLineBufferSize + 1> name{};
  if (TakeName(rt, name)) {
    if (LoadFile(rt, v, name)) {
      View(rt, v);
    } else if (rt.warnings != nullptr) {
      WarnNotOpened(rt, name);
    }
  }
  RestoreStatusRow(rt, v);
  FreeBlocks(rt, v.blocks);
}

void InstallViewerModule(ProgramAssembly& p) { p.commands.Set('g', FileViewerCommand); }

}  // namespace rt
