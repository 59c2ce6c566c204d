// The terminal itself: its modes (raw, keypad, mouse reports), its size, and the frames
// the composer makes for it, each sent in one write. Everything the host sends to the
// terminal goes through here; no alternate screen is used, so that the last screen stays.
#pragma once

#include <termios.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hosts/terminal/terminal_caps.h"
#include "hosts/terminal/terminal_compose.h"
#include "hosts/terminal/terminal_config.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_renderer.h"

namespace hosts {

// The terminal's raw mode, entered by the constructor and left by the destructor (or by
// Leave); while it is on, the last-resort restore of the signal path puts the shell's
// modes back too.
class RawMode {
 public:
  // False (with `error`) when `fd` is not a terminal.
  bool Enter(int fd, std::string* error);
  // Puts the shell's modes back; safe to call again.
  void Leave();
  ~RawMode() { Leave(); }
  const termios& shell_modes() const { return shell_; }

 private:
  int fd_ = -1;
  termios shell_{};
  bool on_ = false;
};

class TerminalScreen {
 public:
  // Takes over terminal `tty` (read and write; the caller keeps it open for the screen's
  // life) as TERM names it: raw mode, keypad, mouse reports. nullptr and `error` set when
  // it cannot (not a terminal, unknown TERM, no cursor addressing).
  static std::unique_ptr<TerminalScreen> Open(std::FILE* tty, const TerminalConfig& config,
                                              std::string* error);
  ~TerminalScreen();  // Close() with the cursor where the last frame put it
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  int input_fd() const { return fd_; }
  const TerminalConfig& config() const { return config_; }
  // The shell's suspend character (Ctrl-Z unless stty changed it); nothing when it has none.
  std::optional<char> suspend_character() const;
  const TerminalCaps& caps() const { return caps_; }
  ColourDepth depth() const { return composer_->options().depth; }
  Charset charset() const { return composer_->options().charset; }
  // What the terminal sent while it was asked for its character set (keys typed ahead),
  // once.
  std::string TakeTypedAhead() { return std::exchange(typed_ahead_, {}); }
  bool too_small() const { return composer_->too_small(); }

  // Sends what differs between `snapshot` and what the terminal shows, the cursor last;
  // while the terminal is too small, the notice instead. One write to the terminal.
  void Present(const ScreenSnapshot& snapshot);
  // The last screen of a run: as Present, but a terminal too small for the page shows what
  // of it fits in place of the notice.
  void PresentLast(const ScreenSnapshot& snapshot);
  // The terminal's size changed: take the new size; the next Present draws everything.
  void Resize();
  // Gives the terminal back to the shell (for a stop), keeping what it shows.
  void Suspend();
  // Takes the terminal again after Suspend or an outside stop, once the process is in the
  // terminal's foreground again (WaitForForeground); the next Present draws everything.
  // False when a termination signal came first: the terminal stays given back.
  bool Resume();
  void Beep();
  // Puts the terminal back as it was, leaving the last screen on it, with the cursor at the
  // start of the line below `cursor` (clipped to the terminal), where the shell's prompt
  // follows, as the DOS command interpreter writes CR LF before its own. Safe to call
  // again; nothing is sent while the terminal is given back (Suspend).
  void Close(const CursorState& cursor);

 private:
  TerminalScreen(std::FILE* tty, const TerminalConfig& config);
  bool Start(std::string* error);
  void ChooseCharset(ComposerOptions& options);
  std::string EnterModes() const;
  std::string LeaveModes() const;
  void ArmRestore();
  void Send(const std::string& bytes);
  std::string& TakePending();

  int fd_;
  TerminalConfig config_;
  TerminalCaps caps_;
  std::unique_ptr<FrameComposer> composer_;
  RawMode raw_;
  bool mouse_on_ = false;
  std::string typed_ahead_;
  std::string pending_;  // sent with the next frame (the modes after a start or resume)
  std::string frame_;    // the frame being composed
  std::optional<CursorState> last_cursor_;
  bool closed_ = false;
  bool suspended_ = false;  // given back to the shell
};

}  // namespace hosts
