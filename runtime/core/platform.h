// The platform services the runtime takes from DOS, the BIOS, the mouse driver and the
// text-mode hardware: each is one interrupt, port or memory access on the emulated PC.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pc/machine.h"

namespace rt::platform {

// Video (INT 10h).
struct VideoMode {
  uint8_t mode, page;
};
VideoMode GetVideoMode(pc::Machine& m);  // 0Fh
struct CursorPos {
  uint8_t row, column;
};
CursorPos GetCursor(pc::Machine& m, uint8_t page);                          // 03h
void SetCursor(pc::Machine& m, uint8_t page, uint8_t row, uint8_t column);  // 02h
void SetCursorShape(pc::Machine& m, uint16_t cx);                           // 01h; 2000h hides
uint16_t GetCursorShape(pc::Machine& m, uint8_t page);                      // 03h, CX
void SetBorder(pc::Machine& m, uint8_t colour);                             // 0Bh
// The CRT status port (word at 0040:0063 + 6), bit 3: vertical retrace.
uint8_t ReadCrtStatus(pc::Machine& m);
// Polls the status port until it reports retrace; the PC waits meanwhile.
void WaitRetrace(pc::Machine& m);

// Keyboard (INT 16h), DOS idle (INT 28h).
std::optional<uint16_t> PeekKey(pc::Machine& m);  // 01h
uint16_t ReadKey(pc::Machine& m);                 // 00h, waits
void DosIdle(pc::Machine& m);

// Mouse driver (INT 33h).
bool MouseReset(pc::Machine& m);  // 0: true when a driver answers FFFFh
struct MouseStatus {
  uint16_t buttons, x, y;  // BL; CX, DX
  int8_t wheel;            // BH: a notch of the user's pointer, -1 up, 1 down; else 0
};
MouseStatus MouseRead(pc::Machine& m);  // 3
// The driver's pointer is the user's own (a terminal's, a page's): it stands where the user
// points, and the program never moves it back.
bool MouseFollowsUser(pc::Machine& m);
void MouseMoveTo(pc::Machine& m, uint16_t x, uint16_t y);  // 4

// Speaker, BIOS tick count, time and date, memory size.
void ToggleSpeaker(pc::Machine& m);
uint16_t TickCountLow(pc::Machine& m);  // the low word at 0040:006C
struct TimeOfDay {
  uint8_t hours, minutes, seconds, hundredths;
};
TimeOfDay GetTime(pc::Machine& m);  // 21h/2Ch
struct DosDate {
  uint16_t year;
  uint8_t month, day, weekday;
};
DosDate GetDate(pc::Machine& m);        // 21h/2Ah
uint16_t BaseMemoryKb(pc::Machine& m);  // 12h

// Drives and directories (INT 21h).
bool DriveValid(pc::Machine& m, uint8_t letter);  // 2906h on "X:"
uint8_t CurrentDrive(pc::Machine& m);             // 19h, 0 = A
// 47h: the current directory of the default drive, without drive and leading backslash.
// Written NUL-terminated into `out` (64 bytes is enough for DOS).
void CurrentDirectory(pc::Machine& m, std::span<uint8_t> out);

// Files (INT 21h). The name is a NUL-terminated string in the caller's memory; it is
// copied into DOS's own scratch area before the call.
std::optional<uint16_t> OpenRead(pc::Machine& m, std::span<const uint8_t> name);  // 3D00h
// 3Fh: reads into emulated memory at segment:0; the count read, or nothing on an error.
std::optional<uint16_t> Read(pc::Machine& m, uint16_t handle, uint16_t segment, uint16_t count);
void Close(pc::Machine& m, uint16_t handle);  // 3Eh

// Memory blocks (INT 21h).
struct Allocation {
  bool ok;
  uint16_t segment;  // when ok
  uint16_t largest;  // paragraphs, when refused
};
Allocation Allocate(pc::Machine& m, uint16_t paragraphs);            // 48h
bool Free(pc::Machine& m, uint16_t segment);                         // 49h
bool Resize(pc::Machine& m, uint16_t segment, uint16_t paragraphs);  // 4Ah

// Process (INT 21h).
void WriteString(pc::Machine& m, std::span<const uint8_t> text);  // 09h, text ends at '$'
void WriteChar(pc::Machine& m, uint8_t c);                        // 02h
pc::FarPtr GetVector(pc::Machine& m, uint8_t n);                  // 35h
void SetVector(pc::Machine& m, uint8_t n, pc::FarPtr handler);    // 25h
void SetBreakCheck(pc::Machine& m, uint8_t on);                   // 3301h
[[noreturn]] void Terminate(pc::Machine& m, uint8_t code);        // 4Ch

}  // namespace rt::platform
