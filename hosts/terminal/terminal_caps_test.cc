#include "hosts/terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <term.h>

#include <cstring>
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

// The host's own filling-in agrees with libtinfo's for every parameterised capability it
// uses, in entries of many kinds (ANSI forms, conditional colours, offsets added to
// characters, which go to libtinfo), over the whole range of rows, columns and colours.
TEST(QuickParamTest, AgreesWithTerminfoForEveryCapabilityTheHostUses) {
  const char* kEntries[] = {"xterm-256color", "xterm", "xterm-direct", "xterm-16color", "linux",
                            "screen", "screen-256color", "tmux-256color", "vt100", "vt220",
                            "rxvt-unicode-256color", "ansi", "putty-256color", "st-256color",
                            "konsole-256color", "adm3a", "wy50", "hp2621", "cons25", "sun"};
  int entries = 0, quick = 0, checked = 0;
  for (const char* entry : kEntries) {
    TerminalCaps caps;
    std::string error;
    if (!LoadTerminalCaps(entry, caps, error)) continue;
    ++entries;
    for (const std::string* format :
         {&caps.cup, &caps.cuf, &caps.cub, &caps.cud, &caps.cuu, &caps.hpa, &caps.vpa, &caps.ech,
          &caps.csr, &caps.indn, &caps.rin, &caps.il, &caps.dl, &caps.setaf, &caps.setab, &caps.ss,
          &caps.xm}) {
      if (format->empty()) continue;
      for (long p1 : {0L, 1L, 7L, 8L, 9L, 15L, 16L, 24L, 79L, 100L, 231L, 255L, 0xFF8000L}) {
        for (long p2 : {0L, 1L, 24L, 79L}) {
          std::string out;
          if (!QuickParam(*format, p1, p2, out)) continue;
          ++checked;
          EXPECT_EQ(out, Tinfo(*format, p1, p2)) << entry << " " << *format << " " << p1 << " " << p2;
        }
      }
    }
    if (std::string(entry) == "xterm-256color") {
      std::string out;
      quick = QuickParam(caps.cup, 3, 4, out) && QuickParam(caps.setaf, 200, 0, out) &&
              QuickParam(caps.setab, 3, 0, out) && QuickParam(caps.ech, 9, 0, out);
    }
  }
  EXPECT_GE(entries, 3);
  EXPECT_GT(checked, 1000);
  EXPECT_TRUE(quick) << "xterm's moves and colours are filled in by the host";
}

TEST(QuickParamTest, LeavesOtherFormsToTerminfo) {
  std::string out;
  for (const char* format : {"\033[%p1%02dH", "%p1%c", "%p1%s", "\033[%d", "%p1%Pa%ga%d",
                             "\033[%p1%dH$<5>", "%p1%{0}%/%d", "%p3%d", "%d", "%p1%l%d"}) {
    EXPECT_FALSE(QuickParam(format, 1, 2, out)) << format;
  }
  ASSERT_TRUE(QuickParam("%p1%?%p2%t%{1}%+%;%d|%%", 5, 1, out));
  EXPECT_EQ(out, "6|%");
}

}  // namespace
}  // namespace hosts
