#include "hosts/terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <term.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace hosts {
namespace {

// What libtinfo makes of a capability, padding removed as the host removes it.
std::string Tinfo(const std::string& format, long p1, long p2) {
  const char* text = tiparm(format.c_str(), p1, p2);
  std::string out;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<' && std::strchr(p, '>') != nullptr) {
      p = std::strchr(p, '>');
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

// The strings kept for each pair of parameters are libtinfo's, for every parameterised
// capability the host uses in entries of many kinds (ANSI forms, conditional colours,
// offsets added to characters), over the whole range of rows, columns and colours: asked
// for once, and again in another order once they are kept.
TEST(FilledCapabilityTest, KeepsLibtinfosStringForEveryEntryAndParameter) {
  const char* kEntries[] = {"xterm-256color",
                            "xterm",
                            "xterm-direct",
                            "xterm-16color",
                            "linux",
                            "screen",
                            "screen-256color",
                            "tmux-256color",
                            "vt100",
                            "vt220",
                            "rxvt-unicode-256color",
                            "ansi",
                            "putty-256color",
                            "st-256color",
                            "konsole-256color",
                            "adm3a",
                            "wy50",
                            "hp2621",
                            "cons25",
                            "sun"};
  const int kValues[] = {0, 1, 7, 8, 9, 15, 16, 24, 79, 100, 231, 255, 0xFF8000, -1};
  int entries = 0, checked = 0;
  for (const char* entry : kEntries) {
    TerminalCaps caps;
    std::string error;
    if (!LoadTerminalCaps(entry, caps, error)) continue;
    ++entries;
    for (const std::string* format :
         {&caps.cup, &caps.cuf, &caps.cub, &caps.cud, &caps.cuu, &caps.hpa, &caps.vpa, &caps.ech,
          &caps.csr, &caps.indn, &caps.rin, &caps.il, &caps.dl, &caps.setaf, &caps.setab, &caps.ss,
          &caps.xm}) {
      FilledCapability filled(*format);
      for (int pass = 0; pass < 2; ++pass) {
        for (int p1 : kValues) {
          for (int p2 : {0, 1, 24, 79}) {
            const int a = pass == 0 ? p1 : p2, b = pass == 0 ? p2 : p1;
            const std::string tinfo = Tinfo(*format, a, b);
            EXPECT_EQ(filled(a, b), tinfo)
                << entry << " " << ::testing::PrintToString(*format) << " " << a << " " << b;
            std::string appended = "x";
            filled.AppendTo(appended, a, b);
            EXPECT_EQ(appended, "x" + tinfo) << entry << " " << ::testing::PrintToString(*format);
            EXPECT_EQ(filled.Size(a, b), tinfo.size()) << entry << " " << *format;
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GE(entries, 10);
  EXPECT_GT(checked, 10000);
}

// Past the number it keeps, it starts again: the strings stay libtinfo's.
TEST(FilledCapabilityTest, ManyParametersStayRight) {
  const std::string cup = "\033[%i%p1%d;%p2%dH";
  FilledCapability filled(cup);
  for (int round = 0; round < 2; ++round) {
    for (int row = 0; row < 100; ++row) {
      for (int column = 0; column < 50; ++column) {
        ASSERT_EQ(filled(row, column), Tinfo(cup, row, column)) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(FilledCapability()(3, 4), "");
}

// Crafted entries: whatever a format computes, the bytes are libtinfo's, which works in
// the C int of its stack (a product beyond it wraps, a parameter beyond it is cut).
TEST(ParamTest, CraftedFormatsGiveLibtinfosBytes) {
  struct Case {
    const char* format;
    long p1, p2;
  };
  const Case kCases[] = {
      // A cup whose row is computed through products far beyond any integer's range.
      {"\033[%i%p1%{999999999}%*%{999999999}%*%{999999995}%*%{471159300}%+%d;%p2%dH", 0, 0},
      {"\033[%p1%{65536}%*%{65536}%*%d;%p2%dH", 1, 2},
      {"%{2147483647}%p1%+%d", 1, 0},
      {"%p1%d;%p2%d", 0x100000005L, -0x100000001L},
      {"%{4294967295}%d", 0, 0},
      {"%p1%{0}%/%d,%p1%{0}%m%d", 7, 0},
      {"%i%p1%02d;%p2%03dH", 4, 5},
      {"%p1%x;%p2%o", 255, 8},
      {"%p1%{32}%+%c", 1, 0},
      {"%p1%'a'%+%d%?%p2%t%e-%;", 1, 0},
      {"\033[%p1%dH$<5>", 3, 0},
      // The common forms, which are filled in without libtinfo, and their near relations.
      {"\033[%i%p2%d;%p1%dH", 4, 79},
      {"%i\033[%p1%d;%p1%dr", -1, 0},
      {"100%%%p1%d%%", 2147483647, -2147483647 - 1},
      {"%i%p1%d;%p2%d", 2147483647, -1},
      {"%p1%d%i%p1%d", 5, 6},
      {"\033[%i%i%p1%dH", 5, 0},
      {"%p2%d%p2%d%p1%d", 12, 345},
      {"plain text", 1, 2},
      {"%p1%dA$", 7, 0},
  };
  // libtinfo ends a format at its first NUL; so do the forms filled in without it.
  const std::string with_nul("\033[%p1%dA\0%p2%dB", 14);
  FilledCapability cut(with_nul);
  EXPECT_EQ(cut(3, 4), Tinfo(with_nul, 3, 4));
  EXPECT_EQ(cut.Size(3, 4), Tinfo(with_nul, 3, 4).size());
  EXPECT_EQ(Param("%p1%d,%p3%d,%p9%d", 4, 5), "4,0,0");  // the parameters not given are 0
  for (const Case& c : kCases) {
    const std::string tinfo = Tinfo(c.format, c.p1, c.p2);
    SCOPED_TRACE(::testing::PrintToString(std::string(c.format)));
    EXPECT_EQ(Param(c.format, c.p1, c.p2), tinfo);
    FilledCapability filled(c.format);
    for (int again = 0; again < 2; ++again) {
      const int p1 = static_cast<int>(c.p1), p2 = static_cast<int>(c.p2);
      EXPECT_EQ(filled(p1, p2), tinfo);
      EXPECT_EQ(filled.Size(p1, p2), tinfo.size());
      std::string appended;
      filled.AppendTo(appended, p1, p2);
      EXPECT_EQ(appended, tinfo);
    }
  }
}

// terminfo's static variables outlive a call: a format that uses them is filled in anew
// each time, as libtinfo would, never taken from what was kept.
// (libtinfo takes printf's flags before any operation, these too.)
TEST(FilledCapabilityTest, StaticVariablesAreFilledInEachTime) {
  for (const char* format : {"%gA%d;%p1%PA", "%  gA%d;%p1%  PA"}) {
    SCOPED_TRACE(format);
    tiparm("%{0}%PA");
    FilledCapability filled(format);
    EXPECT_EQ(filled(5), "0;");
    EXPECT_EQ(filled(7), "5;");
    EXPECT_EQ(filled(5), "7;");
    EXPECT_EQ(filled(5), "5;");
  }
}

// What libtinfo cannot fill in with numbers alone: strings (with printf's flags too),
// divisions by anything but a positive constant (the least int by -1 traps), a character
// constant cut off by the end.
TEST(UsableFormatTest, RefusesStringsAndDivisionsThatMayTrap) {
  struct Case {
    const char* format;
    bool usable;
  };
  const Case kCases[] = {
      {"\033[%i%p1%d;%p2%dH", true},
      {"\033[38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%dm", true},
      {"\020%p1%{10}%/%{16}%*%p1%{10}%m%+%c", true},
      {"%p1%' '%/%p2%'P'%m%d", true},
      {"%p1%%s%d", false},  // refused all the same: a literal "%s" behind "%%"
      {"%p1%s", false},
      {"%p1%5s", false},
      {"%p1%:-5.2s", false},
      {"%p1%02l", false},
      {"%p1%5:21l", false},
      {"%p1%l%d", false},
      {"%p1%p2%/%d", false},
      {"%p1%{0}%m%d", false},
      {"%p1%{4294967295}%/%d", false},
      {"%p1%'\xff'%/%d", false},
      {"%/%d", false},
      {"%p1%d%'", false},
      {"%p1%d%5'", false},
      {"%p1%'a", true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(UsableFormat(c.format), c.usable) << ::testing::PrintToString(std::string(c.format));
  }
}

// Crafted entries, compiled by tic into a terminfo folder of the test's own.
class CraftedEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("crafted_terminfo_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const char* old = std::getenv("TERMINFO");
    if (old != nullptr) saved = old;
    had_terminfo = old != nullptr;
  }
  void TearDown() override {
    if (had_terminfo) {
      setenv("TERMINFO", saved.c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
    std::filesystem::remove_all(dir);
  }
  // Compiles `source` (terminfo source of one entry named "crafted"); false without tic.
  bool Compile(const std::string& source) {
    const std::filesystem::path file = dir / "crafted.ti";
    std::ofstream(file) << source;
    const std::string command =
        "tic -x -o '" + dir.string() + "' '" + file.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    setenv("TERMINFO", dir.c_str(), 1);
    return true;
  }
  std::filesystem::path dir;
  std::string saved;
  bool had_terminfo = false;
};

// A capability that takes a string would have libtinfo read the host's number as an
// address, one that divides by a parameter trap for some: such a cup is no way to place
// the cursor, such a setaf no colour.
TEST_F(CraftedEntryTest, FormatsLibtinfoCannotFillInCountAsAbsent) {
  if (!Compile("crafted|a terminal with string parameters and divisions,\n"
               "\tcols#80, lines#25, colors#8,\n"
               "\tcup=\\E[%p1%5s;%p2%dH, setaf=\\E[3%p1%lm, setab=\\E[4%p1%dm,\n"
               "\thpa=\\E[%{0}%{2147483647}%-%{1}%-%p1%/%dG,\n")) {
    GTEST_SKIP() << "tic cannot compile the entry";
  }
  TerminalCaps caps;
  std::string error;
  EXPECT_FALSE(LoadTerminalCaps("crafted", caps, error));
  EXPECT_NE(error.find("cannot place the cursor"), std::string::npos) << error;
  EXPECT_EQ(caps.setaf, "");
  EXPECT_EQ(caps.hpa, "");
  EXPECT_EQ(caps.setab, "\033[4%p1%dm");
}

}  // namespace
}  // namespace hosts
