/*
 * A factory that refuses every call: it sets the error and returns null.
 */
#include "hosts/screen_host.h"

namespace hosts {

std::unique_ptr<ScreenHost> MakeTerminalHost(const HostOptions&, std::string* error) {
  *error = "this build runs only with --headless";
  return nullptr;
}

}  // namespace hosts
