// The emulated PC: 1 MiB of memory, the BIOS (video, keyboard, clock, memory size), the
// mouse driver and DOS, reached the way a real-mode program reaches them: interrupts with
// registers, ports, and memory. A `Host` connects it to the world (time, input, screen).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/drive.h"
#include "pc/keyboard.h"
#include "pc/memory_map.h"

namespace pc {

class Machine;

// The 8086 registers the services use. Flags: carry (DOS errors), zero (INT 16h function 01h).
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
  bool carry = false;
  bool zero = false;

  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
};

// A far address, segment in the high word.
using FarPtr = uint32_t;
constexpr FarPtr MakeFar(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 16) | offset;
}
constexpr uint16_t FarSegment(FarPtr p) { return static_cast<uint16_t>(p >> 16); }
constexpr uint16_t FarOffset(FarPtr p) { return static_cast<uint16_t>(p); }

// Code reached through the interrupt vector table or a far call.
using InterruptHandler = std::function<void(Machine&, Regs&)>;

// Thrown by DOS function 4Ch: the program has ended with `code`.
struct ProgramEnded {
  uint8_t code;
};

// Thrown by a host (from Wait or Busy) to stop the run with a process exit status (the
// headless host's 125, a signal's 128 + n). `message` goes to standard error when not empty.
struct HostStop {
  int status;
  std::string message;
  // Set: the run adds the line that was running to the message (", stopped at line N:
  // TEXT"), for a stop made from Busy.
  bool at_line = false;
  // Set: the run stopped because the program waits for a key that will never come; the run
  // then adds the keys typed ahead that a flush threw away, if one did.
  bool awaiting_key = false;
};

// What a program looked at since the PC last waited; decides what the next wait waits for.
enum Watch : unsigned {
  kWatchKeyboard = 1,
  kWatchMouse = 2,
  kWatchTime = 4,     // tick count, time of day
  kWatchRetrace = 8,  // CRT status port
};

inline constexpr int64_t kNoDeadline = INT64_MAX;

// The world behind the PC. One implementation runs on a virtual clock (headless), one on
// the real clock and a terminal.
class Host {
 public:
  virtual ~Host() = default;
  // Microseconds since the run started, on the host's clock. Only reads the clock.
  virtual int64_t NowMicros() = 0;
  // The program waits. Return by `deadline` (kNoDeadline: no limit), or earlier when input
  // arrives; deliver input that is due into `m` (PushKey, MouseMove, MouseButton) before
  // returning. A deadline at or before now asks only for a look at the input. May throw
  // HostStop to stop the run.
  virtual void Wait(Machine& m, int64_t deadline) = 0;
  // The program runs on without waiting: the interpreter says so once a line (Machine::Busy).
  // A host that shows the screen may present it here. May throw HostStop.
  virtual void Busy(Machine& /*m*/) {}
  // The program looks at the keyboard (INT 16h functions 00h and 01h, DOS's Ctrl-C check).
  // A host whose input comes at any moment, as a PC's keyboard interrupts do, hands what
  // has come to `m` here, so that a program that never waits still sees it. May throw
  // HostStop.
  virtual void TakeInput(Machine& /*m*/) {}
  // An access outside the PC's memory, a fault of the caller's code (no script can cause
  // one): the host reports it and puts its world back; the PC then aborts the process.
  // The default writes the access to standard error. A test host may throw instead.
  virtual void MemoryFault(Machine& m, const char* what, uint32_t address);
  // When DOS standard output is redirected away from the screen, it goes here.
  virtual bool StdoutRedirected() const { return false; }
  virtual void WriteStdout(uint8_t /*byte*/) {}
  // BEL written to the console.
  virtual void Beep() {}
};

struct Date {
  int year = 1994, month = 3, day = 5;
};

inline constexpr unsigned kMinMemoryKb = 64;
inline constexpr unsigned kMaxMemoryKb = 640;

// Whose pointer the mouse driver's is.
enum class PointerKind : uint8_t {
  // The PC's own: the mouse's motion moves it (Machine::MouseMove), and a wheel notch puts
  // it at the top or bottom edge for one reading.
  kPushed,
  // The user's own, as a terminal's or a web page's pointer is: the host puts it where the
  // user points (Machine::MousePlace), and a wheel notch is read in BH of function 3 (FFh
  // up, 01h down) while the pointer stays where it is.
  kUsers,
};

