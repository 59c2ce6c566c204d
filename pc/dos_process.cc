// The process DOS started: its environment block and PSP, and INT 21h functions 25h, 30h,
// 33h, 35h, 4Ch and 62h.
#include <algorithm>
#include <string>
#include <vector>

#include "pc/dos_memory.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr size_t kMaxProgramPath = 127;  // DOS's longest path without its NUL
constexpr size_t kMaxTail = 126;

void AppendString(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// NAME=value strings, an empty string, the word 1, the program's full path. Strings that
// would take the block past kMaxEnvironmentBytes are left out, from the first that does not
// fit on, so what remains is the host's environment in its order.
std::vector<uint8_t> EnvironmentBlock(const MachineConfig& config) {
  const std::string path = config.program_path.substr(0, kMaxProgramPath);
  const size_t trailer = 1 + 2 + path.size() + 1;
  std::vector<uint8_t> block;
  for (const std::string& entry : config.environment) {
    if (entry.empty()) continue;  // it would end the strings early
    if (block.size() + entry.size() + 1 + trailer > kMaxEnvironmentBytes) break;
    AppendString(block, entry);
  }
  block.push_back(0);
  block.push_back(1);
  block.push_back(0);
  AppendString(block, path);
  return block;
}

// The words after one leading space, joined by single spaces, cut at 126 characters.
std::string CommandTail(const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& w : words) tail += ' ' + w;
  return tail.substr(0, kMaxTail);
}

// The program's name for its memory block: the last path element up to its '.'.
std::string BlockName(const std::string& path) {
  const size_t slash = path.find_last_of("\\:");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return name.substr(0, name.find('.'));
}

void WriteString(Machine& m, uint32_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), m.Bytes(at, static_cast<uint32_t>(text.size())).begin());
}

void CopyVector(Machine& m, uint8_t n, uint32_t at) {
  m.Write16(at, m.Read16(n * 4u));
  m.Write16(at + 2, m.Read16(n * 4u + 2));
}

// The job file table: CON as standard input, output and error, AUX, PRN, the rest free.
void FillHandles(Machine& m, uint32_t psp, uint16_t segment) {
  WriteString(m, psp + kPspHandles, "\x01\x01\x01\x00\x02");
  const std::span<uint8_t> free_handles =
      m.Bytes(psp + kPspHandles + kFirstFileHandle, kHandleCount - kFirstFileHandle);
  std::fill(free_handles.begin(), free_handles.end(), uint8_t{0xFF});
  m.Write16(psp + kPspHandleCount, kHandleCount);
  m.Write16(psp + kPspHandlePointer, kPspHandles);
  m.Write16(psp + kPspHandlePointer + 2, segment);
}

void FillCommandLine(Machine& m, uint32_t psp, const std::vector<std::string>& words) {
  std::fill_n(m.Bytes(psp + kPspFcb1 + 1, 11).begin(), 11, uint8_t{' '});
  std::fill_n(m.Bytes(psp + kPspFcb2 + 1, 11).begin(), 11, uint8_t{' '});
  const std::string tail = CommandTail(words);
  m.Write8(psp + kPspTailCount, static_cast<uint8_t>(tail.size()));
  WriteString(m, psp + kPspTail, tail + '\r');
}

void FillPsp(Machine::Impl& s, uint16_t environment) {
  Machine& m = s.m;
  const uint32_t base = Machine::Linear(s.psp, 0);
  std::fill_n(m.Bytes(base, 256).begin(), 256, uint8_t{0});
  WriteString(m, base, "\xCD\x20");  // INT 20h
  m.Write16(base + kPspTopOfMemory, s.memory_top);
  CopyVector(m, kIntCtrlC, base + kPspCtrlCVector);
  CopyVector(m, kIntCriticalError, base + kPspCriticalVector);
  m.Write16(base + kPspParent, s.psp);
  FillHandles(m, base, s.psp);
  m.Write16(base + kPspEnvironment, environment);
  WriteString(m, base + kPspDosCall, "\xCD\x21\xCB");  // INT 21h, RETF
  FillCommandLine(m, base, s.config.words);
}

void SetVectorService(Machine::Impl& s, Regs& r) {
  s.m.Write16(r.al() * 4u, r.dx);
  s.m.Write16(r.al() * 4u + 2, r.ds);
}

void GetVectorService(Machine::Impl& s, Regs& r) {
  r.bx = s.m.Read16(r.al() * 4u);
  r.es = s.m.Read16(r.al() * 4u + 2);
}

void VersionService(Machine::Impl&, Regs& r) {
  r.ax = 0x0005;  // 5.0: major in AL, minor in AH
  r.bx = 0;
  r.cx = 0;
}

void BreakCheckService(Machine::Impl& s, Regs& r) {
  switch (r.al()) {
    case 0x00:
      r.set_dl(s.break_check ? 1 : 0);
      break;
    case 0x01:
      s.break_check = (r.dl() & 1) != 0;
      break;
    case 0x05:
      r.set_dl(3);
      break;  // booted from C:
    default:
      r.set_al(0xFF);
  }
}

void TerminateService(Machine::Impl&, Regs& r) { throw ProgramEnded{r.al()}; }

void GetPspService(Machine::Impl& s, Regs& r) { r.bx = s.psp; }

constexpr ServiceEntry kProcessServices[] = {
    {0x25, SetVectorService}, {0x30, VersionService},   {0x33, BreakCheckService},
    {0x35, GetVectorService}, {0x4C, TerminateService}, {0x62, GetPspService},
};

}  // namespace

// The environment gets its own block, owned by the PSP; the program's block takes all the
// rest, as DOS gives it to a program that asks for the maximum.
void CreateProcess(Machine::Impl& s) {
  s.memory_top = static_cast<uint16_t>(s.config.memory_kb * 64);
  const std::vector<uint8_t> env = EnvironmentBlock(s.config);
  const auto env_paragraphs = static_cast<uint16_t>((env.size() + 15) / 16);
  const Arena arena{kFirstMcbSegment, s.memory_top};
  s.psp = static_cast<uint16_t>(kFirstMcbSegment + 1 + env_paragraphs + 1);
  const uint16_t env_segment = FormatArena(s.m, arena, s.psp);
  ResizeBlock(s.m, arena, env_segment, env_paragraphs);
  const McbAnswer rest = AllocateBlock(s.m, arena, 0xFFFF, s.psp);
  AllocateBlock(s.m, arena, rest.value, s.psp);  // lands at s.psp: the block right behind
  std::copy(env.begin(), env.end(),
            s.m.Bytes(Machine::Linear(env_segment, 0), static_cast<uint32_t>(env.size())).begin());
  NameBlock(s.m, s.psp, BlockName(s.config.program_path));
  FillPsp(s, env_segment);
}

std::span<const ServiceEntry> DosProcessServices() { return kProcessServices; }

}  // namespace pc
