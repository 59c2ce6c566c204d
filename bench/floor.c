/* The floor of a full-screen program's start: puts the terminal in raw mode, writes a
   screen's bytes (read from FILE) in one write, waits for a key, puts the terminal back.
   Built with -DWITH_TINFO it first reads the terminal's entry with libtinfo's set-up, as
   a program that asks terminfo must. bench/run_goals.sh builds and runs both.

     floor FILE */
#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>
#ifdef WITH_TINFO
#include <curses.h>
#include <term.h>
#endif

static char screen[1 << 16];

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: floor FILE\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  const ssize_t n = read(fd, screen, sizeof screen);
  close(fd);
  if (n <= 0) return 1;
#ifdef WITH_TINFO
  int status = 0;
  if (setupterm(NULL, 1, &status) != OK) return 1;
#endif
  struct termios modes, raw;
  if (tcgetattr(0, &modes) != 0) return 1;
  raw = modes;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  if (write(1, screen, (size_t)n) != n) return 1;
  char key;
  if (read(0, &key, 1) < 0) return 1;
  tcsetattr(0, TCSANOW, &modes);
  return 0;
}
