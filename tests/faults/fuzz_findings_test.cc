// Regression tests of what the fuzz targets found (fuzz/regressions/TARGET holds each input).
#include <gtest/gtest.h>

#include "runtime/modules.h"
#include "runtime/testing/test_runtime.h"
#include "runtime/values/arguments.h"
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

}  // namespace
}  // namespace faults
