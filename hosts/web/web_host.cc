#include "hosts/web/web_host.h"

#include <algorithm>
#include <cmath>

#include "hosts/web/browser_keys.h"
#include "hosts/web/web_imports.h"
#include "pc/display_adapter.h"
#include "pc/memory_map.h"

namespace hosts {

namespace {

constexpr double kFrameMs = 1000.0 / 60;
// The screen has settled when the program waits for a key, pauses this long, or its cells
// have stood this long.
constexpr int64_t kSettledMicros = 400000;
constexpr double kSettledMs = 300;
constexpr int kStatusRunning = 0, kStatusWaitingForKey = 1;
// How often a busy program's lines look at the page's clock.
constexpr uint32_t kLinesPerLook = 32;
constexpr size_t kMaxQueuedEvents = 256;

// The 16 colours as the canvas's pixels take them: R, G, B and an opaque A in memory order
// (WebAssembly is little-endian).
constexpr std::array<uint32_t, 16> CanvasColours() {
  std::array<uint32_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t rgb = pc::kVgaColours[i];
    colours[i] = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
  }
  return colours;
}
constexpr std::array<uint32_t, 16> kCanvasColours = CanvasColours();

bool SameRow(const ScreenSnapshot& a, const ScreenSnapshot& b, int row) {
  const auto from = a.cells.begin() + row * pc::kRowBytes;
  return std::equal(from, from + pc::kRowBytes, b.cells.begin() + row * pc::kRowBytes);
}

// The 25 rows of characters, as a text dump has them.
std::string ScreenText(const ScreenSnapshot& screen) {
  const std::string dump = FormatDump(screen);
  const size_t first = dump.find('\n') + 1;
  const size_t end = dump.find("\n\n", first);
  return dump.substr(first, end - first + 1);
}

}  // namespace

int64_t WebHost::NowMicros() { return static_cast<int64_t>(std::floor(tsw_now() * 1000.0)); }

void WebHost::Attach(pc::Machine& m) {
  // With --mouse click the page's pointer is the driver's, as a terminal's is.
  mouse_ = MouseTracker(m.users_pointer());
  last_give_way_ = static_cast<int64_t>(tsw_real_now());
  SetStatus(kStatusRunning);
}

void WebHost::End(pc::Machine& m) { Present(m, pc::kNoDeadline); }

void WebHost::Beep() { tsw_beep(); }

void WebHost::SetStatus(int status) {
  if (status == status_) return;
  status_ = status;
  tsw_status(status, 0);
}

void WebHost::StopIfRestartAsked() const {
  if (tsw_restart_asked() != 0) throw HostStop{kRestartStatus, ""};
}

void WebHost::Wait(pc::Machine& m, int64_t deadline) {
  int64_t now = NowMicros();
  const bool blocking = deadline > now;
  if (!blocking) {
    // A look at the input: the program polls, which is work; the browser still gets its
    // frames.
    if (TakeEvents(m)) DeliverEvents(queue_, m);
    if (tsw_real_now() - static_cast<double>(last_give_way_) >= kFrameMs) GiveWay(m);
    return;
  }
  Present(m, deadline);
  SetStatus(deadline == pc::kNoDeadline ? kStatusWaitingForKey : kStatusRunning);
  for (;;) {
    TakeEvents(m);
    if (DeliverEvents(queue_, m)) break;
    now = NowMicros();
    if (now >= deadline) break;
    tsw_wait(deadline == pc::kNoDeadline ? -1.0 : static_cast<double>(deadline - now) / 1000.0);
    last_give_way_ = static_cast<int64_t>(tsw_real_now());
    StopIfRestartAsked();
  }
  SetStatus(kStatusRunning);
}

void WebHost::Busy(pc::Machine& m) {
  if (++busy_lines_ % kLinesPerLook != 0) return;
  if (tsw_real_now() - static_cast<double>(last_give_way_) >= kFrameMs) GiveWay(m);
}

void WebHost::GiveWay(pc::Machine& m) {
  Present(m, 0);
  tsw_yield();
  last_give_way_ = static_cast<int64_t>(tsw_real_now());
  StopIfRestartAsked();
}

// A look at the keyboard takes what has come (the mouse driver shows each change of the
// button to the program in turn).
void WebHost::TakeInput(pc::Machine& m) {
  TakeEvents(m);
  DeliverEvents(queue_, m);
}

