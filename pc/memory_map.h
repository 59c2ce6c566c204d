// The PC's memory map, ports and BIOS data area fields, by name.
#pragma once

#include <cstdint>

#include "pc/text_page.h"

namespace pc {

inline constexpr uint32_t kMemorySize = 1u << 20;  // one real-mode address space

// Text pages.
inline constexpr uint16_t kColourTextSegment = 0xB800;
inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint16_t kPageParagraphs = 0x100;  // 4096 bytes a page; pc/text_page.h: its cells
inline constexpr int kColourPages = 8;

// BIOS data area, segment 0040h.
inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kBdaEquipment = 0x10;
inline constexpr uint16_t kBdaBaseMemoryKb = 0x13;
inline constexpr uint16_t kBdaShiftFlags = 0x17;
inline constexpr uint16_t kBdaKeyboardHead = 0x1A;
inline constexpr uint16_t kBdaKeyboardTail = 0x1C;
inline constexpr uint16_t kBdaKeyboardBuffer = 0x1E;  // 16 words: 15 keys
inline constexpr uint16_t kBdaKeyboardBufferEnd = 0x3E;
inline constexpr uint16_t kBdaVideoMode = 0x49;
inline constexpr uint16_t kBdaColumns = 0x4A;
inline constexpr uint16_t kBdaPageSize = 0x4C;
inline constexpr uint16_t kBdaPageOffset = 0x4E;
inline constexpr uint16_t kBdaCursorPositions = 0x50;  // 8 pages: column byte, row byte
inline constexpr uint16_t kBdaCursorShape = 0x60;      // end line byte, start line byte
inline constexpr uint16_t kBdaActivePage = 0x62;
inline constexpr uint16_t kBdaCrtPort = 0x63;    // 3D4h colour, 3B4h monochrome
inline constexpr uint16_t kBdaTickCount = 0x6C;  // 32-bit tick count since midnight
inline constexpr uint16_t kBdaMidnightFlag = 0x70;
inline constexpr uint16_t kBdaBreakFlag = 0x71;
inline constexpr uint16_t kBdaKeyboardStart = 0x80;  // word: offset of the buffer's start
inline constexpr uint16_t kBdaKeyboardEnd = 0x82;    // word: offset just past its end
inline constexpr uint16_t kBdaRowsMinusOne = 0x84;
inline constexpr uint16_t kBdaCharHeight = 0x85;

// The BIOS ROM and DOS. The BIOS's own handlers live in its ROM segment; DOS keeps its
// kernel, buffers and scratch areas below the first memory control block, in about 24 KiB
// from address 0 as a DOS 5 loaded low does.
inline constexpr uint16_t kBiosSegment = 0xF000;
inline constexpr uint16_t kIretOffset = 0xFF53;  // the ROM's lone IRET: unclaimed vectors
inline constexpr uint16_t kDosSegment = 0x0070;
inline constexpr uint16_t kFirstMcbSegment = 0x0600;
// Scratch areas inside the DOS segment, through which the platform services hand DOS the
// strings it reads by DS:DX or DS:SI. Separate areas, so that a message written from
// inside another call (the Ctrl-C handler) never overwrites that call's name.
inline constexpr uint16_t kDosTextScratch = 0x0100;  // function 09h text
inline constexpr uint16_t kDosTextScratchBytes = 256;
inline constexpr uint16_t kDosNameScratch = 0x0200;  // file names, "X:" for function 29h
inline constexpr uint16_t kDosNameScratchBytes = 128;
inline constexpr uint16_t kDosPathScratch = 0x0280;  // function 47h answer
inline constexpr uint16_t kDosPathScratchBytes = 64;
inline constexpr uint16_t kDosFcbScratch = 0x02C0;  // function 29h FCB
inline constexpr uint16_t kDosFcbBytes = 37;

// The program segment prefix: the 256 bytes DOS puts before a program it starts.
inline constexpr uint32_t kPspBytes = 256;
inline constexpr uint16_t kPspTopOfMemory = 0x02;
inline constexpr uint16_t kPspCtrlCVector = 0x0E;
inline constexpr uint16_t kPspCriticalVector = 0x12;
inline constexpr uint16_t kPspParent = 0x16;
inline constexpr uint16_t kPspHandles = 0x18;
inline constexpr uint16_t kPspEnvironment = 0x2C;  // word: segment of the environment block
inline constexpr uint16_t kPspHandleCount = 0x32;
inline constexpr uint16_t kPspHandlePointer = 0x34;
inline constexpr uint16_t kPspDosCall = 0x50;
inline constexpr uint16_t kPspFcb1 = 0x5C;
inline constexpr uint16_t kPspFcb2 = 0x6C;
inline constexpr uint16_t kPspTailCount = 0x80;
inline constexpr uint16_t kPspTail = 0x81;
// The largest environment block DOS keeps or gives a program.
inline constexpr uint32_t kMaxEnvironmentBytes = 32 * 1024;

// Ports.
inline constexpr uint16_t kColourCrtPort = 0x3D4;
inline constexpr uint16_t kMonoCrtPort = 0x3B4;
inline constexpr uint16_t kCrtStatusOffset = 6;  // status port = CRT port + 6
inline constexpr uint8_t kStatusRetrace = 0x08;
inline constexpr uint16_t kSpeakerPort = 0x61;
inline constexpr uint8_t kSpeakerData = 0x02;

// The clock: 1193182 Hz / 65536 ticks a second, 1800B0h ticks a day.
inline constexpr uint32_t kTicksPerDay = 0x1800B0;
inline constexpr int kRetracesPerSecond = 70;

// Mouse driver coordinates.
inline constexpr int kMouseMaxX = 639;
inline constexpr int kMouseMaxY = 199;
inline constexpr int kMouseUnitsPerCell = 8;

// Interrupt numbers the PC answers.
inline constexpr uint8_t kIntVideo = 0x10;
inline constexpr uint8_t kIntMemorySize = 0x12;
inline constexpr uint8_t kIntKeyboard = 0x16;
inline constexpr uint8_t kIntCtrlBreak = 0x1B;
inline constexpr uint8_t kIntDos = 0x21;
inline constexpr uint8_t kIntCtrlC = 0x23;
inline constexpr uint8_t kIntCriticalError = 0x24;
inline constexpr uint8_t kIntDosIdle = 0x28;
inline constexpr uint8_t kIntMouse = 0x33;
inline constexpr uint8_t kIntTerminate = 0x20;

}  // namespace pc
