// The terminal host's costs: the bytes sent to the terminal for a full-screen change and
// for a one-cell change, and the CPU time a program uses while it waits 10 seconds for a
// key. A benchmark, not a test: it prints the figures.
//
//   terminal_bench [DISKINTRO]     (the program defaults to the one built beside it)
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "hosts/terminal/terminal_screen.h"
#include "hosts/testing/terminal_pty.h"

namespace {

using namespace std::chrono_literals;
using hosts::ScreenSnapshot;
using hosts::testing::PseudoTerminal;

// Cells are pairs of bytes, the character and then its attribute. Characters stay within 33 to
// 126, so no cell is blank, and pages whose seeds differ by 1 differ in the character of every
// cell.
ScreenSnapshot Page(int seed) {
  ScreenSnapshot page;
  for (size_t cell = 0; cell < page.cells.size() / 2; ++cell) {
    page.cells[cell * 2] = static_cast<uint8_t>(33 + (cell + static_cast<size_t>(seed)) % 94);
    // Seed 0 gives one attribute throughout; other seeds give 0x10 to 0x7F, changing from cell to
    // cell and never equal to 0x07.
    page.cells[cell * 2 + 1] = static_cast<uint8_t>(seed == 0 ? 0x07 : 0x10 + cell % 0x70);
  }
  page.cursor.hidden = true;
  return page;
}

// Each figure is the cost of going from the page presented before to this one, so the order of the
// calls matters.
size_t BytesFor(hosts::TerminalScreen& screen, PseudoTerminal& pty, const ScreenSnapshot& page) {
  screen.Present(page);
  return pty.Pump(30ms).size();
}

void ScreenBytes(const char* term) {
  // Must come before Open, so that the screen starts under this terminal type; the 1 replaces the
  // value left by the call before.
  setenv("TERM", term, 1);
  PseudoTerminal pty(25, 80);
  std::FILE* tty = pty.OpenProgramSide();
  std::string error;
  std::unique_ptr<hosts::TerminalScreen> screen = hosts::TerminalScreen::Open(tty, {}, &error);
  if (!screen) {
    std::cout << term << ": " << error << "\n";
    return;
  }
  ScreenSnapshot page = Page(0);
  const size_t first = BytesFor(*screen, pty, page);
  // Copies the even bytes only, so every character changes while every attribute stays 0x07.
  for (size_t i = 0; i < page.cells.size(); i += 2) page.cells[i] = Page(1).cells[i];
  const size_t text_only = BytesFor(*screen, pty, page);
  page = Page(2);
  const size_t full = BytesFor(*screen, pty, page);
  // Cell 12 * 80 + 40 = 1000 of Page(2) holds 33 + 1002 % 94 = 95, an underscore, so '#' is a real
  // change.
  page.cells[pc::CellOffset(12, 40)] = '#';
  const size_t one = BytesFor(*screen, pty, page);
  const size_t none = BytesFor(*screen, pty, page);
  std::cout << "TERM=" << term << "\n"
            << "  first screen (grey on black):          " << first << " bytes\n"
            << "  full-screen change, text only:         " << text_only << " bytes\n"
            << "  full-screen change, text and colours:  " << full << " bytes\n"
            << "  one-cell change:                       " << one << " bytes\n"
            << "  no change:                             " << none << " bytes\n";
  // The screen was opened on tty, so it is destroyed while that stream is still open.
  screen.reset();
  std::fclose(tty);
}

// CPU time of process `pid` so far, in microseconds.
double CpuMicros(pid_t pid) {
  // The first field is the time spent on the CPU in nanoseconds; if the file cannot be read, the
  // result is 0.
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  schedstat >> nanoseconds;
  return nanoseconds / 1000.0;
}

// Pumping throughout the wait keeps the pseudo-terminal drained, so the program cannot block on
// its output.
double CpuWhileWaiting(PseudoTerminal& pty) {
  const double before = CpuMicros(pty.child());
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) pty.Pump(100ms, 200ms);
  return CpuMicros(pty.child()) - before;
}

void WaitingCpu(const std::string& diskintro) {
  PseudoTerminal pty(25, 80);
  pty.Spawn({diskintro}, {"TERM=xterm-256color"});
  pty.PumpUntil([](const hosts::testing::VirtualTerminal& vt) {
    return vt.RowText(16).find("OR press") != std::string::npos;
  });
  // Lets work that follows the awaited text finish before the CPU time is first read.
  std::this_thread::sleep_for(300ms);
  const size_t first_screen = pty.output().size();
  const double with_timeout = CpuWhileWaiting(pty);
  // Looks for the second screen's mark before each key, so no further key is sent once it shows;
  // gives up after 20 keys, about 4 s.
  for (int i = 0; i < 20 && pty.vt().Cell(7, 0).glyph != U'\u255E'; ++i) {
    pty.Type("x");
    pty.Pump(200ms);
  }
  // The output accumulates from the start, hence the subtraction.
  const size_t second_screen = pty.output().size() - first_screen;
  const double no_timeout = CpuWhileWaiting(pty);
  std::cout << "diskintro (TERM=xterm-256color)\n"
            << "  start and first screen:  " << first_screen << " bytes\n"
            << "  change to the second:    " << second_screen << " bytes\n"
            << "diskintro, CPU time while waiting 10 s for a key\n"
            << "  with a time-out (first screen, wakes each tick):  " << with_timeout / 1000.0
            << " ms\n"
            << "  without a time-out (second screen):               " << no_timeout / 1000.0
            << " ms\n";
}

}  // namespace

int main(int argc, char** argv) {
  setlocale(LC_CTYPE, "C.UTF-8");
  ScreenBytes("xterm-256color");
  ScreenBytes("xterm-direct");
  ScreenBytes("xterm");
  const std::string diskintro = argc > 1 ? argv[1] : DISKINTRO_PATH;
  WaitingCpu(diskintro);
  return 0;
}
