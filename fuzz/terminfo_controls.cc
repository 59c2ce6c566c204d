/*
 * Collects control characters into a bit set indexed by character code, starting from four fixed
 * ones and adding those found in the loaded capability strings.
 */
#include "fuzz/terminfo_controls.h"

#include <string>

#include "hosts/terminal/terminal_caps.h"

namespace fuzz {

std::bitset<32> TerminfoControls(const char* term) {
  std::bitset<32> controls;
  for (const char c : {'\r', '\n', '\b', '\t'}) controls.set(static_cast<size_t>(c));
  hosts::TerminalCaps caps;
  std::string error;
  // An entry that does not load still yields the four fixed controls.
  if (!hosts::LoadTerminalCaps(term, caps, error)) return controls;
  const std::string strings[] = {
      caps.clear,    caps.cr,       caps.home,  caps.cud1,  caps.cuu1,  caps.cub1,  caps.cuf1,
      caps.el,       caps.ed,       caps.ind,   caps.ri,    caps.sgr0,  caps.bold,  caps.underline,
      caps.blink,    caps.reverse,  caps.civis, caps.cnorm, caps.cvvis, caps.se,    caps.bel,
      caps.smkx,     caps.rmkx,     caps.enacs, caps.smacs, caps.rmacs, caps.cup,   caps.cuf,
      caps.cub,      caps.cud,      caps.cuu,   caps.hpa,   caps.vpa,   caps.ech,   caps.csr,
      caps.indn,     caps.rin,      caps.il,    caps.dl,    caps.setaf, caps.setab, caps.ss,
      caps.mouse_on, caps.mouse_off};
  for (const std::string& value : strings) {
    for (const char c : value) {
      // Without the unsigned cast, bytes from 0x80 up could turn negative, pass the test below
      // 0x20 and index far outside the 32 bits.
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 && b != 0x1B) controls.set(b);
    }
  }
  return controls;
}

}  // namespace fuzz
