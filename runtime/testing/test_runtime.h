// A run of the runtime for unit tests: a ManualHost, a machine, a program assembled from
// the modules a test asks for, start-up done, and helpers to run one line and read the
// screen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/testing/manual_host.h"
#include "runtime/core/run.h"
#include "runtime/core/runtime_state.h"

namespace rt::testing {

using Installer = std::function<void(ProgramAssembly&)>;

// The smallest program's set (diskintro's): core, text, colour, copy expander, key input,
// pause. Declared in runtime/testing/CMakeLists.txt, which makes its definition.
void InstallBasicModules(ProgramAssembly& p);

struct TestRuntime {
  pc::testing::ManualHost host;
  std::vector<uint8_t> image;
  ProgramAssembly program;
  ProgramRun run;
  pc::Machine* const machine;  // the run's
  RuntimeState& rt;            // the run's

  // `script` is script source text (UTF-8, code page 437 characters as they look); the
  // start-up runs (ScreenSegment, variables, memory) but not the loop.
  explicit TestRuntime(const Installer& install = InstallBasicModules,
                       std::string_view script = "QUIT\n", pc::MachineConfig config = {});

  // Puts `utf8` as the expanded line and ArgCursor behind its first byte, as the loop does
  // before it dispatches; clears TextMode and RecolourMode.
  void SetLine(std::string_view utf8);
  // SetLine, then dispatches it as the loop does.
  void Run(std::string_view utf8);
  // Runs the whole script through the interpreter; returns the exit code.
  int RunScript();

  // Queues `keys` one after the other, `gap_us` apart, from the present moment on.
  void Type(const std::vector<uint16_t>& keys, int64_t gap_us = 100'000);

  std::string Row(int row) const;  // 80 characters, UTF-8
  uint8_t Char(int row, int column) const;
  uint8_t Attr(int row, int column) const;
  std::string Stdout() const { return host.stdout_bytes; }
};

// Code page 437 bytes of a UTF-8 text written with the glyphs (α, ■, ═ ...).
std::string Cp437(std::string_view utf8);

}  // namespace rt::testing
