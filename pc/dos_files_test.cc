// DOS names, files and directories on drive C:, the critical-error path, and the host
// directory as a drive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "pc/dos_names.h"
#include "pc/testing/calls.h"
#include "pc/testing/manual_host.h"
#include "pc/testing/memory_drive.h"

namespace pc {
namespace {

using testing::Ax;
using testing::Dos;
using testing::MakeTestMachine;
using testing::ManualHost;
using testing::MemoryDrive;
using Parts = std::vector<std::string>;

TEST(DosNames, ResolveAgainstTheCurrentDirectory) {
  struct Case {
    const char* name;
    DosError error;
    Parts parts;
  };
  // A leading slash of either kind drops STUDY, ".." at the root stays there, and "." and empty
  // parts vanish. Letter case is kept, as matching it is the drive's work. ".." alone succeeds
  // with an empty list, the root, whereas "C:" names nothing and is an error.
  const Case cases[] = {
      {"FILE.TXT", DosError::kNone, {"STUDY", "FILE.TXT"}},
      {"c:file.txt", DosError::kNone, {"STUDY", "file.txt"}},
      {"\\A\\B", DosError::kNone, {"A", "B"}},
      {"/a/b", DosError::kNone, {"a", "b"}},
      {"C:\\..\\..\\X", DosError::kNone, {"X"}},
      {"..\\..\\..\\X", DosError::kNone, {"X"}},
      {".\\X\\.", DosError::kNone, {"STUDY", "X"}},
      {"a\\\\b", DosError::kNone, {"STUDY", "a", "b"}},
      {"..", DosError::kNone, {}},
      {"D:\\X", DosError::kPathNotFound, {}},
      {"", DosError::kFileNotFound, {}},
      {"C:", DosError::kFileNotFound, {}},
      {"*.TXT", DosError::kFileNotFound, {}},
  };
  for (const Case& c : cases) {
    Parts out;
    EXPECT_EQ(ResolveDosName(c.name, {"STUDY"}, out), c.error) << c.name;
    // The parts are compared on success only; after an error the test expects nothing of them.
    if (c.error == DosError::kNone) {
      EXPECT_EQ(out, c.parts) << c.name;
    }
  }
}

class DosFiles : public ::testing::Test {
 protected:
  DosFiles() {
    auto d = std::make_unique<MemoryDrive>();
    // Ownership moves on to the machine through the configuration; this plain pointer lets tests
    // alter the drive and is valid as long as `m` lives.
    drive = d.get();
    drive->AddFile("ORVELIN.QZ1", "first study\r\nline two\r\n");
    drive->AddFile("Docs/Read Me.txt", "docs");
    drive->AddDirectory("EMPTY");
    MachineConfig config;
    config.drive = std::move(d);
    m = MakeTestMachine(host, std::move(config));
  }

  // Copies the name into the machine's memory and opens it by function 3Dh, with `access` in AL.
  // On success AX is the handle; with carry set it is the error.
  Regs Open(const std::string& name, uint8_t access = 0) {
    const FarPtr at = testing::PutString(*m, name);
    Regs r = Ax(static_cast<uint16_t>(0x3D00 | access));
    r.ds = FarSegment(at);
    r.dx = FarOffset(at);
    return Dos(*m, r);
  }
  // Each read stores its bytes at offset 200h of the PSP's segment, where Buffer looks, so check
  // Buffer before reading again.
  Regs Read(uint16_t handle, uint16_t count) {
    Regs r = Ax(0x3F00);
    r.bx = handle;
    r.cx = count;
    r.ds = m->PspSegment();
    r.dx = 0x200;
    return Dos(*m, r);
  }
  std::string Buffer(size_t n) const {
    std::string out;
    for (size_t i = 0; i < n; ++i)
      out.push_back(static_cast<char>(
          m->Read8(Machine::Linear(m->PspSegment(), 0x200) + static_cast<uint32_t>(i))));
    return out;
  }
  Regs Close(uint16_t handle) {
    Regs r = Ax(0x3E00);
    r.bx = handle;
    return Dos(*m, r);
  }
  // Points INT 24h at `handler`.
  void OnCriticalError(InterruptHandler handler) {
    const FarPtr at = m->RegisterHandler(0x3000, std::move(handler));
    // INT 24h's vector lies at 90h, offset word first. A later call in the same test points it at
    // the new handler.
    m->Write16(kIntCriticalError * 4, FarOffset(at));
    m->Write16(kIntCriticalError * 4 + 2, FarSegment(at));
  }