struct MachineConfig {
  bool mono = false;                           // video mode 7 at B000h
  bool mouse = true;                           // a mouse driver answers INT 33h
  PointerKind pointer = PointerKind::kPushed;  // with a mouse driver
  unsigned memory_kb = 640;                    // conventional memory, kept within 64 to 640
  Date start_date;                             // date at the clock's start
  int64_t start_time_us = 0;     // time of day at the clock's start, microseconds since midnight
  std::unique_ptr<Drive> drive;  // drive C:
  std::string program_path;      // full DOS path of the program, upper case ("C:\STUDYMENU")
  std::vector<std::string> environment;  // NAME=value strings in the host's order
  std::vector<std::string> words;        // the program's command-line words
};

// The PC. Memory accesses are checked: an access outside the 1 MiB is a fault of the
// caller; the host is told (Host::MemoryFault) and the process aborts.
class Machine {
 public:
  Machine(MachineConfig config, Host& host);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- Memory -------------------------------------------------------------------------
  static constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
    return static_cast<uint32_t>(segment) * 16u + offset;
  }
  uint8_t Read8(uint32_t linear) const;
  uint16_t Read16(uint32_t linear) const;
  void Write8(uint32_t linear, uint8_t value);
  void Write16(uint32_t linear, uint16_t value);
  // A checked window onto `length` bytes from `linear`.
  std::span<uint8_t> Bytes(uint32_t linear, uint32_t length);
  std::span<const uint8_t> Bytes(uint32_t linear, uint32_t length) const;

  // --- Interrupts, far calls and ports -------------------------------------------------
  // Issue INT n: the handler at the vector in the table at 0000:0000 runs.
  void Int(uint8_t n, Regs& r);
  // Call the code at a far address (a saved vector, for example).
  void CallFar(FarPtr address, Regs& r);
  // Place host code at a fresh far address inside `segment`.
  FarPtr RegisterHandler(uint16_t segment, InterruptHandler handler);
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // --- The process DOS started -----------------------------------------------------------
  uint16_t PspSegment() const;

  // --- What the hosts use ------------------------------------------------------------------
  Host& host() { return host_; }
  // Key into the BIOS buffer; dropped when the buffer is full. Returns false when dropped.
  bool PushKey(uint16_t code);
  // Keys in the BIOS buffer not yet taken by the program (0 to 15).
  int keys_waiting() const;
  // Relative movement in driver units, and the left button. A change of the button waits
  // until the program has read the buttons (function 3) since the change before it, as a
  // driver counts presses: every press is seen, also one whose release comes at once.
  void MouseMove(int dx, int dy);
  void MouseButton(bool left_down);
  // The pointer goes to (x, y) in driver units, clamped to the screen: where the user points
  // (PointerKind::kUsers). While a change of the button waits, so does the place, so that
  // the program reads each press where it was made.
  void MousePlace(int x, int y);
  // Wheel notches: negative up (away from the user), positive down. They queue (up to 32;
  // more are dropped) and each reading of the pointer (INT 33h function 3) takes one,
  // placing the pointer at y 0 for up or y 199 for down, x unchanged.
  void MouseWheel(int notches);
  bool mouse_present() const;
  // The driver's pointer is the user's own (PointerKind::kUsers).
  bool users_pointer() const;
  // The INT 28h wait: waits for the next thing that can change what the program looked at
  // since the last wait (see Watch). Returns after a mere look at the input when it looked
  // at nothing, or when input changed that it has not looked at since (a key typed ahead,
  // the pointer moved by function 4). Always calls Host::Wait once.
  void Idle();
  void AddWatch(unsigned watch_bits);
  // The program runs on without waiting (Host::Busy).
  void Busy() { host_.Busy(*this); }

  // Screen state for renderers and dumps.
  uint8_t video_mode() const;
  uint8_t active_page() const;
  uint16_t screen_segment() const;              // segment of the active page
  std::span<const uint8_t> ActivePage() const;  // 4000 bytes
  std::span<uint8_t> ActivePage();
  struct Cursor {
    int row, column;
    int start_line, end_line;
    bool hidden;
  };
  Cursor cursor() const;
  uint8_t border() const;
  // Times the speaker data bit was toggled.
  uint64_t speaker_clicks() const;

  // The clock as the PC sees it now.
  uint32_t TickCount();  // ticks since midnight, also kept at 0040:006Ch
  Date CurrentDate();

  struct Impl;

 private:
  Host& host_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
