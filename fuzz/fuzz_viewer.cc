// The file viewer on arbitrary file contents and window geometry. The input is a header of
// kHeaderBytes, then the file's contents (held on the memory drive):
//   0-3   the window's top, left, width and height, opened with the window command
//   4-7   the first top line and column offset (little-endian words) for sub-letter B
//   8     flags: 1 sub-letter B, 2 /Q, 4 /S, 8 monochrome adapter, 16 no window
//   9-15  keys, one byte each through kKeys (0 ends them); Esc always follows
// Whatever the input, the viewer must leave every cell outside the window as it was (the
// status row put back), colour every cell inside with variable I, give back its blocks,
// keep DOS's memory chain whole and leave the cursor's shape as it was.
#include <algorithm>
#include <array>
#include <string>

#include "fuzz/fuzz_support.h"
#include "pc/testing/memory_drive.h"
#include "runtime/core/core.h"
#include "runtime/core/interpreter.h"

namespace {

using fuzz::Bytes;

constexpr size_t kHeaderBytes = 16;
constexpr int kFirstKey = 9;
constexpr int kKeyCount = 7;
constexpr std::array<uint16_t, 16> kKeys = {
    pc::kKeyUp,   pc::kKeyDown,  pc::kKeyPgUp, pc::kKeyPgDn,  pc::kKeyHome,  pc::kKeyEnd,
    pc::kKeyLeft, pc::kKeyRight, 0x3920,       0x1E61,        pc::kKeyRight, pc::kKeyRight,
    pc::kKeyPgDn, pc::kKeyEnd,   pc::kKeyDown, pc::kKeyEnter,
};

uint8_t At(Bytes b, size_t i) { return i < b.size() ? b[i] : 0; }

struct Geometry {
  int left, top, width, height;
};

Geometry Window(const rt::RuntimeState& rt) {
  return {rt.window_left, rt.window_top, rt.window_width, rt.window_height};
}

bool Inside(const Geometry& g, int row, int column) {
  return row >= g.top && row < g.top + g.height && column >= g.left && column < g.left + g.width;
}

void CheckScreen(rt::RuntimeState& rt, const std::array<uint8_t, pc::kPageBytes>& before,
                 const Geometry& g) {
  const auto screen = rt::Screen(rt);
  for (int row = 0; row < pc::kScreenRows; ++row) {
    for (int column = 0; column < pc::kScreenColumns; ++column) {
      const size_t at = static_cast<size_t>(row * pc::kScreenColumns + column) * 2;
      if (!Inside(g, row, column)) {
        if (screen[at] != before[at] || screen[at + 1] != before[at + 1]) {
          fuzz::Fail("the viewer changed cell " + std::to_string(row) + "," +
                     std::to_string(column) + " outside its window");
        }
      } else if (screen[at + 1] != static_cast<uint8_t>(rt.var('I'))) {
        fuzz::Fail("a window cell is not in variable I's colours");
      }
    }
  }
}

std::string ViewerLine(Bytes header) {
  const uint8_t flags = At(header, 8);
  std::string line = "g";
  if ((flags & 1) != 0) {
    line += "B" + std::to_string(At(header, 4) | (At(header, 5) << 8)) + "," +
            std::to_string(At(header, 6) | (At(header, 7) << 8)) + ",";
  } else {
    line += "A";
  }
  line += "T.TXT";
  if ((flags & 2) != 0) line += " /Q";
  if ((flags & 4) != 0) line += " /s";
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes input(data, size);
  const Bytes header = input.first(std::min(size, kHeaderBytes));
  const Bytes contents = size > kHeaderBytes ? input.subspan(kHeaderBytes) : Bytes{};
  const uint8_t flags = At(header, 8);

  pc::MachineConfig config;
  config.mono = (flags & 8) != 0;
  auto drive = std::make_unique<pc::testing::MemoryDrive>();
  drive->AddFile("T.TXT", std::string(contents.begin(), contents.end()));
  config.drive = std::move(drive);
  fuzz::FuzzRuntime run({}, std::move(config));
  rt::StartUp(run.rt);
  if ((flags & 16) == 0) {
    run.RunLine("`1" + std::to_string(At(header, 0)) + "," + std::to_string(At(header, 1)) + "," +
                std::to_string(At(header, 2)) + "," + std::to_string(At(header, 3)));
  }
  for (int k = kFirstKey; k < kFirstKey + kKeyCount && At(header, k) != 0; ++k) {
    run.host.KeyAt(0, kKeys[At(header, k) % kKeys.size()]);
  }
  run.host.KeyAt(0, pc::kKeyEsc);

  auto screen = rt::Screen(run.rt);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 7 + i / 160);
  std::array<uint8_t, pc::kPageBytes> before{};
  std::copy(screen.begin(), screen.end(), before.begin());
  const uint16_t largest = fuzz::LargestFreeBlock(*run.machine);
  const pc::Machine::Cursor cursor = run.machine->cursor();
  run.rt.var('I') = 0x1E;

  run.RunLine(ViewerLine(header));
  CheckScreen(run.rt, before, Window(run.rt));
  if (fuzz::LargestFreeBlock(*run.machine) != largest) fuzz::Fail("the viewer kept a block");
  if (!fuzz::ArenaIntact(*run.machine)) fuzz::Fail("DOS's memory chain is broken");
  const pc::Machine::Cursor after = run.machine->cursor();
  if (after.hidden != cursor.hidden || after.start_line != cursor.start_line ||
      after.end_line != cursor.end_line) {
    fuzz::Fail("the viewer left the cursor's shape changed");
  }
  return 0;
}
