// The copy-only line expander: the stored line goes into the expanded-line buffer as it
// stands, '%' included.
#include <algorithm>

#include "runtime/core/modules.h"

namespace rt {
namespace {

// A stored line longer than the buffer's 255 bytes is cut there.
void CopyLine(RuntimeState& rt) {
  constexpr size_t kMaxLength = kLineBufferSize - 1;
  const auto stored = rt.current_line < rt.image.size() ? rt.image.subspan(rt.current_line)
                                                        : std::span<const uint8_t>{};
  const auto end = std::find(stored.begin(), stored.end(), 0);
  const size_t length = std::min<size_t>(static_cast<size_t>(end - stored.begin()), kMaxLength);
  std::copy_n(stored.begin(), length, rt.line.begin());
  rt.line[length] = 0;
  rt.line.back() = 0;
}

}  // namespace

void InstallCopyExpander(ProgramAssembly& p) { p.services.line_expander = CopyLine; }

}  // namespace rt
