// For the tests: the terminal host on a bare PC, without a script, for the ways out that
// no script can take. `terminal_host_driver WAY` draws a screen, lets the host present it,
// then ends by WAY: "violation" (a memory access outside the PC), "terminate" (an
// exception nobody catches), "segv" (a crash signal), "end" (an orderly Finish).
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "hosts/machine_setup.h"
#include "hosts/terminal/terminal_host.h"

int main(int argc, char** argv) {
  const std::string way = argc > 1 ? argv[1] : "end";
  hosts::HostOptions options;
  std::string error;
  std::unique_ptr<hosts::TerminalHost> host =
      hosts::TerminalHost::Open(hosts::TerminalConfigOf(options), &error);
  if (!host) {
    std::fprintf(stderr, "driver: %s\n", error.c_str());
    return 1;
  }
  pc::MachineConfig config;
  if (!hosts::MakeMachineConfig(options, {}, argv[0], config, error)) return 1;
  pc::Machine m(std::move(config), *host);
  host->Attach(m);
  for (uint8_t& byte : m.ActivePage()) byte = 0x1E;  // ▲ on blue, yellow
  host->Wait(m, host->NowMicros() + 20000);
  if (way == "violation") return m.Read8(0x200000);
  if (way == "terminate") throw std::runtime_error("nobody catches this");
  if (way == "segv") std::raise(SIGSEGV);
  host->Finish(m);
  return 0;
}
