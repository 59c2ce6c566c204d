// The checker's cost grows about linearly with the script: a script of 5,000 labels, each
// followed by a computed jump, is checked by a child process within 5 seconds of real time
// and, where the address space can be limited (not under AddressSanitizer, which reserves
// far more), within 1 GiB of it. A check that grew with labels times jumps took several
// gigabytes for this. These are bounds, not measurements: bench/check_bench.cc measures.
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

// ":0", "BAi%?@%", ":1", "BAi%?@%", ...: every jump may reach every label.
std::string LabelsAndComputedJumps(int labels) {
  std::string source = "=B\n";
  for (int i = 0; i < labels; ++i) source += ":" + std::to_string(i) + "\nBAi%?@%\n";
  return source + "QUIT\n";
}

TEST(CheckBounds, FiveThousandLabelsWithComputedJumpsInFiveSecondsAndOneGiB) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(rt::BuildScriptImage(LabelsAndComputedJumps(5000), "labels.script", image, error))
      << error;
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
      const std::vector<Finding> findings =
          CheckScript(image, CheckSetting{&program, "/nonexistent", "/nonexistent"});
      _exit(findings.empty() ? 0 : 4);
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
  EXPECT_NE(WEXITSTATUS(status), 4) << "the check found something in a clean script";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace check
