// The keys a browser reports (a keydown's `key` and its modifiers) as the BIOS key codes
// the terminal host gives for the same keys, through the terminal host's own key table:
// a typed character follows the character (so any keyboard layout types what its keys
// show), a named key follows the key.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hosts {

struct BrowserModifiers {
  bool shift = false, ctrl = false, alt = false, meta = false;
};

// The key code for a keydown whose `key` is `key` (a DOM key value: "a", "A", "é",
// "Enter", "ArrowUp", "F1", ...); nothing for a key the PC does not get (a lone modifier,
// a dead key, Alt and Meta combinations, which stay the browser's).
std::optional<uint16_t> BiosKeyForBrowserKey(std::string_view key, BrowserModifiers modifiers);

}  // namespace hosts
