/*
 * Builds a runtime around a short script and lets a test drive it by single lines or as a whole.
 * Construction turns the script into an image, assembles the program over it, creates the run and
 * performs start-up. Lines then go in as code page 437 bytes, and the screen is read back from
 * emulated memory.
 */
#include "runtime/testing/test_runtime.h"

#include <stdexcept>

#include "pc/cp437.h"
#include "pc/text_page.h"
#include "runtime/core/interpreter.h"
#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"

namespace rt::testing {

std::string Cp437(std::string_view utf8) {
  const std::string text(utf8);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<char32_t> c = pc::DecodeUtf8(text, pos);
    if (!c) throw std::invalid_argument("malformed UTF-8 in a test text");
    const std::optional<uint8_t> b = pc::UnicodeToCp437(*c);
    if (!b) throw std::invalid_argument("a test text has a character outside code page 437");
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

namespace {

std::vector<uint8_t> Image(std::string_view script) {
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildScriptImage(std::string(script), "test.script", image, error)) {
    throw std::invalid_argument(error);
  }
  return image;
}

ProgramAssembly Assemble(const Installer& install, std::span<const uint8_t> image) {
  ProgramAssembly program;
  install(program);
  AttachScript(program, image);
  return program;
}

}  // namespace

// Members initialise in the header's declaration order: image must be filled before program takes
// a span of it, and run must exist before machine and rt bind to it.
TestRuntime::TestRuntime(const Installer& install, std::string_view script,
                         pc::MachineConfig config)
    : image(Image(script)),
      program(Assemble(install, image)),
      run(program, pc::testing::TestMachineConfig(std::move(config)), host),
      machine(&run.machine()),
      rt(run.state()) {
  StartUp(rt);
}

void TestRuntime::SetLine(std::string_view utf8) {
  const std::string bytes = Cp437(utf8);
  SetExpandedLine(rt, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

void TestRuntime::Run(std::string_view utf8) {
  SetLine(utf8);
  DispatchLine(rt);
}

int TestRuntime::RunScript() { return RunProtected(rt, RunLoop).status; }

void TestRuntime::Type(const std::vector<uint16_t>& keys, int64_t gap_us) {
  int64_t at = host.now;
  // The gap is added first, so with 100000 the keys fall at now + 100000, now + 200000 and so on.
  for (uint16_t k : keys) host.KeyAt(at += gap_us, k);
}

uint8_t TestRuntime::Char(int row, int column) const {
  return machine->Read8(pc::Machine::Linear(rt.screen_segment, 0) + pc::CellOffset(row, column));
}

uint8_t TestRuntime::Attr(int row, int column) const {
  // The attribute byte directly follows its character.
  return machine->Read8(pc::Machine::Linear(rt.screen_segment, 0) + pc::CellOffset(row, column) +
                        1);
}

// Glyphs outside ASCII take several UTF-8 bytes, so the result can exceed 80 bytes.
std::string TestRuntime::Row(int row) const {
  std::string out;
  for (int c = 0; c < pc::kScreenColumns; ++c)
    pc::AppendUtf8(out, pc::kCp437ToUnicode[Char(row, c)]);
  return out;
}

}  // namespace rt::testing
