// Regression tests of what the fuzz targets found (fuzz/regressions/TARGET holds each input).
#include <gtest/gtest.h>

#include "hosts/testing/terminal_vterm.h"
#include "runtime/core/arguments.h"
#include "runtime/core/modules.h"
#include "runtime/testing/test_runtime.h"
#include "tests/faults/fault_support.h"

namespace faults {
namespace {

using rt::testing::TestRuntime;

// fuzz_arguments: a product of two 16-bit operands was formed in int, where 65535 * 65535
// overflows (undefined behaviour); it wraps to 16 bits like every other operator.
TEST(FuzzFindings, ProductsOfLargeOperandsWrapToSixteenBits) {
  TestRuntime t(rt::InstallFullModuleSet);
  t.SetLine("x65535*65535,1100053*0*5,60000*60000*3");
  EXPECT_EQ(rt::ReadArgument(t.rt, 0, 0).value, 1);
  EXPECT_EQ(rt::ReadArgument(t.rt, 0, 0).value, 0);
  EXPECT_EQ(rt::ReadArgument(t.rt, 0, 0).value, static_cast<uint16_t>(60000u * 60000u * 3u));
}

// fuzz_renderer (with TERM=linux): a cell showed U+FFFD where curses had sent ▲. The
// terminal in the tests (libvterm 0.1.4) misreads a UTF-8 character whose bytes arrive in
// two writes when text came before the split; the test terminal now holds such a tail back.
TEST(FuzzFindings, TheTestTerminalShowsACharacterSplitBetweenWrites) {
  for (int before = 0; before < 3; ++before) {
    hosts::testing::VirtualTerminal vt(25, 80);
    vt.Feed(std::string(static_cast<size_t>(before), 'x') + "\xE2");
    vt.Feed("\x96");
    vt.Feed(
        "\xB2"
        "A");
    EXPECT_EQ(vt.Cell(0, before).glyph, U'\u25B2') << before;
    EXPECT_EQ(vt.Cell(0, before + 1).glyph, U'A') << before;
  }
}

}  // namespace
}  // namespace faults
