// A pseudo-terminal of 80 x 25 whose terminal end the benchmark holds: the renderer
// writes to the program end, and the benchmark reads and counts what arrives.
#pragma once

#include <cstddef>
#include <cstdio>

namespace bench {

class PtyTerminal {
 public:
  // Throws std::runtime_error when no pseudo-terminal can be had.
  PtyTerminal();
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // The program end, for the renderer (read and write).
  std::FILE* tty() const { return tty_; }
  // Reads what has arrived without waiting; the bytes read.
  size_t Drain();
  // Reads until nothing has arrived for a while (the pseudo-terminal passes writes on
  // asynchronously); the bytes read.
  size_t DrainUntilQuiet();

 private:
  int master_ = -1;
  std::FILE* tty_ = nullptr;
};

}  // namespace bench
