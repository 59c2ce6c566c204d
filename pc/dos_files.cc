// DOS drives, directories and files: INT 21h functions 19h, 29h, 3Dh, 3Eh, 3Fh and 47h on
// the one drive C:, read only.
#include <algorithm>
#include <string>

#include "pc/dos_names.h"
#include "pc/machine_impl.h"

namespace pc {

namespace {

constexpr uint8_t kDriveC = 2;  // 0 = A
constexpr uint16_t kInvalidAccessCode = 0x0C;
constexpr uint16_t kInvalidDrive = 0x0F;
constexpr uint16_t kFailOnCriticalError = 83;
constexpr size_t kMaxPath = 128;      // DOS's longest name, with its NUL
constexpr size_t kMaxDirectory = 64;  // function 47h's buffer, with its NUL

// INT 24h answers and what DOS passes: a read (AH bit 0 clear) in the data area (bits
// 1-2 = 10b), retry and fail allowed (bits 3-4), ignore not (bit 5); DI the error code.
constexpr uint8_t kCriticalReadData = 0x1C;
constexpr uint16_t kReadFaultCode = 0x0B;
constexpr uint8_t kRetry = 1;
constexpr uint8_t kAbort = 2;
// A handler that keeps asking to retry a drive that keeps failing would hang the program
// with the host spinning; after this many retries DOS fails the call instead.
constexpr int kMaxRetries = 16;

void Fail(Regs& r, uint16_t error) {
  r.carry = true;
  r.ax = error;
}

void Fail(Regs& r, DosError error) { Fail(r, static_cast<uint16_t>(error)); }

// The NUL-terminated name at `linear`; false when it runs past DOS's longest name.
bool ReadName(const Machine& m, uint32_t linear, std::string& name) {
  for (size_t i = 0; i < kMaxPath; ++i) {
    const uint8_t c = m.Read8(linear + static_cast<uint32_t>(i));
    if (c == 0) return true;
    name.push_back(static_cast<char>(c));
  }
  return false;
}

std::vector<std::string> CurrentDirectory(const Machine::Impl& s) {
  return s.config.drive ? s.config.drive->CurrentDirectory() : std::vector<std::string>{};
}

int FreeHandle(const Machine::Impl& s) {
  for (int h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (!s.files[static_cast<size_t>(h)]) return h;
  }
  return -1;
}

OpenFile* FileOf(Machine::Impl& s, uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount) return nullptr;
  return s.files[handle].get();
}

void BlankFcbName(Machine& m, uint32_t fcb, uint8_t flags) {
  if ((flags & 0x04) == 0) std::fill_n(m.Bytes(fcb + 1, 8).begin(), 8, uint8_t{' '});
  if ((flags & 0x08) == 0) std::fill_n(m.Bytes(fcb + 9, 3).begin(), 3, uint8_t{' '});
}

void CurrentDriveService(Machine::Impl&, Regs& r) { r.set_al(kDriveC); }

bool IsLetter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Function 29h reads only the drive part; the name fields of the FCB are blanked or kept as
// AL's bits 2 and 3 say, since nothing here reads a name from an FCB.
void ParseNameService(Machine::Impl& s, Regs& r) {
  const uint8_t flags = r.al();
  const uint32_t text = Machine::Linear(r.ds, r.si);
  const uint32_t fcb = Machine::Linear(r.es, r.di);
  const uint8_t letter = s.m.Read8(text);
  r.set_al(0);
  if (s.m.Read8(text + 1) == ':' && IsLetter(letter)) {
    const bool valid = (letter | 0x20) == 'c';
    r.set_al(valid ? 0 : 0xFF);
    if (valid) s.m.Write8(fcb, kDriveC + 1);
    r.si = static_cast<uint16_t>(r.si + 2);
  } else if ((flags & 0x02) == 0) {
    s.m.Write8(fcb, 0);  // the default drive
  }
  BlankFcbName(s.m, fcb, flags);
}

void OpenService(Machine::Impl& s, Regs& r) {
  const uint8_t access = r.al() & 0x07;
  if (access > 2) return Fail(r, kInvalidAccessCode);
  std::string name;
  if (!ReadName(s.m, Machine::Linear(r.ds, r.dx), name)) return Fail(r, DosError::kPathNotFound);
  if (access != 0) return Fail(r, DosError::kAccessDenied);  // the drive is read only
  if (!s.config.drive) return Fail(r, DosError::kPathNotFound);
  const int handle = FreeHandle(s);
  if (handle < 0) return Fail(r, DosError::kTooManyOpenFiles);
  std::vector<std::string> components;
  DosError error = ResolveDosName(name, CurrentDirectory(s), components);
  if (error != DosError::kNone) return Fail(r, error);
  error = DosError::kFileNotFound;
  std::unique_ptr<OpenFile> file = s.config.drive->Open(components, &error);
  if (!file) return Fail(r, error == DosError::kNone ? DosError::kFileNotFound : error);
  s.files[static_cast<size_t>(handle)] = std::move(file);
  r.ax = static_cast<uint16_t>(handle);
}

void CloseService(Machine::Impl& s, Regs& r) {
  if (FileOf(s, r.bx) == nullptr) return Fail(r, DosError::kInvalidHandle);
  s.files[r.bx].reset();
}

// DOS's critical-error call for a failed read: the handler's answer in AL.
uint8_t AskCriticalError(Machine::Impl& s) {
  Regs e;
  e.set_ah(kCriticalReadData);
  e.set_al(kDriveC);
  e.di = kReadFaultCode;
  s.m.Int(kIntCriticalError, e);
  return e.al();
}

void ReadService(Machine::Impl& s, Regs& r) {
  OpenFile* file = FileOf(s, r.bx);
  if (file == nullptr) return Fail(r, DosError::kInvalidHandle);
  const std::span<uint8_t> buffer = s.m.Bytes(Machine::Linear(r.ds, r.dx), r.cx);
  for (int retries = 0;; ++retries) {
    if (const std::optional<uint32_t> n = file->Read(buffer.data(), r.cx)) {
      r.ax = static_cast<uint16_t>(std::min<uint32_t>(*n, r.cx));
      return;
    }
    const uint8_t action = AskCriticalError(s);
    if (action == kAbort) throw ProgramEnded{0};
    if (action != kRetry || retries == kMaxRetries) return Fail(r, kFailOnCriticalError);
  }
}

// The directory without drive and leading backslash, in DOS's upper case; a host path too
// long for DOS's 64 bytes is cut there, so the caller's buffer is never overrun.
void CurrentDirectoryService(Machine::Impl& s, Regs& r) {
  if (r.dl() != 0 && r.dl() != kDriveC + 1) return Fail(r, kInvalidDrive);
  std::string path;
  for (const std::string& part : CurrentDirectory(s)) {
    if (!path.empty()) path.push_back('\\');
    path += UpperDos(part);
  }
  path.resize(std::min(path.size(), kMaxDirectory - 1));
  const std::span<uint8_t> out =
      s.m.Bytes(Machine::Linear(r.ds, r.si), static_cast<uint32_t>(path.size() + 1));
  std::copy(path.begin(), path.end(), out.begin());
  out.back() = 0;
  r.ax = 0x0100;
}

constexpr ServiceEntry kFileServices[] = {
    {0x19, CurrentDriveService}, {0x29, ParseNameService}, {0x3D, OpenService},
    {0x3E, CloseService},        {0x3F, ReadService},      {0x47, CurrentDirectoryService},
};

}  // namespace

std::span<const ServiceEntry> DosFileServices() { return kFileServices; }

}  // namespace pc