  ManualHost host;
  MemoryDrive* drive;
  std::unique_ptr<Machine> m;
};

TEST_F(DosFiles, OpenFindsNamesAsDosDoes) {
  struct Case {
    const char* name;
    uint8_t access;
    uint16_t error;  // 0: opened
  };
  // A missing last name gives 2, but a missing directory on the way gives 3, as does another
  // drive. Opening a directory, the root included, gives 5. Access 7 is not a mode at all, so it
  // is refused with 0Ch before the name is read; access 1 is a real mode that a read-only drive
  // denies.
  const Case cases[] = {
      {"orvelin.qz1", 0, 0},
      {"C:\\ORVELIN.QZ1", 0, 0},
      {"c:/docs/READ ME.TXT", 0, 0},
      {"\\DOCS\\..\\..\\ORVELIN.QZ1", 0, 0},
      {"A:ORVELIN.QZ1", 0, 3},
      {"MISSING.TXT", 0, 2},
      {"NODIR\\X.TXT", 0, 3},
      {"DOCS", 0, 5},
      {"EMPTY", 0, 5},
      {"\\", 0, 5},
      {"ORVELIN.QZ1", 1, 5},  // the drive is read only
      {"ORVELIN.QZ1", 7, 0x0C},
  };
  for (const Case& c : cases) {
    const Regs r = Open(c.name, c.access);
    EXPECT_EQ(r.carry, c.error != 0) << c.name;
    if (c.error != 0) {
      EXPECT_EQ(r.ax, c.error) << c.name;
    }
    if (!r.carry) Close(r.ax);
  }
}

TEST_F(DosFiles, ReadsInPiecesToTheEndAndCloses) {
  const uint16_t h = Open("ORVELIN.QZ1").ax;
  // File handles start at 5; the service refuses lower numbers, as the read from handle 0 below
  // shows.
  EXPECT_EQ(h, 5);
  EXPECT_EQ(Read(h, 5).ax, 5);
  EXPECT_EQ(Buffer(5), "first");
  // The file has 23 bytes, so after the first 5 a request for 1000 returns the remaining 18. The
  // next one returns 0 without an error, which is how DOS tells the end of a file.
  EXPECT_EQ(Read(h, 1000).ax, 18);
  EXPECT_EQ(Buffer(18), " study\r\nline two\r\n");
  EXPECT_EQ(Read(h, 1000).ax, 0);
  EXPECT_FALSE(Close(h).carry);
  // A closed handle, a second close, a handle below the file range and one past the table all give
  // error 6.
  for (const Regs& r : {Read(h, 1), Close(h), Read(0, 1), Close(99)}) {
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 6);
  }
}

TEST_F(DosFiles, FifteenFilesAtOnceOnTwentyHandles) {
  // Handles 5 to 19 make fifteen, and the sixteenth open fails with 4. The lowest free handle is
  // taken first, so closing 9 makes the next open return 9.
  for (uint16_t h = 5; h < 20; ++h) EXPECT_EQ(Open("ORVELIN.QZ1").ax, h);
  const Regs full = Open("ORVELIN.QZ1");
  EXPECT_TRUE(full.carry);
  EXPECT_EQ(full.ax, 4);
  Close(9);
  EXPECT_EQ(Open("ORVELIN.QZ1").ax, 9);
}

TEST_F(DosFiles, AFileThatVanishesReadsEmpty) {
  // The open still succeeds, and the read reports an empty file instead of raising a critical
  // error.
  drive->vanish_on_open = true;
  const uint16_t h = Open("ORVELIN.QZ1").ax;
  const Regs r = Read(h, 100);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0);
}

TEST_F(DosFiles, AReadFaultAsksInt24AndDosFailsByDefault) {
  const uint16_t h = Open("ORVELIN.QZ1").ax;
  // The fault is switched on after the open, so it is the read that meets it.
  drive->fail_reads = true;
  const Regs r = Read(h, 10);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 83);
}

