// Numeric arguments: operand forms, precedence, relative forms, where reading stops, and
// the position and size pairs.
#include "runtime/core/arguments.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::Cp437;
using testing::TestRuntime;

// Puts `text` behind a command letter and reads one argument with base 8 and default 9.
Argument ReadFrom(TestRuntime& t, const std::string& text, uint8_t base = 8, uint8_t fallback = 9) {
  t.SetLine("x" + text);
  return ReadArgument(t.rt, base, fallback);
}

// What is left of the expanded line at ArgCursor.
std::string Rest(const TestRuntime& t) {
  return std::string(reinterpret_cast<const char*>(t.rt.line.data() + t.rt.arg_cursor));
}

struct ArgumentCase {
  const char* text;
  uint16_t value;
  bool given;
};

// Each case's text read with base 8 and default 9.
void ExpectArguments(std::span<const ArgumentCase> cases) {
  TestRuntime t;
  for (const ArgumentCase& c : cases) {
    const Argument a = ReadFrom(t, c.text);
    EXPECT_EQ(a.value, c.value) << c.text;
    EXPECT_EQ(a.given, c.given) << c.text;
  }
}

TEST(ReadArgument, WorkedExamplesWithBaseEightAndDefaultNine) {
  const ArgumentCase cases[] = {
      {"", 9, false},    {"5", 5, true},      {"+0", 8, true},    {"+2*3", 14, true},
      {"-1", 7, true},   {"2+3*4", 14, true}, {"7-2-1", 4, true}, {"6π4", 2, true},
      {"12α7", 4, true}, {"12ß3", 15, true},  {"1+2α3", 3, true}, {"/3", 2, true},
      {"*2", 16, true},  {"10 20", 10, true},
  };
  ExpectArguments(cases);
}

TEST(ReadArgument, OperatorsWrapAndDivisionByZeroGivesZero) {
  const ArgumentCase cases[] = {
      {"65535+1", 0, true},  {"0-1", 0xFFFF, true}, {"300*300", 24464, true}, {"70000", 4464, true},
      {"7/0", 0, true},      {"7π0", 0, true},      {"/0", 0, true},          {"/256", 0, true},
      {"*257", 8, true},     {"-9", 0xFFFF, true},  {"6Γ3", 5, true},         {"2+3π4", 1, true},
      {"2*3+4*5", 26, true}, {"100/7/2", 7, true},  {"  12", 12, true},       {"1 +2", 3, true},
  };
  ExpectArguments(cases);
}

TEST(ReadArgument, RelativeFormsCountFromTheByteBase) {
  TestRuntime t;
  EXPECT_EQ(ReadFrom(t, "-3", 1).value, 0xFFFE);
  EXPECT_EQ(ReadFrom(t, "+65535", 2).value, 1);
  EXPECT_EQ(ReadFrom(t, "*300", 200).value, 200 * 44);  // the multiplier keeps its low byte
  EXPECT_EQ(ReadFrom(t, "/2", 255).value, 127);
  EXPECT_EQ(ReadFrom(t, "+2*3", 250).value, 256);  // a 16-bit sum
}

TEST(ReadArgument, ALeadingLogicalOperatorMakesItAbsentButConsumesIt) {
  TestRuntime t;
  for (const char* text : {"α5,x", "ß5,x", "Γ5,x", "π5,x", "α5+3,x"}) {
    const Argument a = ReadFrom(t, text);
    EXPECT_EQ(a.value, 9) << text;
    EXPECT_FALSE(a.given) << text;
    EXPECT_EQ(Rest(t), "x") << text;
  }
}

struct TokenCase {
  const char* text;
  uint16_t value;
};

