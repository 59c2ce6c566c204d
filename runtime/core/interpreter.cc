#include "runtime/core/interpreter.h"

#include "pc/cp437.h"

#include <algorithm>

#include "runtime/core/core.h"
#include "runtime/core/platform.h"
#include "runtime/core/script_bytes.h"

namespace rt {

namespace {

// End test, made on the stored line before expansion.
bool AtEndLine(const RuntimeState& rt) {
  return rt.current_line < rt.image.size() && IsEndLine(rt.image.subspan(rt.current_line));
}

// An empty line is not worth a warning: it is as plainly nothing as a comment.
void WarnNoHandler(const RuntimeState& rt, uint8_t letter) {
  if (letter == 0) return;
  Warn(rt, 1,
       "no command module handles the letter '" + ShownText(std::span(&letter, 1)) +
           "': the line does nothing");
}

// Moves CurrentLine behind the NUL of the stored line it lies in.
void Advance(RuntimeState& rt) {
  uint32_t p = rt.current_line;
  while (p < rt.image.size() && rt.image[p] != 0) ++p;
  rt.current_line = p + 1;
}

void FirstTimeSteps(RuntimeState& rt) {
  if (rt.services.startup_hook != nullptr) rt.services.startup_hook(rt);
  rt.var('A') = 0;
  HideCursor(rt);
  rt.current_line = rt.start_line != 0 ? rt.start_line : rt.services.script_start;
  ReadTime(rt);
}

void RunLine(RuntimeState& rt) {
  rt.var('F') = platform::GetCursor(*rt.pc, rt.video_page).row;
  rt.recolour_mode = 0;
  rt.text_mode = 0;
  // Every script ends with the end line; a position past the script's end (which no
  // loaded script can reach) ends the program the same way rather than reading on.
  if (AtEndLine(rt) || rt.current_line >= rt.services.script_end) ExitProgram(rt);
  rt.running_line = rt.current_line;
  rt.services.line_expander(rt);
  if (rt.trace) rt.trace(rt, LineNumberAt(rt, rt.current_line));
  if (rt.line[0] != '\\') {
    DispatchLine(rt);
    ReadTime(rt);
  }
  rt.pc->Busy();
  Advance(rt);
  if (rt.return_stack.size() >= static_cast<size_t>(kReturnStackLimit)) {
    FatalMessage(rt, "STACK overflow - task abandoned");
  }
}

}  // namespace

void DispatchLine(RuntimeState& rt) {
  rt.command_letter = rt.line[0];
  rt.arg_cursor = 1;
  if (const Handler handler = rt.commands.Find(rt.command_letter)) {
    handler(rt);
  } else if (rt.warnings != nullptr) {
    WarnNoHandler(rt, rt.command_letter);
  }
}

void SetExpandedLine(RuntimeState& rt, std::span<const uint8_t> bytes) {
  rt.line.fill(0);
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), kLineBufferSize - 1), rt.line.begin());
  rt.arg_cursor = 1;
  rt.command_letter = rt.line[0];
  rt.text_mode = 0;
  rt.recolour_mode = 0;
}

std::string ExpandedLineText(const RuntimeState& rt) {
  std::string text;
  for (const uint8_t byte : rt.line) {
    if (byte == 0) break;
    pc::AppendUtf8(text, pc::kCp437ToUnicode[byte]);
  }
  return text;
}

uint32_t LineNumberAt(const RuntimeState& rt, uint32_t position) {
  uint32_t line = 1;
  const uint32_t end = std::min<uint32_t>(position, static_cast<uint32_t>(rt.image.size()));
  for (uint32_t p = rt.services.script_start; p < end; ++p) {
    if (rt.image[p] == 0) ++line;
  }
  return line;
}

void RunLoop(RuntimeState& rt) {
  FirstTimeSteps(rt);
  for (;;) RunLine(rt);
}

void RunInterpreter(RuntimeState& rt) {
  StartUp(rt);
  RunLoop(rt);
}

}  // namespace rt
