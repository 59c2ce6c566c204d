#include "runtime/core/branch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/modules.h"
#include "runtime/testing/test_runtime.h"

namespace rt {
namespace {

using testing::TestRuntime;

// The full expander turns "%1" and "%°L%" into text, and the parameter list supplies the words for
// "%1".
void InstallBranching(ProgramAssembly& p) {
  testing::InstallBasicModules(p);
  InstallBranchModule(p);
  InstallFullExpander(p);
  p.options.build_param_list = true;
}

struct Outcome {
  int status;
  std::string out;  // DOS standard output
};

// Runs `script` to its end; `key` (if any) is typed ahead for an "AB" line that sets A.
Outcome RunBranches(std::string_view script, std::vector<std::string> words = {},
                    uint16_t key = 0) {
  pc::MachineConfig config;
  config.words = std::move(words);
  TestRuntime t(InstallBranching, script, std::move(config));
  t.host.redirect_stdout = true;
  if (key != 0) t.host.KeyAt(0, key);
  const int status = t.RunScript();
  return {status, t.Stdout()};
}

constexpr char kLabels[] =
    ":Start more words\n"  // line 0
    ":m\n"                 // 1
    ":12\n"                // 2
    ":1\n"                 // 3
    ":123\n"               // 4
    ":\n"                  // 5
    ":dup\n"               // 6
    ":dup\n"               // 7
    ":ab\n"                // 8
    ":end\n"               // 9
    "QUIT\n";

// Position behind the ':' of script line `n`.
uint32_t BehindColon(const TestRuntime& t, int n) {
  uint32_t pos = t.rt.services.script_start;
  for (int i = 0; i < n; ++i) {
    while (t.rt.image[pos] != 0) ++pos;
    ++pos;
  }
  return pos + 1;
}

std::optional<uint32_t> Find(const TestRuntime& t, std::string_view name) {
  return FindLabel(t.rt, std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
}

TEST(LabelSearch, MatchesNamesAsTheLabelLinesGiveThem) {
  TestRuntime t(InstallBranching, kLabels);
  const struct {
    const char* name;
    int line;
  } cases[] = {
      {"start", 0},      {"START", 0}, {"Start more words", 0},
      {"Start more", 0}, {"m", 1},     {"M", 1},
      {"12", 2},         {"1", 3},     {"123", 4},
      {"", 5},           {"dup", 6},   {"AB", 8},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(t, c.name), BehindColon(t, c.line)) << c.name;
}

TEST(LabelSearch, NeverReadsPastTheLabelLine) {
  TestRuntime t(InstallBranching, kLabels);
  // A space compared with bit 5 cleared would equal the label's NUL; these arguments would
  // then run on into ":end" and, for the last label, into "QUIT" and the script's end.
  for (const char* name :
       {"ab :end", "ab ", "end QUIT", "end ", "Start more words ", "nosuch", "12 "}) {
    EXPECT_EQ(Find(t, name), std::nullopt) << '"' << name << '"';
  }
}

// Whole scripts and what they write to DOS standard output, with the status they end with.
// `key`, when given, is typed ahead for an "AB" line, which makes A its upper-cased
// character, so that a program ended by a failed branch tells its status.
struct BranchCase {
  const char* what;
  const char* script;
  std::vector<std::string> words;
  std::string out;
  int status = 0;
  uint16_t key = 0;
};

constexpr uint16_t kKeyX = 0x2D78;
constexpr char kDefaultForEmpty[] = "BCstart\nBA%1\n@wrong\nQ\n:m\n@em\nQ\n:Start\n@right\nQUIT\n";

TEST(Branch, ScriptsWriteWhatTheirBranchesReach) {
  const BranchCase cases[] = {
      {"an empty first word falls back to the default label", kDefaultForEmpty, {}, "right\r\n"},
      {"a word that names a label goes there", kDefaultForEmpty, {"M"}, "em\r\n"},
      {"a word that names none falls back", kDefaultForEmpty, {"nosuch"}, "right\r\n"},
      {"calls return to the line after the call",
       "BBsub\n@back %°L%\nBBsub\n@again\nQUIT\n:sub\n@in %°L%\nBD\n@never\nQUIT\n",
       {},
       "in 1\r\nback 0\r\nin 1\r\nagain\r\n"},
      {"a drop discards the pending return and goes on",
       "BBsub\n@never\nQUIT\n:sub\n@in %°L%\nBDB\n@dropped %°L%\nQUIT\n",
       {},
       "in 1\r\ndropped 0\r\n"},
      {"only B after D selects the drop",
       "BBsub\n@back\nQUIT\n:sub\nBDX\n@never\nQUIT\n",
       {},
       "back\r\n"},
      {"a failed call with a default calls the default",
       "BCdef\nBBnosuch\n@after %°L%\nQUIT\n:def\n@in default %°L%\nBD\nQUIT\n",
       {},
       "in default 1\r\nafter 0\r\n"},
      // Expanded, "BC%1" would name the empty label, which the script does not have.
      {"the default label is taken from the stored line",
       "BC%1\nBAnothing\n@wrong\nQUIT\n:%1\n@found\nQUIT\n",
       {},
       "found\r\n"},
      {"other sub-letters do nothing",
       "BXfoo\nB\n@next\nQUIT\n:foo\n@wrong\nQUIT\n",
       {},
       "next\r\n"},
      {"a missing label ends the program without a word",
       "AB\nBAnosuch\n@never\nQUIT\n",
       {},
       "",
       'X',
       kKeyX},
      {"so does a missing default label",
       "AB\nBCnone\nBAnosuch\n@never\nQUIT\n",
       {},
       "",
       'X',
       kKeyX},
      {"also for a call", "AB\nBCnone\nBBnosuch\n@never\nQUIT\n", {}, "", 'X', kKeyX},
      {"a return without a call ends the program with a bell",
       "AB\n@x\nBD\n@never\nQUIT\n",
       {},
       "x\r\nHit RETURN or DONTRETURN while not in subroutine\a",
       'X',
       kKeyX},
      {"so does a drop",
       "AB\n@x\nBDB\n@never\nQUIT\n",
       {},
       "x\r\nHit RETURN or DONTRETURN while not in subroutine\a",
       'X',
       kKeyX},
  };
  for (const BranchCase& c : cases) {
    const Outcome o = RunBranches(c.script, c.words, c.key);
    EXPECT_EQ(o.out, c.out) << c.what;
    EXPECT_EQ(o.status, c.status) << c.what;
  }
}

// The subroutine calls itself and never returns, so each pass prints a depth one higher. The 112th
// call ends the program before ":r" can print again.
TEST(Branch, The112thPendingCallEndsTheProgram) {
  const Outcome o = RunBranches("BBr\nQ\n:r\n@%°L%\nBBr\nQUIT\n");
  std::string expected;
  for (int depth = 1; depth <= 111; ++depth) expected += std::to_string(depth) + "\r\n";
  EXPECT_EQ(o.out, expected + "STACK overflow - task abandoned");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
}  // namespace rt