TEST(ReadArgument, OperandTokens) {
  const TokenCase cases[] = {
      {"°I", 0x17},              // variable I, the text attribute
      {"°H", 1},                 // H starts at 1
      {"°B+1", 9},               // variable B starts at 8
      {"■hello≈", 5},            // length
      {"■≈", 0},                 //
      {"⌡12abc≈", 12},           // value of the leading digits
      {"⌡ 12≈", 0},              // no spaces skipped
      {"⌡abc≈", 0},              //
      {"⌠A≈", 65},               // code of the first character
      {"⌠≈", 0},                 // an empty text has code 0
      {"²xAB≈ab≈", 2},           // position, letters without regard to case
      {"²hello≈lo≈", 4},         //
      {"²hello≈xyz≈", 0},        //
      {"²≈a≈", 0},               // searching in an empty text
      {"²abc≈≈", 0},             // searching for an empty text
      {"²ab≈abc≈", 0},           // an occurrence must lie wholly inside
      {"■abc≈+⌠B≈*2", 3 + 132},  // tokens take operators like numbers
  };
  TestRuntime t;
  t.rt.var('B') = 8;
  t.rt.var('H') = 1;
  t.rt.var('I') = 0x17;
  for (const TokenCase& c : cases) {
    const Argument a = ReadFrom(t, c.text);
    EXPECT_EQ(a.value, c.value) << c.text;
    EXPECT_TRUE(a.given) << c.text;
  }
}

TEST(ReadArgument, LengthTokenCountsLongTexts) {
  TestRuntime t;
  EXPECT_EQ(ReadFrom(t, "■" + std::string(79, 'a') + "≈").value, 79);
  // More than the 79 characters scripts keep to: the whole text is counted.
  EXPECT_EQ(ReadFrom(t, "■" + std::string(120, 'a') + "≈").value, 120);
}

TEST(ReadArgument, VariablesOutsideTheTableReadZero) {
  TestRuntime t;
  t.rt.var(']') = 640;
  EXPECT_EQ(ReadFrom(t, "°]").value, 640);
  for (const char* text : {"°^", "°a", "°@", "°1", "°°"}) {
    const Argument a = ReadFrom(t, std::string(text) + ",x");
    EXPECT_EQ(a.value, 0) << text;
    EXPECT_TRUE(a.given) << text;
    EXPECT_EQ(Rest(t), "x") << text;
  }
}

struct StopCase {
  const char* text;
  const char* rest;  // the line at ArgCursor afterwards
  bool given;
};

TEST(ReadArgument, StopsAfterTheCommaAtTheEndOrAfterTheLastCompleteOperand) {
  const StopCase cases[] = {
      {"5,rest", "rest", true},
      {"5", "", true},
      {",rest", "rest", false},
      {"5 abc", " abc", true},
      {"abc", "abc", false},
      {"+ 5", "+ 5", false},      // a space after an operator makes no operand
      {"  + 5", "  + 5", false},  // the restart point is where the argument began
      {"2+", "+", true},          // a pending operator is dropped
      {"2+,x", "+,x", true},
      {"10 20 text", " text", true},
      {"10 20,x", "x", true},
      {"7 +", " +", true},
      {"12\"q\"", "\"q\"", true},
      // Tokens cut off by the end of the line: never read past it, nothing consumed.
      {"°", "°", false},
      {"3+°", "+°", true},
      {"■abc", "■abc", false},
      {"⌡12", "⌡12", false},
      {"⌠A", "⌠A", false},
      {"²abc≈b", "²abc≈b", false},
      {"²abc", "²abc", false},
  };
  TestRuntime t;
  for (const StopCase& c : cases) {
    const Argument a = ReadFrom(t, c.text);
    EXPECT_EQ(Rest(t), Cp437(c.rest)) << c.text;
    EXPECT_EQ(a.given, c.given) << c.text;
  }
}

TEST(ReadArgument, OperandsBeyondTheFifthAreReadButDoNotCount) {
  TestRuntime t;
  EXPECT_EQ(ReadFrom(t, "1+1+1+1+1").value, 5);
  const Argument a = ReadFrom(t, "1+1+1+1+1+1+1,x");
  EXPECT_EQ(a.value, 5);
  EXPECT_EQ(Rest(t), "x");
}