TEST_F(DosFiles, TheCriticalErrorHandlerSeesAReadOfDriveC) {
  Regs seen;
  int calls = 0;
  OnCriticalError([&](Machine&, Regs& e) {
    seen = e;
    ++calls;
    // 3 is neither retry (1) nor abort (2), so the read fails after a single question.
    e.set_al(3);
  });
  const uint16_t h = Open("ORVELIN.QZ1").ax;
  drive->fail_reads = true;
  EXPECT_EQ(Read(h, 10).ax, 83);
  EXPECT_EQ(calls, 1);
  // AH arrives as 1Ch, 00011100b: bit 0 clear for a read, bit 7 clear for a disk, bit 3 set to
  // allow failing.
  EXPECT_EQ(seen.ah() & 0x81, 0);     // a read, on a disk
  EXPECT_EQ(seen.ah() & 0x08, 0x08);  // fail allowed
  EXPECT_EQ(seen.al(), 2);            // drive C
  EXPECT_EQ(seen.di, 0x0B);           // read fault
}

TEST_F(DosFiles, RetryReadsAgainAndAbortEndsTheProgram) {
  const uint16_t h = Open("ORVELIN.QZ1").ax;
  drive->fail_reads = true;
  OnCriticalError([this](Machine&, Regs& e) {
    // The handler repairs the drive before asking for a retry, so the second attempt delivers the
    // bytes and the program sees no error.
    drive->fail_reads = false;
    e.set_al(1);
  });
  EXPECT_EQ(Read(h, 5).ax, 5);
  drive->fail_reads = true;
  OnCriticalError([](Machine&, Regs& e) { e.set_al(2); });
  // Abort does not return to the caller: the service throws, and the exception leaves through the
  // DOS call.
  EXPECT_THROW(Read(h, 5), ProgramEnded);
}

TEST_F(DosFiles, EndlessRetriesEndInFailure) {
  const uint16_t h = Open("ORVELIN.QZ1").ax;
  drive->fail_reads = true;
  int calls = 0;
  OnCriticalError([&calls](Machine&, Regs& e) {
    ++calls;
    e.set_al(1);
  });
  EXPECT_EQ(Read(h, 5).ax, 83);
  // The handler is asked after every failed read, and the limit is tested after its answer: the
  // first attempt and 16 retries make 17 questions.
  EXPECT_EQ(calls, 17);
}

TEST_F(DosFiles, CurrentDirectoryIsUpperCaseWithoutDriveOrBackslash) {
  drive->cwd = {"Study", "notes"};
  Regs r = Ax(0x4700);
  r.ds = m->PspSegment();
  r.si = 0x300;
  // Here DL counts drives from 1, with 0 for the current one: 0 and 3 both mean C:, and 1 is A:,
  // refused with 0Fh.
  for (const uint8_t dl : {uint8_t{0}, uint8_t{3}}) {
    r.set_dl(dl);
    EXPECT_FALSE(Dos(*m, r).carry);
    // The 11 characters and the NUL the service writes make 12 bytes; the string is built up to
    // that NUL, so a missing one would show.
    EXPECT_EQ(std::string(
                  reinterpret_cast<const char*>(m->Bytes(Machine::Linear(r.ds, r.si), 12).data())),
              "STUDY\\NOTES");
  }
  r.set_dl(1);
  const Regs bad = Dos(*m, r);
  EXPECT_TRUE(bad.carry);
  EXPECT_EQ(bad.ax, 15);
}

TEST_F(DosFiles, AHostPathTooLongForDosIsCutAtSixtyFourBytes) {
  drive->cwd = {std::string(100, 'a')};
  // A marker just past the 64-byte buffer. The 100 letters are cut to 63, at offsets 0 to 62, the
  // NUL goes to 63, and the marker at 64 must survive.
  m->Write8(Machine::Linear(m->PspSegment(), 0x300 + 64), 0x55);
  Regs r = Ax(0x4700);
  r.ds = m->PspSegment();
  r.si = 0x300;
  Dos(*m, r);
  EXPECT_EQ(m->Read8(Machine::Linear(r.ds, 0x300 + 62)), 'A');
  EXPECT_EQ(m->Read8(Machine::Linear(r.ds, 0x300 + 63)), 0);
  EXPECT_EQ(m->Read8(Machine::Linear(r.ds, 0x300 + 64)), 0x55);  // untouched
}

