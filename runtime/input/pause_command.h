// The pause command 'A': wait for a key (or seconds), or discard keys typed ahead.
#pragma once

#include <cstdint>

namespace rt {

// After a wait, this sub-letter leaves the key's character (letters upper-cased) in
// ResultCode; any other leaves its scan code.
inline constexpr uint8_t kPauseCharacter = 'B';
inline constexpr uint8_t kPauseSubLetters[] = {kPauseCharacter};

}  // namespace rt
