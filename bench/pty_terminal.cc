/*
 * Pairs a stdio stream on the program end with a non-blocking descriptor on the terminal end, so
 * one thread can write a frame and then count its bytes.
 */
#include "bench/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace bench {

namespace {

constexpr int kQuietMs = 20;

}  // namespace

PtyTerminal::PtyTerminal() {
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // Lets the read in Drain fail instead of blocking once nothing is left.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  tty_ = fdopen(slave, "r+");
  if (tty_ == nullptr) {
    // The destructor does not run when a constructor throws, so both descriptors are closed here.
    close(slave);
    close(master_);
    throw std::runtime_error("no stream for the pseudo-terminal");
  }
}

PtyTerminal::~PtyTerminal() {
  if (tty_ != nullptr) std::fclose(tty_);
  if (master_ >= 0) close(master_);
}

size_t PtyTerminal::Drain() {
  std::array<char, 65536> buffer;
  size_t total = 0;
  for (;;) {
    const ssize_t n = read(master_, buffer.data(), buffer.size());
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
  }
}

size_t PtyTerminal::DrainUntilQuiet() {
  size_t total = Drain();
  pollfd fd{master_, POLLIN, 0};
  // Each arrival starts a new 20 ms wait.
  while (poll(&fd, 1, kQuietMs) > 0) {
    const size_t n = Drain();
    if (n == 0) break;  // the other end hung up
    total += n;
  }
  return total;
}

}  // namespace bench