TEST_F(DosFiles, OnlyDriveCIsValid) {
  EXPECT_EQ(Dos(*m, 0x1900).al(), 2);
  for (const auto& [name, al] : {std::pair{"C:", 0x00}, std::pair{"c:", 0x00},
                                 std::pair{"A:", 0xFF}, std::pair{"z:", 0xFF}}) {
    const FarPtr at = testing::PutString(*m, name);
    // AL = 06h: bit 1 would leave the FCB's drive alone if the text named none, bit 2 keeps the
    // name field, and bit 3, being clear, has the extension blanked.
    Regs r = Ax(0x2906);
    r.ds = FarSegment(at);
    r.si = FarOffset(at);
    r.es = m->PspSegment();
    r.di = 0x400;
    const Regs out = Dos(*m, r);
    EXPECT_EQ(out.al(), al) << name;
    // SI moves past the letter and colon even when the drive is invalid.
    EXPECT_EQ(out.si, r.si + 2);
    if (al == 0) {
      // The FCB numbers drives from 1, so C: is 3 here though function 19h calls it 2.
      EXPECT_EQ(m->Read8(Machine::Linear(r.es, r.di)), 3);
    }
  }
}

// A scratch directory tree on the host, removed afterwards.
class HostDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pcdriveXXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a string it may change,
    // and `base` is taken from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    base = tmpl;
    root = base / "root";
    std::filesystem::create_directories(root / "sub" / "deeper");
    std::filesystem::create_directories(base / "outside");
    Write(root / "Orvelin.QZ1", "study one");
    // These two names differ only in case, so the tests need a host file system that tells them
    // apart.
    Write(root / "ABC.TXT", "upper");
    Write(root / "abc.txt", "lower");
    Write(root / "sub" / "Inner.txt", "inner");
    Write(base / "outside" / "secret.txt", "secret");
    // Two links lead out of the root, one to a file and one to a directory; the third stays inside
    // and must go on working.
    std::filesystem::create_symlink(base / "outside" / "secret.txt", root / "escape.txt");
    std::filesystem::create_directory_symlink(base / "outside", root / "outdir");
    std::filesystem::create_symlink(root / "sub" / "Inner.txt", root / "link.txt");
  }
  // remove_all deletes links without following them.
  void TearDown() override { std::filesystem::remove_all(base); }

  static void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p) << text;
  }

  // The file's first 64 bytes at most, or "error N" when the open fails, so one comparison covers
  // both outcomes. A failed read gives an empty string.
  std::string Contents(Drive& d, const Parts& parts) {
    DosError error = DosError::kNone;
    std::unique_ptr<OpenFile> f = d.Open(parts, &error);
    if (!f) return "error " + std::to_string(static_cast<int>(error));
    std::string out(64, '\0');
    const std::optional<uint32_t> n = f->Read(reinterpret_cast<uint8_t*>(out.data()), 64);
    out.resize(n.value_or(0));
    return out;
  }

  std::filesystem::path base, root;
};

TEST_F(HostDrive, MatchesNamesWithoutCaseExactSpellingFirst) {
  auto d = MakeHostDrive(root, root);
  EXPECT_EQ(Contents(*d, {"ORVELIN.QZ1"}), "study one");
  EXPECT_EQ(Contents(*d, {"SUB", "inner.TXT"}), "inner");
  EXPECT_EQ(Contents(*d, {"abc.txt"}), "lower");
  EXPECT_EQ(Contents(*d, {"ABC.TXT"}), "upper");
  // With no exact match the first in byte order wins: 'A' (41h) sorts before 'a' (61h).
  EXPECT_EQ(Contents(*d, {"Abc.Txt"}), "upper");   // the first in order of the two
  EXPECT_EQ(Contents(*d, {"link.txt"}), "inner");  // a link that stays inside
}

