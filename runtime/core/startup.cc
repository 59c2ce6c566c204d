// The start-up: facts the scripts can read, the interrupt handlers, the parameter list and
// the program's memory.
#include <algorithm>

#include "runtime/core/core.h"
#include "runtime/core/interpreter.h"
#include "runtime/core/mouse.h"
#include "runtime/core/platform.h"

namespace rt {

namespace {

// The program's block holds its PSP, its code, the script and the buffer area. The code
// of the runtime takes this much in the image DOS loaded.
constexpr uint32_t kRuntimeCodeBytes = 8192;
constexpr uint32_t kBannerAreaBytes = kBannerAreaRows * kBannerAreaColumns;  // 560
constexpr uint32_t kSecondBufferBytes = 256;
constexpr uint32_t kStackBytes = 224;
constexpr uint32_t kEnvironmentSearch = 4000;
constexpr size_t kProgramNameLimit = 13;

void RecordDrives(RuntimeState& rt) {
  size_t n = 0;
  for (uint8_t letter = 'A'; letter <= 'Z'; ++letter) {
    if (platform::DriveValid(*rt.pc, letter)) rt.drive_list[n++] = letter;
  }
  rt.drive_list[n] = 0;
}

void RecordDate(RuntimeState& rt) {
  const platform::DosDate d = platform::GetDate(*rt.pc);
  rt.var('S') = static_cast<uint8_t>(d.year - 1900);
  rt.var('R') = d.month;
  rt.var('Q') = d.day;
  rt.var('P') = d.weekday;
}

void RecordVideo(RuntimeState& rt) {
  const platform::VideoMode v = platform::GetVideoMode(*rt.pc);
  if (v.mode == 7) return;  // monochrome: B000h and page 0, whatever the BIOS says
  rt.screen_segment = static_cast<uint16_t>(pc::kColourTextSegment + v.page * pc::kPageParagraphs);
  rt.video_page = v.page;
}

// The DOS hook passes every call on; the end of any program leaves its code in variable A.
void HookDos(RuntimeState& rt) {
  rt.saved_dos_vector = platform::GetVector(*rt.pc, pc::kIntDos);
  const pc::FarPtr hook =
      rt.pc->RegisterHandler(rt.psp_segment, [&rt](pc::Machine& m, pc::Regs& r) {
        if (r.ah() == 0x4C) rt.var('A') = r.al();
        m.CallFar(rt.saved_dos_vector, r);
      });
  platform::SetVector(*rt.pc, pc::kIntDos, hook);
}

void InstallHandlers(RuntimeState& rt) {
  pc::Machine& m = *rt.pc;
  rt.saved_break_vector = platform::GetVector(m, pc::kIntCtrlBreak);
  platform::SetVector(m, pc::kIntCtrlBreak,
                      m.RegisterHandler(rt.psp_segment, [](pc::Machine&, pc::Regs&) {}));
  platform::SetVector(m, pc::kIntCtrlC,
                      m.RegisterHandler(rt.psp_segment, [&rt](pc::Machine&, pc::Regs&) {
                        if (rt.break_mode == 'A') return;
                        FatalMessage(rt, "Ctrl_Break \r\n");
                      }));
  platform::SetVector(
      m, pc::kIntCriticalError,
      m.RegisterHandler(rt.psp_segment, [](pc::Machine&, pc::Regs& r) { r.set_al(3); }));
}

// %0: the last element of the program's full path, cut at its first '.' among the first
// 13 bytes. An environment with no end marker in its first 4000 bytes, or no path behind
// it, leaves the name empty: its NUL alone, so that the words still begin at %1.
size_t CopyProgramName(RuntimeState& rt) {
  constexpr size_t kEmptyName = 1;
  pc::Machine& m = *rt.pc;
  const uint16_t env = m.Read16(pc::Machine::Linear(rt.psp_segment, pc::kPspEnvironment));
  const uint32_t base = pc::Machine::Linear(env, 0);
  uint32_t i = 0;
  // An environment without strings starts with its terminating NUL.
  if (m.Read8(base) != 0) {
    while (i + 1 < kEnvironmentSearch && !(m.Read8(base + i) == 0 && m.Read8(base + i + 1) == 0))
      ++i;
    if (i + 1 >= kEnvironmentSearch) return kEmptyName;
    ++i;
  }
  if (m.Read16(base + i + 1) != 1) return kEmptyName;
  std::array<uint8_t, kParamListSize> name{};
  size_t n = 0;
  for (uint32_t p = base + i + 3; p < pc::kMemorySize; ++p) {
    const uint8_t c = m.Read8(p);
    if (c == 0) break;
    if (n < name.size() - 1) name[n++] = c;
    if (c == ':' || c == '\\') n = 0;
  }
  const size_t limit = std::min(n, kProgramNameLimit);
  size_t len = kProgramNameLimit - 1;
  auto dot = std::find(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(limit), '.');
  if (dot != name.begin() + static_cast<std::ptrdiff_t>(limit))
    len = static_cast<size_t>(dot - name.begin());
  len = std::min(len, n);
  std::copy_n(name.begin(), len, rt.param_list.begin());
  return len + 1;  // behind the name's NUL
}

// The command-line words, each ended by NUL, behind the name; what does not fit the list
// is left out (its last byte always stays NUL).
void CopyWords(RuntimeState& rt, size_t out) {
  pc::Machine& m = *rt.pc;
  const uint32_t tail = pc::Machine::Linear(rt.psp_segment, pc::kPspTail);
  bool in_word = false;
  for (uint32_t k = 0; k < kParamListSize; ++k) {
    const uint8_t c = m.Read8(tail + k);
    if (c == '\r') break;
    const bool separator = in_word ? c == ' ' : c <= ' ';
    if (separator) {
      if (in_word && out < kParamListSize - 1) rt.param_list[out++] = 0;
      in_word = false;
      continue;
    }
    in_word = true;
    if (out < kParamListSize - 1) rt.param_list[out++] = c;
  }
  rt.param_list[kParamListSize - 1] = 0;
}

void BuildParamList(RuntimeState& rt) {
  rt.param_list.fill(0);
  CopyWords(rt, CopyProgramName(rt));
}

void SizeMemory(RuntimeState& rt) {
  uint32_t buffers = kLineBufferSize + kSecondBufferBytes;
  if (rt.options.font_mask != 0) buffers += kBannerAreaBytes;
  const uint32_t buffer_base =
      pc::kPspBytes + kRuntimeCodeBytes + static_cast<uint32_t>(rt.image.size());
  const uint32_t stack_limit = ((buffer_base + buffers) & ~15u) + 32;
  const uint32_t top = stack_limit + kStackBytes;
  platform::Resize(*rt.pc, rt.psp_segment, static_cast<uint16_t>((top + 15) / 16));
  const platform::Allocation probe = platform::Allocate(*rt.pc, 0xFFFF);
  if (probe.ok) {
    platform::Free(*rt.pc, probe.segment);
    rt.var('\\') = static_cast<uint16_t>(0xFFFF / 64);
  } else {
    rt.var('\\') = static_cast<uint16_t>(probe.largest / 64);
  }
}

}  // namespace

void StartUp(RuntimeState& rt) {
  rt.psp_segment = rt.pc->PspSegment();
  RecordDrives(rt);
  rt.var(']') = platform::BaseMemoryKb(*rt.pc);
  RecordDate(rt);
  RecordVideo(rt);
  HookDos(rt);
  rt.mouse_state = platform::MouseReset(*rt.pc) ? kMouseHeld : kNoMouse;
  rt.users_pointer = rt.mouse_state != kNoMouse && platform::MouseFollowsUser(*rt.pc);
  InstallHandlers(rt);
  if (rt.options.build_param_list) BuildParamList(rt);
  SizeMemory(rt);
}

}  // namespace rt
