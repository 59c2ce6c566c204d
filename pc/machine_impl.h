// The PC's one state record, and how its pieces (BIOS, mouse driver, DOS) are put into it
// at power-on. Internal to pc/: the rest of the project sees only Machine.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pc/machine.h"

namespace pc {

// The job file table of the program: handles 0 to 4 are the standard devices, files get
// 5 to 19, so at most 15 files are open at once (20 handles in all, as FILES=20 gives).
inline constexpr int kHandleCount = 20;
inline constexpr int kFirstFileHandle = 5;

// The wheel notches not yet shown to the program, oldest first: -1 up, +1 down.
inline constexpr size_t kMouseWheelQueue = 32;
// Changes of the left button not yet shown to the program.
inline constexpr size_t kMouseButtonQueue = 32;

// A change of the left button that waits to be shown: the state it goes to and where the
// pointer was when it came (used for the user's own pointer).
struct ButtonChange {
  bool down;
  int x, y;
};

struct MousePointer {
  int x = 320, y = 100;
  bool left = false;
  std::deque<int8_t> wheel;  // at most kMouseWheelQueue; a notch beyond is dropped
  // The program has not read the buttons since `left` last changed: further changes wait
  // in `changes`, oldest first, each shown to one reading at least.
  bool change_unseen = false;
  std::deque<ButtonChange> changes;  // at most kMouseButtonQueue
  // The user's pointer moved on after the last waiting change: its place once the changes
  // have been shown.
  std::optional<std::pair<int, int>> later_place;
};

// Frees what calloc gave.
struct FreeMemory {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

struct Machine::Impl {
  Impl(Machine& machine, Host& host_in, MachineConfig config_in);

  Machine& m;
  Host& host;
  MachineConfig config;
  // kMemorySize bytes, zeroed. Taken with calloc, which maps fresh zero pages for a block
  // this large instead of clearing it: the pages a run never touches (most of the 1 MiB)
  // cost the process neither memory nor start-up time.
  std::unique_ptr<uint8_t[], FreeMemory> memory;

  // Host code behind far addresses; the IVT and saved vectors point at these.
  std::unordered_map<FarPtr, InterruptHandler> handlers;
  std::unordered_map<uint16_t, uint16_t> next_handler_offset;

  // Waiting: what was looked at since the last Idle, and the last retrace reported.
  unsigned watched = 0;
  int64_t last_retrace_frame = -1;
  // Input that changed since the program last looked at it (kWatchKeyboard, kWatchMouse):
  // a key typed ahead, a pointer the program moved itself. The next Idle only looks, so
  // the poll after it sees the change without waiting for more input.
  unsigned unseen_input = 0;

  // Hardware.
  uint8_t speaker_port = 0;
  uint64_t speaker_clicks = 0;
  uint8_t border = 0;
  MousePointer mouse;

  // DOS.
  uint16_t memory_top = 0;  // paragraph just past conventional memory
  uint16_t psp = 0;
  bool break_check = false;
  uint32_t clock_day = 0;  // midnights the clock has passed since the start
  std::array<std::unique_ptr<OpenFile>, kHandleCount> files;
};

using Service = void (*)(Machine::Impl& s, Regs& r);
struct ServiceEntry {
  uint8_t function;
  Service run;
};

// Runs the entry of `table` for `function`; false when there is none.
bool RunService(std::span<const ServiceEntry> table, uint8_t function, Machine::Impl& s, Regs& r);

// Registers `handler` in `segment` and points vector `n` at it.
void InstallVector(Machine::Impl& s, uint8_t n, uint16_t segment, InterruptHandler handler);

constexpr uint32_t Bda(uint16_t field) { return Machine::Linear(kBiosDataSegment, field); }

// --- Power-on, in order (machine.cc) ---------------------------------------------------
void InitVideo(Machine::Impl& s);     // bios_video.cc: data area fields, blank pages, INT 10h
void InitKeyboard(Machine::Impl& s);  // bios_keyboard.cc: buffer, INT 16h
void InitClock(Machine::Impl& s);     // bios_clock.cc: tick count, INT 12h
void InitMouse(Machine::Impl& s);     // mouse_driver.cc: INT 33h when present
void InitDos(Machine::Impl& s);       // dos_kernel.cc: INT 20h-28h, memory, PSP

// --- Shared inside the PC ---------------------------------------------------------------
// A checked access that failed: the host is told, then the process aborts.
[[noreturn]] void MemoryFault(const Machine::Impl& s, const char* what, uint32_t address);
// The BIOS teletype (INT 10h 0Eh) on `page`: CR, LF, BS, BEL, others written, wrap, scroll.
void Teletype(Machine::Impl& s, uint8_t page, uint8_t c);
// Keeps the tick count and midnight flag at 0040:006Ch current with the host clock.
void UpdateTickCount(Machine::Impl& s);
// The first key in the BIOS buffer, without taking it or recording a watch.
std::optional<uint16_t> FirstKey(const Machine::Impl& s);
void DropFirstKey(Machine::Impl& s);
// A read of the CRT status port (bit 3: a retrace not yet reported).
uint8_t ReadCrtStatusPort(Machine::Impl& s);
// DOS's Ctrl-C check: takes a waiting Ctrl-C, echoes "^C" CR LF and issues INT 23h.
void CheckCtrlC(Machine::Impl& s);
// The PSP and environment of the program (dos_process.cc), once memory exists.
void CreateProcess(Machine::Impl& s);

// The INT 21h functions, by area.
std::span<const ServiceEntry> DosConsoleServices();
std::span<const ServiceEntry> DosFileServices();
std::span<const ServiceEntry> DosMemoryServices();
std::span<const ServiceEntry> DosProcessServices();
std::span<const ServiceEntry> DosClockServices();

}  // namespace pc
