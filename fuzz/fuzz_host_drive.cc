// Drive C: on a real folder of the host, on arbitrary names. Once per process a small tree
// is made in a temporary folder (kTree): files, folders, links that stay inside and links
// that lead out (to a folder beside the drive, to /, to devices, to /proc), a FIFO, a
// socket, a link loop, a dangling link, names that differ only in case, names of odd and
// many bytes. The input's first byte chooses the current directory (bits 0-1) and how the
// rest is given: as a DOS name resolved against the current directory (bit 2 clear), on
// its own or (bit 3) through DOS's open, read and close on a machine; or (bit 2 set) as
// the drive's own components, separated by NUL bytes, any other byte in them.
// The promises, checked against what the tree is meant to be:
// - nothing outside the drive is read: an opened file's bytes are those of the tree's file
//   the name leads to, following the links inside the drive, and nothing else;
// - a refusal or a result, never both: an open gives a file and no error, or no file and
//   the DOS error the tree calls for (no file 2, no path 3, no regular file inside 5);
//   IsDirectory only for a folder inside the drive;
// - a resolved DOS name has only real components (no "", ".", "..", separators), so it
//   never climbs above the root; DOS's open gives the same answer as the drive, reads the
//   same bytes and frees its handle on close.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc/cp437.h"
#include "pc/dos_names.h"
#include "pc/drive.h"
#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"

namespace {

namespace fs = std::filesystem;
using Parts = std::vector<std::string>;
using pc::DosError;

enum class Kind { kFile, kFolder, kLink, kFifo, kSocket };

// An entry of the tree, its path from the drive's root with '/' between components. A link's
// target is written as it stands in the link: relative to the link's folder, or absolute
// ("@" in front stands for the drive's own absolute path).
struct Entry {
  std::string_view path;
  Kind kind;
  std::string_view target = "";
};

const std::string kLongName = std::string(251, 'L') + ".TXT";  // 255 bytes, the longest

const std::vector<Entry>& Tree() {
  static const std::vector<Entry> tree = {
      {"A.TXT", Kind::kFile},
      {"readme.txt", Kind::kFile},
      {"Case.txt", Kind::kFile},
      {"CASE.TXT", Kind::kFile},
      {"case.Txt", Kind::kFile},
      {"SP ACE.TXT", Kind::kFile},
      {"\xE9t\xE9.txt", Kind::kFile},
      {"\xC3\xA9T\xC3\xA9.TXT", Kind::kFile},
      {"\x01\n\x1B[2J.TXT", Kind::kFile},
      {"...", Kind::kFile},
      {".hidden", Kind::kFile},
      {"CON", Kind::kFile},
      {kLongName, Kind::kFile},
      {"EMPTY.TXT", Kind::kFile},
      {"X.TXT", Kind::kFolder},
      {"SUB", Kind::kFolder},
      {"SUB/B.TXT", Kind::kFile},
      {"SUB/case.txt", Kind::kFile},
      {"SUB/DEEP", Kind::kFolder},
      {"SUB/DEEP/C.TXT", Kind::kFile},
      {"SUB/UP.LNK", Kind::kLink, "../A.TXT"},
      {"SUB/ROOT", Kind::kLink, ".."},
      {"SUB/DEEP/OUT.LNK", Kind::kLink, "../../../outside/SECRET.TXT"},
      {"IN.LNK", Kind::kLink, "SUB/B.TXT"},
      {"CHAIN.LNK", Kind::kLink, "IN.LNK"},
      {"ABS.LNK", Kind::kLink, "@/SUB/DEEP/C.TXT"},
      {"BACKIN.LNK", Kind::kLink, "../drive/A.TXT"},
      {"SUBLINK", Kind::kLink, "SUB"},
      {"SELF", Kind::kLink, "."},
      {"OUT.LNK", Kind::kLink, "../outside/SECRET.TXT"},
      {"OUTDIR", Kind::kLink, "../outside"},
      {"PARENT", Kind::kLink, ".."},
      {"NEXTDOOR", Kind::kLink, "../drive2"},
      {"SLASH", Kind::kLink, "/"},
      {"PASSWD", Kind::kLink, "/etc/passwd"},
      {"NUL", Kind::kLink, "/dev/null"},
      {"ZERO", Kind::kLink, "/dev/zero"},
      {"TTY", Kind::kLink, "/dev/tty"},
      {"PROC", Kind::kLink, "/proc/self/cwd"},
      {"FD0", Kind::kLink, "/proc/self/fd/0"},
      {"LOOP", Kind::kLink, "LOOP"},
      {"DANGLE", Kind::kLink, "NOWHERE"},
      {"FIFO", Kind::kFifo},
      {"SOCK", Kind::kSocket},
  };
  return tree;
}

std::string Contents(std::string_view path) { return "inside: " + std::string(path) + "\r\n"; }

// The temporary folder: drive/ is drive C:, outside/ and drive2/ lie beside it.
struct Rig {
  fs::path base, root;
  std::array<std::unique_ptr<pc::Drive>, 4> drives;  // by current directory
  std::array<Parts, 4> cwd;
  pc::testing::ManualHost host;
  std::array<std::unique_ptr<pc::Machine>, 4> machines;
};

void Make(const Rig& rig, const Entry& e) {
  const fs::path at = rig.root / fs::path(std::string(e.path));
  std::string target(e.target);
  if (target.starts_with("@")) target = rig.root.string() + target.substr(1);
  switch (e.kind) {
    case Kind::kFile:
      std::ofstream(at, std::ios::binary) << Contents(e.path);
      break;
    case Kind::kFolder:
      fs::create_directory(at);
      break;
    case Kind::kLink:
      fs::create_symlink(target, at);
      break;
    case Kind::kFifo:
      if (mkfifo(at.c_str(), 0600) != 0) fuzz::Fail("no FIFO");
      break;
    case Kind::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (at.string().size() >= sizeof address.sun_path) fuzz::Fail("socket path too long");
      std::strcpy(address.sun_path, at.c_str());
      const int s = socket(AF_UNIX, SOCK_STREAM, 0);
      if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fuzz::Fail("no socket");
      }
      close(s);
      break;
    }
  }
}

