// The terminal itself, driven through curses (ncursesw): its modes, its picture of the
// screen (so that only changes are sent), colours, the cursor, the mouse reports, the
// size. Everything the host sends to the terminal goes through here.
#pragma once

#include <termios.h>

#include <bitset>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_renderer.h"

struct screen;

namespace hosts {

struct TerminalConfig {
  RenderOptions render;
  bool mouse = true;  // ask the terminal for mouse reports
};

class TerminalScreen {
 public:
  // Takes over terminal `tty` (read and write; the caller keeps it open for the screen's
  // life): raw mode, keypad, mouse reports, no alternate screen, so that the last screen
  // stays on the terminal. Needs a UTF-8 LC_CTYPE. nullptr and `error` set when curses
  // cannot drive the terminal (unknown TERM, no cursor addressing).
  static std::unique_ptr<TerminalScreen> Open(std::FILE* tty, const TerminalConfig& config,
                                              std::string* error);
  ~TerminalScreen();  // Close() with the cursor where it is
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  int input_fd() const { return fd_; }
  ColourDepth depth() const { return depth_; }
  bool too_small() const;

  // Sends what differs between `snapshot` and what the terminal shows, the cursor last;
  // while the terminal is too small, the notice instead. One write to the terminal.
  void Present(const ScreenSnapshot& snapshot);
  // The terminal's size changed: take the new size; the next Present draws everything.
  void Resize();
  // Gives the terminal back to the shell (for a stop), keeping what it shows.
  void Suspend();
  // Takes the terminal again after Suspend or an outside stop; the next Present draws
  // everything.
  void Resume();
  void Beep();
  // Puts the terminal back as it was, leaving the last screen on it and its cursor at
  // `cursor` (clipped to the terminal). Safe to call again.
  void Close(const CursorState& cursor);

 private:
  TerminalScreen(std::FILE* tty, const TerminalConfig& config);
  bool Start(std::string* error);
  void TakeModes();
  void TakeColours();
  void TakeMouse();
  void DisableAlternateScreen();
  void ArmRestore();
  std::string LeaveModes();
  void Send(const std::string& bytes);
  void DrawCell(int row, int column, uint8_t character, uint8_t attribute, uint8_t mode);
  int PairFor(const CellLook& look);
  unsigned AttributesFor(const CellLook& look) const;
  void DrawNotice();
  void PlaceCursor(const CursorState& cursor, uint8_t mode);
  void SetCursorVisible(bool visible);
  void SetCursorShape(CursorShape shape);

  std::FILE* tty_;
  int fd_;
  TerminalConfig config_;
  struct screen* screen_ = nullptr;
  ColourDepth depth_ = ColourDepth::kNone;
  termios shell_modes_{};
  std::bitset<257> pairs_made_;
  bool pair_zero_shared_ = false;
  bool mouse_on_ = false;
  bool own_any_motion_ = false;  // mode 1003 switched on by us, not by curses
  bool cursor_visible_ = false;
  bool full_redraw_ = true;
  bool notice_shown_ = false;
  std::optional<ScreenSnapshot> shown_;
  std::optional<CursorShape> shape_;
  bool closed_ = false;
};

}  // namespace hosts
