// DOS console output on the BIOS cursor, its redirection, and DOS's Ctrl-C check.
#include <gtest/gtest.h>

#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"

namespace pc {
namespace {

using testing::Ax;
using testing::Dos;
using testing::MakeTestMachine;
using testing::ManualHost;
using testing::ScreenRow;

class Console : public ::testing::Test {
 protected:
  // Every character is its own INT 21h call, so the Ctrl-C check runs again before each one.
  void Out(const std::string& text) {
    for (char c : text) {
      Regs r = Ax(0x0200);
      r.set_dl(static_cast<uint8_t>(c));
      Dos(*m, r);
    }
  }
  void MoveTo(int row, int column) {
    Regs r = Ax(0x0200);
    r.set_dh(static_cast<uint8_t>(row));
    r.set_dl(static_cast<uint8_t>(column));
    m->Int(kIntVideo, r);
  }
  // A cell is two bytes: `byte` 0 is the character and 1 its attribute. The result refers to the
  // active page itself, so assigning to it changes the screen.
  uint8_t& Cell(int row, int column, int byte = 0) {
    return m->ActivePage()[CellOffset(row, column) + byte];
  }
  std::pair<int, int> Cursor() const { return {m->cursor().row, m->cursor().column}; }
  // Points INT 23h at a handler that counts its calls.
  void CountCtrlC() {
    const FarPtr at = m->RegisterHandler(0x3000, [this](Machine&, Regs&) { ++ctrl_c; });
    // An interrupt vector is four bytes at four times its number, offset word first: INT 23h has
    // its offset at 8Ch and its segment at 8Eh.
    m->Write16(kIntCtrlC * 4, FarOffset(at));
    m->Write16(kIntCtrlC * 4 + 2, FarSegment(at));
  }

