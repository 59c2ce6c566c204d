// Helpers shared by the window and frame tests: the module set, a screen that tells restored
// cells from blank ones, the DOS memory probe, and a recorder of the screen at every
// vertical retrace.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/core/core.h"
#include "runtime/core/modules.h"
#include "runtime/core/platform.h"
#include "runtime/testing/test_runtime.h"

namespace rt {

inline void InstallDrawingModules(ProgramAssembly& p) {
  testing::InstallBasicModules(p);
  InstallWindowModule(p);
  InstallFrameModule(p);
}

// Every cell a different letter and attribute, so a cell put back in the wrong place shows.
inline void PaintScreen(testing::TestRuntime& t) {
  const auto screen = Screen(t.rt);
  for (size_t cell = 0; cell < screen.size() / 2; ++cell) {
    screen[cell * 2] = static_cast<uint8_t>('a' + cell % 26);
    screen[cell * 2 + 1] = static_cast<uint8_t>(0x10 + cell % 0xE0);
  }
}

inline std::vector<uint8_t> ScreenBytes(testing::TestRuntime& t) {
  const auto screen = Screen(t.rt);
  return {screen.begin(), screen.end()};
}

// The largest block DOS could give now, in paragraphs.
inline uint16_t LargestFreeBlock(testing::TestRuntime& t) {
  return platform::Allocate(*t.machine, 0xFFFF).largest;
}

// Takes a copy of the screen in the middle of each of the next frames of the 70 Hz display.
// A command that waits for one retrace per step then leaves one copy per step: the screen
// as that step left it. The retrace of the current frame is used up first, so the first
// wait of the command waits for the next one.
class RetraceCounter {
 public:
  explicit RetraceCounter(testing::TestRuntime& t, int frames = 100)
      : screens_(std::make_shared<std::vector<std::vector<uint8_t>>>()) {
    platform::WaitRetrace(*t.machine);
    const int64_t frame = t.host.now * pc::kRetracesPerSecond / 1000000;
    for (int i = 0; i < frames; ++i) {
      const int64_t mid = ((frame + i) * 2 + 1) * 1000000 / (2 * pc::kRetracesPerSecond);
      t.host.At(mid, [screens = screens_](pc::Machine& m) {
        const auto page = m.ActivePage();
        screens->emplace_back(page.begin(), page.end());
      });
    }
    taken_before_ = screens_->size();
  }
  int Count() const { return static_cast<int>(screens_->size() - taken_before_); }
  std::vector<std::vector<uint8_t>> Screens() const {
    return {screens_->begin() + static_cast<std::ptrdiff_t>(taken_before_), screens_->end()};
  }

 private:
  std::shared_ptr<std::vector<std::vector<uint8_t>>> screens_;
  size_t taken_before_ = 0;
};

}  // namespace rt
