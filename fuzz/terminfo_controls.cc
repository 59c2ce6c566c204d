#include "fuzz/terminfo_controls.h"

#include <curses.h>

namespace fuzz {

std::bitset<32> TerminfoControls() {
  constexpr const char* kCapabilities[] = {
      "cr",    "cud1",  "cub1",  "cuf1",  "cuu1", "ht",   "ind",   "nel",   "ri",    "home",
      "cup",   "hpa",   "vpa",   "el",    "ed",   "ech",  "sgr0",  "sgr",   "smacs", "rmacs",
      "enacs", "setaf", "setab", "op",    "bold", "rev",  "blink", "smul",  "rmul",  "smso",
      "rmso",  "civis", "cnorm", "cvvis", "smkx", "rmkx", "smcup", "rmcup", "csr",   "sc",
      "rc",    "Ss",    "Se",    "XM",    "bel",  "flash"};
  std::bitset<32> controls;
  for (const char c : {'\r', '\n', '\b', '\t'}) controls.set(static_cast<size_t>(c));
  for (const char* name : kCapabilities) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    for (const char* p = value; *p != '\0'; ++p) {
      const auto b = static_cast<unsigned char>(*p);
      if (b < 0x20 && b != 0x1B) controls.set(b);
    }
  }
  return controls;
}

}  // namespace fuzz
