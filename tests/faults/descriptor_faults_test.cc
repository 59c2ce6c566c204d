// Standard output or error closed by the shell (">&-", "2>&-"). The terminal host opens the
// terminal itself; were a standard number free, the terminal would take it, and DOS output
// or the trace would reach the terminal raw. Closed descriptors must act as /dev/null.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "hosts/testing/terminal_pty.h"
#include "tests/faults/fault_support.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using hosts::testing::PseudoTerminal;
using hosts::testing::VirtualTerminal;

constexpr int kStatusX = 0x2D;

// '@' writes a title-setting sequence to DOS standard output, then the program waits.
constexpr char kTitleScript[] =
    "@\x1B]0;HIJACKED\x07 OUTPUT-TEXT\n"
    "NA3,0,waiting\n"
    "AA\n"
    "QUIT\n";

class ClosedDescriptors : public ::testing::Test {
 protected:
  // Runs the script under a shell that applies `closing` (">&-", "2>&-") first.
  void Run(const std::string& closing, const std::string& options) {
    dir.Write("test.script", kTitleScript);
    pty = std::make_unique<PseudoTerminal>(25, 80);
    const std::string command = std::string("exec ") + TEXTSTAGE_SCRIPTRT + " " + options +
                                " --drive " + dir.path() + " " + dir.path() + "/test.script " +
                                closing;
    pty->Spawn({"/bin/sh", "-c", command}, {"TERM=xterm-256color", "LANG=C.UTF-8"});
    ASSERT_TRUE(pty->PumpUntil(
        [](const VirtualTerminal& vt) { return vt.RowText(3).find("waiting") == 0; }));
    pty->Type(pty->vt().TypeCharacter(U'x'));
    EXPECT_EQ(pty->WaitExit(5s), kStatusX);
    pty->Pump(50ms, 500ms);
  }

  TempDir dir;
  std::unique_ptr<PseudoTerminal> pty;
};

TEST_F(ClosedDescriptors, DosOutputToAClosedStandardOutputIsDiscarded) {
  Run(">&-", "");
  EXPECT_EQ(pty->output().find("HIJACKED"), std::string::npos);
  EXPECT_EQ(pty->output().find("OUTPUT-TEXT"), std::string::npos);
}

TEST_F(ClosedDescriptors, TraceToAClosedStandardErrorIsDiscarded) {
  Run("2>&-", "--trace");
  EXPECT_EQ(pty->output().find("NA3,0,waiting"), std::string::npos);  // the trace of line 2
}

}  // namespace
}  // namespace faults
