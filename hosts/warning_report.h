// The --warn output: "FILE:LINE:COL: warning: what" on standard error for each run-time
// warning, as it happens, or held until the run ends while the terminal host draws on the
// terminal that standard error also goes to. A warning said just before for the same line
// is not said again, so a loop does not flood the output.
#pragma once

#include <string>
#include <utility>

#include "runtime/core/run_warnings.h"

namespace hosts {

class WarningReport {
 public:
  WarningReport(std::string file, bool hold);
  WarningReport(const WarningReport&) = delete;
  WarningReport& operator=(const WarningReport&) = delete;

  const rt::RunWarnings* hooks() const { return &hooks_; }
  // Writes what was held.
  void Flush();
  // What was held, one warning a line, taken away (watch mode shows it itself).
  std::string TakeHeld() { return std::exchange(held_, {}); }

 private:
  static void Report(void* context, const rt::RuntimeState& rt, uint32_t column,
                     const std::string& what);

  std::string file_;
  bool hold_;
  std::string held_;
  std::string last_;
  rt::RunWarnings hooks_;
};

}  // namespace hosts
