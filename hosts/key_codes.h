// Key codes as a US keyboard makes them for the BIOS: scan code high, character low.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hosts {

// The key that types `c`: printable ASCII with its scan code, shifted characters too
// ('a' 1E61h, 'A' 1E41h, '!' 0221h, ' ' 3920h). Any other glyph of code page 437 (é, ☺,
// █) comes as Alt and the numeric keypad make it: scan code 0, the glyph's byte. Nothing
// for an ASCII control character or a character code page 437 lacks.
std::optional<uint16_t> KeyForCharacter(char32_t c);

// The key named `name` ("Enter", "F1", "Ctrl-C", ...; case is ignored); nothing for a name
// that is not a key.
std::optional<uint16_t> NamedKey(std::string_view name);

}  // namespace hosts
