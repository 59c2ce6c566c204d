#include "hosts/warning_report.h"

#include <cstdio>

#include "pc/cp437.h"
#include "runtime/core/interpreter.h"

namespace hosts {

namespace {

// The line being run: where it starts, even once a branch has moved CurrentLine on.
uint32_t Running(const rt::RuntimeState& rt) {
  return rt.running_line != 0 ? rt.running_line : rt.current_line;
}

// Through stdio, as the hosts write: no iostream in the delivered programs (its set-up at
// start costs every run memory and time).
void WriteToStderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

WarningReport::WarningReport(std::string file, bool hold) : file_(std::move(file)), hold_(hold) {
  hooks_.report = Report;
  hooks_.context = this;
}

// The terminal host leaves its cursor on the line below the PC's cursor, where the held
// warnings then start.
void WarningReport::Flush() {
  WriteToStderr(held_);
  held_.clear();
}

void WarningReport::Report(void* context, const rt::RuntimeState& rt, uint32_t column,
                           const std::string& what) {
  WarningReport& self = *static_cast<WarningReport*>(context);
  const std::string text =
      pc::ShowableText(self.file_ + ":" + std::to_string(rt::LineNumberAt(rt, Running(rt))) + ":" +
                       std::to_string(column) + ": warning: " + what) +
      "\n";
  if (text == self.last_) return;
  self.last_ = text;
  if (self.hold_) {
    self.held_ += text;
  } else {
    WriteToStderr(text);
  }
}

}  // namespace hosts