TEST(ReadArgument, EmptyArgumentsFollowOneAnother) {
  TestRuntime t;
  t.SetLine("x,,7,");
  EXPECT_FALSE(ReadArgument(t.rt, 0, 1).given);
  EXPECT_FALSE(ReadArgument(t.rt, 0, 2).given);
  EXPECT_EQ(ReadArgument(t.rt, 0, 3).value, 7);
  EXPECT_EQ(ReadArgument(t.rt, 0, 4).value, 4);  // after the closing comma
  EXPECT_EQ(ReadArgument(t.rt, 0, 5).value, 5);  // at the NUL, and it stays there
  EXPECT_EQ(t.rt.arg_cursor, 5u);
}

TEST(ReadArgument, AFullLineOfDigitsStaysInsideTheLine) {
  TestRuntime t;
  t.rt.line.fill('9');
  t.rt.line.back() = 0;
  t.rt.arg_cursor = 0;
  ReadArgument(t.rt, 0, 0);
  EXPECT_EQ(t.rt.arg_cursor, t.rt.line.size() - 1);
}

TEST(ReadPosition, EmptyRowIsTheNextRowForTextAndTheSameRowOtherwise) {
  TestRuntime t;
  t.rt.var('B') = 5;
  t.SetLine("NA,+0,text");
  ReadSubLetter(t.rt);
  t.rt.var('C') = 12;
  ReadPosition(t.rt);
  EXPECT_EQ(t.rt.draw_row, 6);
  EXPECT_EQ(t.rt.var('B'), 6);
  EXPECT_EQ(t.rt.var('C'), 12);
  EXPECT_EQ(Rest(t), "text");

  t.SetLine("5A,");
  ReadSubLetter(t.rt);
  ReadPosition(t.rt);
  EXPECT_EQ(t.rt.draw_row, 6);
  EXPECT_EQ(t.rt.var('C'), 0xFF);  // an empty column centres
}

TEST(ReadPosition, KeepsTheLowByte) {
  TestRuntime t;
  t.SetLine("5A300,-3");
  ReadSubLetter(t.rt);
  t.rt.var('C') = 1;
  ReadPosition(t.rt);
  EXPECT_EQ(t.rt.draw_row, 44);
  EXPECT_EQ(t.rt.var('B'), 44);
  EXPECT_EQ(t.rt.var('C'), 0xFE);
}

TEST(ReadPosition, ARowAtTheEndOfTheRowsWrapsInEightBits) {
  TestRuntime t;
  t.rt.var('B') = 255;
  t.SetLine("NA");
  ReadSubLetter(t.rt);
  ReadPosition(t.rt);
  EXPECT_EQ(t.rt.var('B'), 0);
}

TEST(ReadSize, WidthGoesToCurrentWidthAndTheFullHeightToDrawHeight) {
  TestRuntime t;
  t.rt.current_width = 20;
  t.rt.current_height = 5;
  t.SetLine("5A+2,300");
  ReadSubLetter(t.rt);
  ReadSize(t.rt);
  EXPECT_EQ(t.rt.current_width, 22);
  EXPECT_EQ(t.rt.draw_height, 300);
  EXPECT_EQ(t.rt.current_height, 5);

  t.SetLine("5A,");
  ReadSubLetter(t.rt);
  ReadSize(t.rt);
  EXPECT_EQ(t.rt.current_width, 22);
  EXPECT_EQ(t.rt.draw_height, 5);
}

TEST(ReadSubLetter, TakesOneByteAndStopsAtTheEnd) {
  TestRuntime t;
  t.SetLine("NA5");
  EXPECT_EQ(ReadSubLetter(t.rt), 'A');
  EXPECT_EQ(Rest(t), "5");
  t.SetLine("N");
  EXPECT_EQ(ReadSubLetter(t.rt), 0);
  EXPECT_EQ(t.rt.arg_cursor, 1u);
}

}  // namespace
}  // namespace rt