  // The host is declared before the machine that uses it, so the machine is destroyed first.
  ManualHost host;
  std::unique_ptr<Machine> m = MakeTestMachine(host);
  int ctrl_c = 0;
};

TEST_F(Console, WritesCharactersOnlyAndKeepsTheAttributes) {
  Cell(0, 0, 1) = 0x1E;
  Cell(0, 1, 1) = 0x4F;
  Out("Hi");
  EXPECT_EQ(ScreenRow(*m, 0).substr(0, 3), "Hi ");
  EXPECT_EQ(Cell(0, 0, 1), 0x1E);
  EXPECT_EQ(Cell(0, 1, 1), 0x4F);
  EXPECT_EQ(Cursor(), std::pair(0, 2));
}

TEST_F(Console, ControlCharactersMoveTheCursor) {
  struct Case {
    int row, column;
    const char* text;
    int to_row, to_column;
  };
  // A tab writes spaces until the column is a multiple of 8: from column 77 it fills 77, 78 and
  // 79, wraps to column 0 of the next row and stops there. "abc" from column 78 puts 'c' at column
  // 0 of row 6, leaving the cursor at 1.
  const Case cases[] = {
      {3, 40, "\r", 3, 0},  {3, 40, "\n", 4, 40}, {3, 40, "\b", 3, 39},
      {3, 0, "\b\b", 3, 0}, {3, 3, "\t", 3, 8},   {3, 8, "\t", 3, 16},
      {3, 77, "\t", 4, 0},  {5, 78, "abc", 6, 1}, {3, 10, "\a", 3, 10},
  };
  for (const Case& c : cases) {
    MoveTo(c.row, c.column);
    Out(c.text);
    EXPECT_EQ(Cursor(), std::pair(c.to_row, c.to_column)) << int{c.text[0]} << " at " << c.column;
  }
  EXPECT_EQ(host.beeps, 1);
}

TEST_F(Console, TabWritesSpacesAndBackspaceDoesNotErase) {
  MoveTo(2, 0);
  // The tab fills columns 3 to 7 and X lands on 8; the backspace only moves the cursor back to 8,
  // where Y replaces X.
  Out("abc\tX\bY");
  EXPECT_EQ(ScreenRow(*m, 2).substr(0, 10), "abc     Y ");
  MoveTo(5, 78);
  Out("abc");
  EXPECT_EQ(ScreenRow(*m, 5).substr(78), "ab");
  EXPECT_EQ(ScreenRow(*m, 6)[0], 'c');
}

TEST_F(Console, ScrollsAtTheBottomBlankingWithTheCursorsAttribute) {
  // Each row starts with its own letter, 'A' for row 0 to 'Y' for row 24, so one scroll must bring
  // 'B' to the top and 'Y' to row 23.
  for (int r = 0; r < kScreenRows; ++r) Cell(r, 0) = static_cast<uint8_t>('A' + r);
  // Only the cell under the cursor gets 4Fh, yet the whole new bottom row must take it.
  Cell(24, 5, 1) = 0x4F;
  MoveTo(24, 5);
  Out("\n");
  EXPECT_EQ(Cell(0, 0), 'B');
  EXPECT_EQ(Cell(23, 0), 'Y');
  EXPECT_EQ(ScreenRow(*m, 24), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(*m, 24, true), std::string(80, '\x4F'));
  EXPECT_EQ(Cursor(), std::pair(24, 5));
  MoveTo(24, 79);
  // x fills the last cell and the wrap scrolls it to row 23 before y is written at the start of
  // row 24.
  Out("xy");  // wraps off the last row
  EXPECT_EQ(Cell(23, 79), 'x');
  EXPECT_EQ(Cell(24, 0), 'y');
  EXPECT_EQ(Cursor(), std::pair(24, 1));
}

TEST_F(Console, ACursorBeyondThePageWritesAtItsEdge) {
  MoveTo(200, 250);
  Out("z");  // at the last cell, then the wrap scrolls it up a row
  EXPECT_EQ(Cell(23, 79), 'z');
  EXPECT_EQ(Cursor(), std::pair(24, 0));
}

TEST_F(Console, RedirectedOutputGoesToTheHostByteForByte) {
  host.redirect_stdout = true;
  // Redirected bytes leave before tabs are expanded or the BIOS sees them, so the bell is a byte
  // in the output and not a beep.
  Out("a\tb\a\r\n");
  const FarPtr s = testing::PutString(*m, "msg$tail");
  Regs r = Ax(0x0900);
  r.ds = FarSegment(s);
  r.dx = FarOffset(s);
  Dos(*m, r);
  EXPECT_EQ(host.stdout_bytes, "a\tb\a\r\nmsg");
  EXPECT_EQ(host.beeps, 0);
  EXPECT_EQ(ScreenRow(*m, 0), std::string(80, ' '));
}

TEST_F(Console, WriteStringStopsAtTheDollar) {
  const FarPtr s = testing::PutString(*m, "Out of memory$ and more");
  Regs r = Ax(0x0900);
  r.ds = FarSegment(s);
  r.dx = FarOffset(s);
  Dos(*m, r);
  EXPECT_EQ(ScreenRow(*m, 0).substr(0, 15), "Out of memory  ");
}

TEST_F(Console, CtrlCWaitingDuringOutputEchoesAndCallsInt23) {
  CountCtrlC();
  // The check comes before the character is written: the echo puts ^C on row 0 and ends the line,
  // so x starts row 1.
  m->PushKey(kKeyCtrlC);
  Out("x");
  EXPECT_EQ(ctrl_c, 1);
  EXPECT_EQ(ScreenRow(*m, 0).substr(0, 3), "^C ");
  EXPECT_EQ(ScreenRow(*m, 1)[0], 'x');  // the call went on after the handler returned
  EXPECT_EQ(Dos(*m, 0x3000).al(), 5);   // and DOS still answers
  EXPECT_TRUE(testing::Call(*m, kIntKeyboard, Ax(0x0100)).zero);  // the key was taken
}

TEST_F(Console, OtherKeysAreLeftForTheProgram) {
  CountCtrlC();
  m->PushKey(kKeyEnter);
  // The check examines just the key at the head of the buffer, so the Enter ahead hides this one
  // and both stay queued.
  m->PushKey(kKeyCtrlC);  // not the first key: DOS does not see it
  Out("x");
  EXPECT_EQ(ctrl_c, 0);
  EXPECT_EQ(testing::Call(*m, kIntKeyboard, Ax(0x0000)).ax, kKeyEnter);
}

// Input that comes while the program works without waiting reaches the keyboard buffer
// before every look at it: DOS's Ctrl-C check and INT 16h functions 00h and 01h.
TEST_F(Console, EveryLookAtTheKeyboardTakesTheHostsInputFirst) {
  CountCtrlC();
  host.on_look = [](Machine& pc) { pc.PushKey(kKeyCtrlC); };
  Out("x");
  EXPECT_EQ(ctrl_c, 1);
  host.on_look = [](Machine& pc) { pc.PushKey(kKeyEnter); };
  EXPECT_FALSE(testing::Call(*m, kIntKeyboard, Ax(0x0100)).zero);
  host.on_look = nullptr;
  EXPECT_EQ(testing::Call(*m, kIntKeyboard, Ax(0x0000)).ax, kKeyEnter);
  // One look for each of the three calls. The Enter brought in by the second is still buffered for
  // the third, so function 00h has nothing to wait for.
  EXPECT_EQ(host.looks, 3);
  EXPECT_EQ(host.waits, 0);
}

TEST_F(Console, DosDefaultCtrlCHandlerEndsTheProgram) {
  // The test leaves INT 23h at its default handler, whose exception must pass out through the
  // interrupted output call.
  m->PushKey(kKeyCtrlC);
  try {
    Out("x");
    FAIL() << "the program went on";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 0);
  }
}

TEST_F(Console, BreakCheckingMakesEveryCallLookForCtrlC) {
  CountCtrlC();
  m->PushKey(kKeyCtrlC);
  Dos(*m, 0x3000);
  EXPECT_EQ(ctrl_c, 0);
  EXPECT_EQ(Dos(*m, 0x3300).dl(), 0);
  Regs on = Ax(0x3301);
  on.set_dl(1);
  Dos(*m, on);
  EXPECT_EQ(ctrl_c, 0);  // checking was still off when 3301h came in
  // This call is the first to begin with checking on, so it finds the key that has waited since
  // the start; the count must therefore be read after it.
  EXPECT_EQ(Dos(*m, 0x3300).dl(), 1);
  EXPECT_EQ(ctrl_c, 1);
}

TEST_F(Console, AHandlerThatWritesDoesNotSpoilTheInterruptedString) {
  const FarPtr own = testing::PutString(*m, "Ctrl_Break $", 0x300);
  // The handler makes a nested 09h call while the outer one is in its Ctrl-C check. The outer
  // string was already copied, so it follows whole: the echo takes row 0, then "Ctrl_Break " and
  // "message" share row 1.
  const FarPtr at = m->RegisterHandler(0x3000, [own](Machine& pc, Regs&) {
    Regs r = Ax(0x0900);
    r.ds = FarSegment(own);
    r.dx = FarOffset(own);
    pc.Int(kIntDos, r);
  });
  m->Write16(kIntCtrlC * 4, FarOffset(at));
  m->Write16(kIntCtrlC * 4 + 2, FarSegment(at));
  const FarPtr s = testing::PutString(*m, "message$");
  m->PushKey(kKeyCtrlC);
  Regs r = Ax(0x0900);
  r.ds = FarSegment(s);
  r.dx = FarOffset(s);
  Dos(*m, r);
  EXPECT_EQ(ScreenRow(*m, 1).substr(0, 19), "Ctrl_Break message ");
}

TEST_F(Console, UnknownFunctionsSetCarryWithError1) {
  const Regs r = Dos(*m, 0x9900);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 1);
}

}  // namespace
}  // namespace pc