Rig& TheRig() {
  static Rig* rig = [] {
    auto* r = new Rig;
    std::string name = (fs::temp_directory_path() / "fuzz_drive.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) fuzz::Fail("no temporary folder");
    r->base = fs::canonical(name);
    r->root = r->base / "drive";
    fs::create_directories(r->root);
    fs::create_directories(r->base / "outside");
    fs::create_directories(r->base / "drive2");
    std::ofstream(r->base / "outside" / "SECRET.TXT") << "outside\r\n";
    std::ofstream(r->base / "drive2" / "A.TXT") << "next door\r\n";
    for (const Entry& e : Tree()) Make(*r, e);
    const fs::path cwds[] = {r->root, r->root / "SUB", r->root / "SUB" / "DEEP",
                             r->base / "outside"};
    const Parts expected[] = {{}, {"SUB"}, {"SUB", "DEEP"}, {}};
    for (size_t i = 0; i < 4; ++i) {
      r->drives[i] = pc::MakeHostDrive(r->root, cwds[i]);
      r->cwd[i] = r->drives[i]->CurrentDirectory();
      if (r->cwd[i] != expected[i]) fuzz::Fail("the drive's current directory is wrong");
      pc::MachineConfig config;
      config.drive = pc::MakeHostDrive(r->root, cwds[i]);
      r->machines[i] = pc::testing::MakeTestMachine(r->host, std::move(config));
    }
    std::atexit([] { fs::remove_all(TheRig().base); });
    return r;
  }();
  return *rig;
}

// ---- What the tree is meant to be.

// A place in the tree: a path from the root ("" the root itself), or outside the drive.
struct Place {
  bool inside = false;
  bool missing = false;  // a dangling link or a loop
  std::string path;
  Kind kind = Kind::kFolder;
};

Place Outside(bool missing) { return Place{false, missing, "", Kind::kFolder}; }
Place Missing() { return Place{true, true, "", Kind::kFolder}; }
Place At(const std::string& path, Kind kind) { return Place{true, false, path, kind}; }

const Entry* Find(std::string_view path) {
  for (const Entry& e : Tree()) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

std::string Join(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

Place Follow(const std::string& path, int depth);

// Where a link in `folder` with `target` leads.
Place LinkTarget(const std::string& folder, std::string_view target, int depth) {
  std::string t(target);
  fs::path full;
  if (t.starts_with("@")) {
    full = fs::path("/drive") / t.substr(2);
  } else if (t.starts_with("/")) {
    return Outside(!fs::exists(t));
  } else {
    full = (fs::path("/drive") / folder / t).lexically_normal();
  }
  const fs::path rel = full.lexically_normal().lexically_relative("/drive");
  if (rel.empty() || *rel.begin() == "..") {
    return Outside(!fs::exists(TheRig().root / folder / t));
  }
  const std::string p = rel == "." ? "" : rel.generic_string();
  return Follow(p.ends_with('/') ? p.substr(0, p.size() - 1) : p, depth + 1);
}

// The place `path` (an exact path of the tree, or "") stands for, its links followed.
Place Follow(const std::string& path, int depth) {
  if (depth > 8) return Missing();
  if (path.empty()) return At("", Kind::kFolder);
  const Entry* e = Find(path);
  if (e == nullptr) return Missing();
  if (e->kind != Kind::kLink) return At(path, e->kind);
  const size_t slash = path.rfind('/');
  return LinkTarget(slash == std::string::npos ? "" : path.substr(0, slash), e->target, depth);
}

// The entry of `folder` that `name` names: the exact spelling, else the first in byte
// order of those equal without case.
std::optional<std::string> Match(const std::string& folder, const std::string& name) {
  std::optional<std::string> found;
  for (const Entry& e : Tree()) {
    const std::string_view p = e.path;
    const size_t slash = p.rfind('/');
    const std::string_view parent = slash == std::string_view::npos ? "" : p.substr(0, slash);
    const std::string entry(slash == std::string_view::npos ? p : p.substr(slash + 1));
    if (parent != folder) continue;
    if (entry == name) return entry;
    if (pc::UpperDos(entry) == pc::UpperDos(name) && (!found || entry < *found)) found = entry;
  }
  return found;
}

// The folder `parts` name, or nothing.
std::optional<std::string> FolderOf(const Parts& parts) {
  std::string folder;
  for (const std::string& part : parts) {
    const std::optional<std::string> name = Match(folder, part);
    if (!name) return std::nullopt;
    const Place p = Follow(Join(folder, *name), 0);
    if (!p.inside || p.missing || p.kind != Kind::kFolder) return std::nullopt;
    folder = p.path;
  }
  return folder;
}

struct Expected {
  DosError error = DosError::kNone;
  std::string contents;  // with no error
};

Expected Refusal(DosError error) { return Expected{error, ""}; }

Expected Expect(const Parts& parts) {
  if (parts.empty()) return Refusal(DosError::kAccessDenied);
  const std::optional<std::string> folder = FolderOf(Parts(parts.begin(), parts.end() - 1));
  if (!folder) return Refusal(DosError::kPathNotFound);
  const std::optional<std::string> name = Match(*folder, parts.back());
  if (!name) return Refusal(DosError::kFileNotFound);
  const Place p = Follow(Join(*folder, *name), 0);
  if (p.missing) return Refusal(DosError::kFileNotFound);
  if (!p.inside || p.kind != Kind::kFile) return Refusal(DosError::kAccessDenied);
  return {DosError::kNone, Contents(p.path)};
}

// ---- The checks.

std::string Shown(const Parts& parts) {
  std::string text;
  for (const std::string& part : parts) text += "<" + part + ">";
  return pc::ShowableText(text);
}

std::string ReadAll(pc::OpenFile& file) {
  std::string out(4096, '\0');
  const std::optional<uint32_t> n = file.Read(reinterpret_cast<uint8_t*>(out.data()), 4096);
  if (!n) fuzz::Fail("a read of a file inside the drive failed");
  out.resize(*n);
  return out;
}

void CheckOpen(pc::Drive& drive, const Parts& parts) {
  const Expected want = Expect(parts);
  DosError error = DosError::kReadFault;
  const std::unique_ptr<pc::OpenFile> file = drive.Open(parts, &error);
  if (file && error != DosError::kNone) fuzz::Fail("a file and an error for " + Shown(parts));
  if (!file && error != want.error) {
    fuzz::Fail("error " + std::to_string(static_cast<int>(error)) + " for " + Shown(parts) +
               ", the tree calls for " + std::to_string(static_cast<int>(want.error)));
  }
  if (file && want.error != DosError::kNone) {
    fuzz::Fail("opened " + Shown(parts) +
               ", which the tree refuses: " + pc::ShowableText(ReadAll(*file)));
  }
  if (file && ReadAll(*file) != want.contents) fuzz::Fail("other bytes for " + Shown(parts));
  const bool folder = FolderOf(parts).has_value();
  if (drive.IsDirectory(parts) != folder) {
    fuzz::Fail("IsDirectory " + std::string(folder ? "false" : "true") + " for " + Shown(parts));
  }
}

void CheckResolved(const Parts& parts) {
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of("\\/") != std::string::npos) {
      fuzz::Fail("a resolved name holds the component <" + pc::ShowableText(part) + ">");
    }
  }
}

// DOS's open of `name`, a read and a close on `m`; the error, or the bytes read.
Expected OpenThroughDos(pc::Machine& m, const std::string& name) {
  using pc::testing::Ax;
  using pc::testing::Dos;
  const pc::FarPtr at = pc::testing::PutString(m, name);
  pc::Regs r = Ax(0x3D00);
  r.ds = pc::FarSegment(at);
  r.dx = pc::FarOffset(at);
  const pc::Regs opened = Dos(m, r);
  if (opened.carry) return Refusal(static_cast<DosError>(opened.ax));
  r = Ax(0x3F00);
  r.bx = opened.ax;
  r.cx = 4096;
  r.ds = m.PspSegment();
  r.dx = 0x400;
  const pc::Regs read = Dos(m, r);
  if (read.carry) fuzz::Fail("DOS could not read a file it opened");
  std::string bytes(read.ax, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] =
        static_cast<char>(m.Read8(pc::Machine::Linear(r.ds, r.dx) + static_cast<uint32_t>(i)));
  }
  r = Ax(0x3E00);
  r.bx = opened.ax;
  if (Dos(m, r).carry) fuzz::Fail("DOS could not close a file it opened");
  return {DosError::kNone, bytes};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Rig& rig = TheRig();
  const uint8_t flags = data[0];
  const size_t choice = flags & 3;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);

  if ((flags & 4) != 0) {
    Parts parts;
    for (size_t start = 0; parts.size() < 16;) {
      const size_t end = std::min(rest.find('\0', start), rest.size());
      parts.push_back(rest.substr(start, end - start));
      if (end == rest.size()) break;
      start = end + 1;
    }
    if (rest.empty()) parts.clear();
    CheckOpen(*rig.drives[choice], parts);
    return 0;
  }

  const std::string name = rest.substr(0, std::min(rest.find('\0'), rest.size()));
  Parts parts;
  const DosError resolved = pc::ResolveDosName(name, rig.cwd[choice], parts);
  if (resolved == DosError::kNone) {
    CheckResolved(parts);
    CheckOpen(*rig.drives[choice], parts);
  }
  if ((flags & 8) == 0 || name.size() > 200) return 0;
  // DOS reads at most 128 bytes of a name, its NUL among them.
  Expected want = resolved != DosError::kNone ? Refusal(resolved) : Expect(parts);
  if (name.size() >= 128) want = Refusal(DosError::kPathNotFound);
  const Expected got = OpenThroughDos(*rig.machines[choice], name);
  if (got.error != want.error || got.contents != want.contents) {
    fuzz::Fail("DOS's open of <" + pc::ShowableText(name) + "> gives error " +
               std::to_string(static_cast<int>(got.error)) + ", the drive's " +
               std::to_string(static_cast<int>(want.error)));
  }
  return 0;
}