TEST_F(HostDrive, RefusesDirectoriesMissingNamesAndTheWayOut) {
  auto d = MakeHostDrive(root, root);
  EXPECT_EQ(Contents(*d, {"sub"}), "error 5");
  // No parts at all means the root, which is a directory like any other.
  EXPECT_EQ(Contents(*d, {}), "error 5");
  EXPECT_EQ(Contents(*d, {"none.txt"}), "error 2");
  EXPECT_EQ(Contents(*d, {"none", "x.txt"}), "error 3");
  // A file in the place of a directory counts as a missing path.
  EXPECT_EQ(Contents(*d, {"Orvelin.QZ1", "x.txt"}), "error 3");
  // A link that leads out is denied (5) as the last name, but as a directory on the way it makes
  // the path not found (3).
  EXPECT_EQ(Contents(*d, {"escape.txt"}), "error 5");
  EXPECT_EQ(Contents(*d, {"outdir", "secret.txt"}), "error 3");
  EXPECT_TRUE(d->IsDirectory({"SUB", "Deeper"}));
  EXPECT_FALSE(d->IsDirectory({"outdir"}));
  EXPECT_FALSE(d->IsDirectory({"Orvelin.QZ1"}));
}

// A link inside the drive switched between an inside and an outside target while the
// drive opens it, as fast as a thread can switch it: the outside file is never read, for
// a link to a file and for a link to a folder alike.
TEST_F(HostDrive, ALinkSwappedWhileOpeningNeverReachesOutside) {
  Write(root / "sub" / "data.txt", "inside");
  Write(base / "outside" / "data.txt", "secret");
  auto d = MakeHostDrive(root, root);
  std::atomic<bool> stop{false};
  const auto swap = [&](const std::filesystem::path& link, const std::filesystem::path& in,
                        const std::filesystem::path& out) {
    // The new link is made under a second name and renamed over the old one, so once it first
    // appears the name never goes missing, and the drive meets either target at any moment.
    const std::filesystem::path next = link.string() + ".next";
    for (bool outward = false; !stop; outward = !outward) {
      std::error_code ec;
      std::filesystem::remove(next, ec);
      std::filesystem::create_symlink(outward ? out : in, next, ec);
      std::filesystem::rename(next, link, ec);  // replaces the link in one step
    }
  };
  std::thread file_swapper(swap, root / "swap.txt", root / "sub" / "data.txt",
                           base / "outside" / "data.txt");
  std::thread folder_swapper(swap, root / "swapdir", root / "sub", base / "outside");
  int inside = 0, outside = 0;
  // Stops after 20000 rounds or two seconds, whichever comes first.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < until; ++i) {
    for (const Parts& parts : {Parts{"swap.txt"}, Parts{"swapdir", "data.txt"}}) {
      // An "error" text counts for neither side: refusing the outward target is right, and the
      // links may not exist yet in the first rounds.
      const std::string text = Contents(*d, parts);
      if (text == "secret") ++outside;
      if (text == "inside") ++inside;
    }
  }
  // Both threads use `stop` by reference, so they must be joined before it goes out of scope and
  // before the tree is removed.
  stop = true;
  file_swapper.join();
  folder_swapper.join();
  EXPECT_EQ(outside, 0);
  // Without this, a drive that refused every open would pass.
  EXPECT_GT(inside, 0);
}

TEST_F(HostDrive, CurrentDirectoryIsTheHostsWhenInsideTheRoot) {
  EXPECT_EQ(MakeHostDrive(root, root / "sub" / "deeper")->CurrentDirectory(),
            (Parts{"sub", "deeper"}));
  EXPECT_EQ(MakeHostDrive(root, root)->CurrentDirectory(), Parts{});
  // A host directory outside the root cannot be expressed on the drive, so the current directory
  // becomes its root.
  EXPECT_EQ(MakeHostDrive(root, base / "outside")->CurrentDirectory(), Parts{});
}

TEST_F(HostDrive, DosOpensRelativeToTheCurrentDirectory) {
  ManualHost host;
  MachineConfig config;
  // The drive starts in sub, so the bare name must resolve to sub/Inner.txt, whatever its case.
  config.drive = MakeHostDrive(root, root / "sub");
  auto m = MakeTestMachine(host, std::move(config));
  const FarPtr name = testing::PutString(*m, "inner.txt");
  Regs r = Ax(0x3D00);
  r.ds = FarSegment(name);
  r.dx = FarOffset(name);
  const Regs opened = Dos(*m, r);
  ASSERT_FALSE(opened.carry);
  r = Ax(0x3F00);
  r.bx = opened.ax;
  r.cx = 100;
  r.ds = m->PspSegment();
  r.dx = 0x200;
  // The length of "inner", though 100 bytes were asked for.
  EXPECT_EQ(Dos(*m, r).ax, 5);
}

}  // namespace
}  // namespace pc
