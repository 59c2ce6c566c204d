// Test helpers: issue an interrupt with a few registers set and get the registers back.
#pragma once

#include <string>

#include "pc/machine.h"

namespace pc::testing {

inline Regs Call(Machine& m, uint8_t n, Regs r) {
  m.Int(n, r);
  return r;
}

inline Regs Ax(uint16_t ax) {
  Regs r;
  r.ax = ax;
  return r;
}

inline Regs Dos(Machine& m, Regs r) { return Call(m, kIntDos, r); }
inline Regs Dos(Machine& m, uint16_t ax) { return Dos(m, Ax(ax)); }

// Copies `text` and a NUL to a free spot of conventional memory (the start of the
// program's block past its PSP) and returns the far address.
inline FarPtr PutString(Machine& m, const std::string& text, uint16_t offset = 0x100) {
  const uint16_t segment = m.PspSegment();
  for (size_t i = 0; i < text.size(); ++i) {
    m.Write8(Machine::Linear(segment, offset) + static_cast<uint32_t>(i),
             static_cast<uint8_t>(text[i]));
  }
  m.Write8(Machine::Linear(segment, offset) + static_cast<uint32_t>(text.size()), 0);
  return MakeFar(segment, offset);
}

// Row `row` of the active page as text, `attributes` false, or as attribute bytes.
inline std::string ScreenRow(const Machine& m, int row, bool attributes = false) {
  std::string out;
  const auto page = m.ActivePage();
  for (int c = 0; c < kScreenColumns; ++c) {
    out.push_back(static_cast<char>(page[CellOffset(row, c) + (attributes ? 1 : 0)]));
  }
  return out;
}

}  // namespace pc::testing
