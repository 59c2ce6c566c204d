/*
 * Builds the trace text from the runtime's line buffer and returns it, writing nothing itself.
 */
#include "hosts/trace_line.h"

#include "pc/cp437.h"

namespace hosts {

std::string TraceLine(const rt::RuntimeState& rt, uint32_t line_number) {
  std::string number = std::to_string(line_number);
  // The test keeps the unsigned subtraction from wrapping for 10000 and above.
  std::string out = std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + " ";
  for (uint8_t byte : rt.line) {
    if (byte == 0) break;
    pc::AppendUtf8(out, pc::kCp437ToUnicode[byte]);
  }
  return out + "\n";
}

}  // namespace hosts
