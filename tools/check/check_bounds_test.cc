// The checker's cost grows about linearly with the script: scripts of 5,000 labels, each
// followed by a computed jump, are checked by a child process within 5 seconds of real time
// and, where the address space can be limited (not under AddressSanitizer, which reserves
// far more), within 1 GiB of it. A check that grew with labels times jumps took gigabytes
// for these. They are bounds, not measurements: bench/check_bench.cc measures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "runtime/core/modules.h"
#include "runtime/core/script_source.h"
#include "tools/check/script_check.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEXTSTAGE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXTSTAGE_UNDER_ASAN 1
#endif
#endif

namespace check {
namespace {

constexpr unsigned kSeconds = 5;
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;

// Checks `source` in a child process held to the bounds; the number of findings it exits
// with is compared with `findings`.
void ExpectBounded(const std::string& source, size_t findings) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(rt::BuildScriptImage(source, "bounds.script", image, error)) << error;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#ifndef TEXTSTAGE_UNDER_ASAN
    const rlimit limit{kAddressSpace, kAddressSpace};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
#endif
    alarm(kSeconds);  // SIGALRM ends the child past the bound
    rt::ProgramAssembly program;
    rt::InstallFullModuleSet(program);
    try {
      const size_t found =
          CheckScript(image, CheckSetting{&program, "/nonexistent", "/nonexistent"}).size();
      _exit(found == findings ? 0 : 4);
    } catch (...) {
      _exit(5);  // std::bad_alloc: past the address space
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
      << "the check took more than " << kSeconds << " s";
  ASSERT_TRUE(WIFEXITED(status)) << "the check ended with signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 5) << "the check ran out of its 1 GiB";
  EXPECT_NE(WEXITSTATUS(status), 4) << "the check did not find " << findings << " findings";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ":0", "BAi%?@%", ":1", "BAi%?@%", ...: every jump may reach every label.
TEST(CheckBounds, FiveThousandLabelsWithComputedJumps) {
  std::string source = "=B\n";
  for (int i = 0; i < 5000; ++i) source += ":" + std::to_string(i) + "\nBAi%?@%\n";
  ExpectBounded(source + "QUIT\n", 0);
}

// 5,000 subroutines, each called once, each with a computed jump to every label: followed
// for its windows at its call, each would reach the whole script. (Each return is behind a
// jump, so no flow reaches it: one finding each.)
TEST(CheckBounds, FiveThousandSubroutinesWithComputedJumps) {
  std::string calls = "=B\n", subroutines;
  for (int i = 0; i < 5000; ++i) {
    calls += "BBs" + std::to_string(i) + "\n";
    subroutines += ":s" + std::to_string(i) + "\nBAi%?@%\nBD\n";
  }
  ExpectBounded(calls + "Q\n" + subroutines + "QUIT\n", 5000);
}

}  // namespace
}  // namespace check
