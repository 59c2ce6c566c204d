#include "hosts/screen_host.h"

#include <cstdio>

#include "pc/cp437.h"

namespace hosts {

void ScreenHost::MemoryFault(pc::Machine& m, const char* what, uint32_t address) {
  Finish(m);
  std::fprintf(stderr, "%s: memory fault: %s at %05Xh\n", pc::ShowableText(program_name_).c_str(),
               what, static_cast<unsigned>(address));
}

}  // namespace hosts
