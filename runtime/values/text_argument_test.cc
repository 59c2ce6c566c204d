// ReadTextArgument: quotes and text functions, prepared in place in the expanded line.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::Cp437;
using testing::TestRuntime;

// Prepares `text` (UTF-8) placed behind a command letter; returns the prepared text.
std::string Prepare(TestRuntime& t, const std::string& text) {
  t.SetLine("N" + text);
  t.rt.services.text_argument_reader(t.rt);
  EXPECT_EQ(t.rt.arg_cursor, 1u) << text;
  return std::string(reinterpret_cast<const char*>(t.rt.line.data() + t.rt.arg_cursor));
}

struct PrepareCase {
  const char* text;
  const char* prepared;
};

TEST(ReadTextArgument, QuotesAndPlainText) {
  const PrepareCase cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"  two spaces", "  two spaces"},
      {"\"quoted\" rest", "quoted rest"},
      {"'it\"s' x", "it\"s x"},
      {"\"a\"'b'\"c\"", "abc"},
      {"\"a\" \"b\"", "a b"},
      {"\"\"", ""},
      {"\"never closed", "never closed"},
      {"x \"not\" ∙/treated/", "x \"not\" ∙/treated/"},  // only the first character decides
      {"   ", "   "},
  };
  TestRuntime t;
  for (const PrepareCase& c : cases) EXPECT_EQ(Prepare(t, c.text), Cp437(c.prepared)) << c.text;
}

TEST(ReadTextArgument, TextFunctions) {
  const PrepareCase cases[] = {
      {"∙/abc/def", "ABCdef"},
      {"·/ABC xyz/DEF", "abc xyzDEF"},
      {"√/  ab c  /!", "ab c!"},
      {"√/    /!", "!"},
      {"∙xaBcx·xDEx", "ABCde"},  // any byte delimits, and the rest is prepared again
      {"∙//after", "after"},
      {"∙/1é/", "1é"},             // only a to z change case
      {"∙/unclosed", "UNCLOSED"},  // a delimiter that never closes runs to the end
      {"∙", ""},                   // a token with no delimiter: empty text
      {"\"q\" ∙/x/ \"y\"", "q X y"},
      {"∙/a/plain \"q\"", "Aplain \"q\""},
  };
  TestRuntime t;
  for (const PrepareCase& c : cases) EXPECT_EQ(Prepare(t, c.text), Cp437(c.prepared)) << c.text;
}

TEST(ReadTextArgument, Substrings) {
  const PrepareCase cases[] = {
      {"ⁿ'HELLO'2,3", "ELL"},
      {"ⁿ'HELLO'2", "ELLO"},
      {"ⁿ'HELLO'2,0", "ELLO"},
      {"ⁿ'HELLO'9", ""},
      {"ⁿ'HELLO'5,9", "O"},
      {"ⁿ'HELLO'0,2", "HE"},  // a start of 0 counts as the first character
      {"ⁿ'HELLO',2", "HE"},
      {"ⁿ'HELLO'", "HELLO"},
      {"ⁿ'HELLO'2,3 world", "ELL world"},
      {"ⁿ'HELLO'2,3,world", "ELLworld"},
      {"ⁿ'HELLO'1+1,■abc≈", "ELL"},  // start and length are full arguments
      {"ⁿ''3", ""},
      {"ⁿ'HEL", "HEL"},  // unclosed: text to the end, no arguments
      {"ⁿ", ""},
  };
  TestRuntime t;
  for (const PrepareCase& c : cases) EXPECT_EQ(Prepare(t, c.text), Cp437(c.prepared)) << c.text;
}

TEST(ReadTextArgument, CharacterToken) {
  const PrepareCase cases[] = {
      {"÷65", "A"},     {"÷65,66", "A66"}, {"÷65÷66", "AB"}, {"÷72\"i!\"", "Hi!"},
      {"÷65 b", "A b"}, {"÷64+1", "A"},    {"÷321", "A"},  // the low 8 bits
      {"÷0tail", ""},                                      // a code of 0 ends the text
      {"ab÷0", "ab÷0"}, {"÷", ""},         {"÷x", ""},
  };
  TestRuntime t;
  for (const PrepareCase& c : cases) EXPECT_EQ(Prepare(t, c.text), Cp437(c.prepared)) << c.text;
}

// Whatever the line holds, preparing stays inside the expanded line and leaves a
// NUL-terminated text no longer than the line it came from.
TEST(ReadTextArgument, ArbitraryLinesStayInsideTheBuffer) {
  const std::string alphabet = Cp437("÷∙·√ⁿ'\"/,+-*°■≈⌡⌠²αß 019aZ");
  std::mt19937 random(7);
  TestRuntime t;
  for (int round = 0; round < 3000; ++round) {
    std::string line = "N";
    const size_t length = random() % 256;
    for (size_t i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
    t.rt.line.fill(0);
    std::copy_n(line.begin(), std::min<size_t>(line.size(), kLineBufferSize - 1),
                t.rt.line.begin());
    t.rt.arg_cursor = 1;
    t.rt.services.text_argument_reader(t.rt);
    ASSERT_EQ(t.rt.arg_cursor, 1u);
    ASSERT_EQ(t.rt.line.back(), 0);
    const size_t prepared = std::string(reinterpret_cast<const char*>(&t.rt.line[1])).size();
    ASSERT_LE(prepared + 1, std::min<size_t>(line.size(), kLineBufferSize - 1));
  }
}

}  // namespace
}  // namespace rt