bool WebHost::TakeEvents(pc::Machine& m) {
  (void)m;
  bool any = false;
  int32_t fields[5] = {};
  char text[32];
  for (;;) {
    const int kind = tsw_next_event(fields, text, sizeof text);
    if (kind == 0) break;
    any = true;
    if (queue_.size() >= kMaxQueuedEvents) continue;
    if (kind == 1) {
      const BrowserModifiers modifiers{(fields[0] & 1) != 0, (fields[0] & 2) != 0,
                                       (fields[0] & 4) != 0, (fields[0] & 8) != 0};
      if (const std::optional<uint16_t> key = BiosKeyForBrowserKey(text, modifiers)) {
        queue_.push_back(KeyEvent(*key));
      }
    } else if (kind == 2) {
      mouse_.Report(fields[0], fields[1], fields[2] != 0, fields[3] != 0, queue_, fields[4]);
    }
  }
  return any;
}

void WebHost::Present(const pc::Machine& m, int64_t deadline) {
  const ScreenSnapshot screen = TakeSnapshot(m);
  const double now = tsw_real_now();
  if (DrawCells(screen)) last_change_ = now;
  ShowCursor(screen);
  const bool settled = deadline == pc::kNoDeadline || deadline - NowMicros() >= kSettledMicros ||
                       (deadline > 0 && now - last_change_ >= kSettledMs);
  if (settled) {
    tsw_settled();
    std::string text = ScreenText(screen);
    if (text != screen_text_) {
      screen_text_ = std::move(text);
      tsw_screen_text(screen_text_.data(), static_cast<int>(screen_text_.size()));
    }
  }
}

bool WebHost::DrawCells(const ScreenSnapshot& screen) {
  const bool all = !presented_ || screen.mode != shown_.mode;
  int first = pc::kScreenRows, last = -1;
  for (int row = 0; row < pc::kScreenRows; ++row) {
    if (all || !SameRow(screen, shown_, row)) {
      first = std::min(first, row);
      last = row;
    }
  }
  if (last < 0) return false;
  presented_ = true;
  ScreenSnapshot cells = screen;
  cells.cursor.hidden = true;  // the page draws the cursor over the canvas, blinking
  const ScreenPicture picture = DrawScreen(cells, pictures_);
  rgba_.resize(picture.pixels.size());
  const size_t begin = static_cast<size_t>(first * pc::kCellHeight * kPictureWidth);
  const size_t end = static_cast<size_t>((last + 1) * pc::kCellHeight * kPictureWidth);
  const uint8_t* from = picture.pixels.data();
  uint32_t* to = rgba_.data();
  for (size_t i = begin; i < end; ++i) to[i] = kCanvasColours[from[i] & 0x0F];
  tsw_draw(reinterpret_cast<const uint8_t*>(rgba_.data()), first * pc::kCellHeight,
           (last - first + 1) * pc::kCellHeight);
  if (pictures_.blink) {
    // The other phase of a blinking cell shows its background only.
    blink_rgba_.assign(rgba_.size(), 0);  // transparent
    bool any = false;
    for (int row = 0; row < pc::kScreenRows; ++row) {
      for (int column = 0; column < pc::kScreenColumns; ++column) {
        const pc::AttributeLook look =
            pc::LookOfAttribute(screen.attribute(row, column), screen.mode, true);
        if (!look.blink) continue;
        any = true;
        for (int y = 0; y < pc::kCellHeight; ++y) {
          for (int x = 0; x < pc::kCellWidth; ++x) {
            const size_t at = static_cast<size_t>((row * pc::kCellHeight + y) * kPictureWidth +
                                                  column * pc::kCellWidth + x);
            blink_rgba_[at] = kCanvasColours[look.background & 0x0F];
          }
        }
      }
    }
    tsw_draw_blink(reinterpret_cast<const uint8_t*>(blink_rgba_.data()), any ? 1 : 0);
  }
  shown_ = screen;
  return true;
}

void WebHost::ShowCursor(const ScreenSnapshot& screen) {
  std::array<int, 6> cursor{};
  if (screen.cursor.shown()) {
    const pc::AttributeLook look = pc::LookOfAttribute(
        screen.attribute(screen.cursor.row, screen.cursor.column), screen.mode, pictures_.blink);
    cursor = {1,
              screen.cursor.row,
              screen.cursor.column,
              ShownCursorLines(screen),
              static_cast<int>(pc::kVgaColours[look.foreground & 0x0F]),
              0};
  }
  if (cursor_set_ && cursor == cursor_) return;
  cursor_set_ = true;
  cursor_ = cursor;
  tsw_cursor(cursor[0], cursor[1], cursor[2], cursor[3], cursor[4]);
}

}  // namespace hosts
