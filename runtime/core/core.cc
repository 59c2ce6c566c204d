/*
 * Gives the loop and the command handlers their shared services over the platform layer: reading
 * past blanks, the clock variables, the cursor shape, memory blocks and the text page. The ways of
 * ending a program meet in ExitProgram: FatalMessage writes its text first, AllocateBlock goes
 * through FatalMessage on failure, and ConfirmTerminate goes there on Y. State is kept in
 * RuntimeState, so the exit depends on the vectors, cursor size and variable A found there.
 */
#include "runtime/core/core.h"

#include <string>

#include "pc/display_adapter.h"
#include "runtime/core/platform.h"

namespace rt {

uint32_t SkipSpaces(const RuntimeState& rt, uint32_t pos) {
  while (LineAt(rt, pos) == ' ') ++pos;
  return pos;
}

void ReadTime(RuntimeState& rt) {
  const platform::TimeOfDay t = platform::GetTime(*rt.pc);
  rt.var('M') = t.seconds;
  rt.var('N') = t.minutes;
  rt.var('O') = t.hours;
}

void HideCursor(RuntimeState& rt) { platform::SetCursorShape(*rt.pc, pc::kHiddenCursorShape); }

void ShowCursor(RuntimeState& rt) {
  if (rt.cursor_size == 0) {
    HideCursor(rt);
    return;
  }
  const int bottom = rt.screen_segment == pc::kMonoTextSegment ? 12 : 7;
  const int top = bottom - rt.cursor_size;
  platform::SetCursorShape(*rt.pc, static_cast<uint16_t>((top << 8) | bottom));
}

void ExitProgram(RuntimeState& rt) {
  ShowCursor(rt);
  // Only vectors that the start-up really took over are put back.
  if (rt.saved_break_vector != 0)
    platform::SetVector(*rt.pc, pc::kIntCtrlBreak, rt.saved_break_vector);
  if (rt.saved_dos_vector != 0) platform::SetVector(*rt.pc, pc::kIntDos, rt.saved_dos_vector);
  platform::Terminate(*rt.pc, static_cast<uint8_t>(rt.var('A')));
}

namespace {

void WriteMessage(RuntimeState& rt, const std::string& text) {
  // DOS function 09h prints up to '$', so a '$' inside the text would cut it short.
  std::string s = text + '$';
  platform::WriteString(
      *rt.pc, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

}  // namespace

void FatalMessage(RuntimeState& rt, const char* message) {
  if (rt.warnings != nullptr) {
    // Trailing control bytes such as the bell are dropped from the warning only; the program's own
    // output keeps them.
    std::string text = message;
    while (!text.empty() && static_cast<uint8_t>(text.back()) < 0x20) text.pop_back();
    Warn(rt, 1, "the program ends with the message \"" + text + "\"");
  }
  WriteMessage(rt, message);
  ExitProgram(rt);
}

uint16_t AllocateBlock(RuntimeState& rt, uint16_t paragraphs) {
  const platform::Allocation a = platform::Allocate(*rt.pc, paragraphs);
  if (!a.ok) FatalMessage(rt, "Out of memory - task abandoned");
  return a.segment;
}

void FreeBlock(RuntimeState& rt, uint16_t segment) { platform::Free(*rt.pc, segment); }

uint16_t ConfirmTerminate(RuntimeState& rt) {
  for (;;) {
    WriteMessage(rt, "\r\n\aTerminate job (Y/N)?");
    const uint16_t key = platform::ReadKey(*rt.pc);
    // Clearing bit 5 turns 'n' (6Eh) into 'N' (4Eh).
    const uint8_t c = static_cast<uint8_t>(key & 0xDF);
    if (c == 'N') return static_cast<uint16_t>((key & 0xFF00) | c);
    if (c == 'Y') ExitProgram(rt);
  }
}

std::span<uint8_t> Screen(RuntimeState& rt) {
  return rt.pc->Bytes(pc::Machine::Linear(rt.screen_segment, 0), pc::kPageBytes);
}

}  // namespace rt
