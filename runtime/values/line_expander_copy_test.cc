// The copy-only line expander.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;

// Reads up to the first NUL, so the result also depends on the expander having ended the line.
std::string Expanded(const TestRuntime& t) {
  return std::string(reinterpret_cast<const char*>(t.rt.line.data()));
}

// Expands the stored line at `position` of `image`.
void ExpandAt(TestRuntime& t, const std::vector<uint8_t>& image, uint32_t position) {
  // The runtime's image is a view of `image`, so the caller's vector has to outlive the call.
  t.rt.image = image;
  t.rt.current_line = position;
  t.rt.services.line_expander(t.rt);
}

TEST(CopyExpander, CopiesTheStoredLineUnchangedPercentIncluded) {
  TestRuntime t;
  const std::string stored = "NA0,0,%1 %?@% ~";
  std::vector<uint8_t> image(stored.begin(), stored.end());
  image.push_back(0);
  image.insert(image.end(), {'Q', 'U', 'I', 'T', 0});
  // With '#' in every byte, the zero found at the buffer's last byte below can only come from the
  // expander.
  t.rt.line.fill('#');
  ExpandAt(t, image, 0);
  EXPECT_EQ(Expanded(t), stored);
  // size() + 1 steps over the first line's NUL to the 'Q'.
  ExpandAt(t, image, static_cast<uint32_t>(stored.size() + 1));
  EXPECT_EQ(Expanded(t), "QUIT");
  EXPECT_EQ(t.rt.line.back(), 0);
}

TEST(CopyExpander, CutsALongLineAt255Bytes) {
  TestRuntime t;
  std::vector<uint8_t> image(300, 'x');
  image.push_back(0);
  ExpandAt(t, image, 0);
  EXPECT_EQ(Expanded(t), std::string(255, 'x'));
}

TEST(CopyExpander, StopsAtTheEndOfTheImage) {
  TestRuntime t;
  const std::vector<uint8_t> image = {'N', 'A', 'x'};  // no NUL
  ExpandAt(t, image, 1);
  EXPECT_EQ(Expanded(t), "Ax");
  // Position 3 equals the image's size, the first one that CopyLine treats as holding no line.
  ExpandAt(t, image, 3);
  EXPECT_EQ(Expanded(t), "");
  ExpandAt(t, image, 1000);
  EXPECT_EQ(Expanded(t), "");
}

}  // namespace
}  // namespace rt
