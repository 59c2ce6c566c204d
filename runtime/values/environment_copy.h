// The program's environment as the line expander reads it: the private copy made once at
// start-up (EnvSegment, EnvSize), lookups of names in that copy, and the program's full
// path, which DOS stores behind the original environment block.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/core/runtime_state.h"

namespace rt {

// The start-up hook: copies the first EnvSize bytes of the program's environment block into
// a new DOS block and points EnvSegment at it. When DOS refuses EnvSize, the copy shrinks to
// (largest free block - 1) paragraphs; when not even one paragraph is left, there is no copy
// (EnvSegment 0, EnvSize 0). The copy always ends with an empty entry and nothing is ever
// written outside its block.
void CopyEnvironment(RuntimeState& rt);

// The value of the first entry of the copy whose name is `name` upper-cased (the entry's own
// characters compared as stored) followed by '='; empty when there is none or no copy.
// The value runs to its NUL or to the end of the copy.
std::span<const uint8_t> EnvironmentValue(const RuntimeState& rt, std::span<const uint8_t> name);

// The program's full path ("C:\STUDY\MENU.EXE") behind the strings of the original
// environment block named at PSP:2Ch; empty when the block carries none (no word 1 behind
// the strings, or no end of the strings within the 32 KiB that DOS allows a block).
std::span<const uint8_t> ProgramPath(const RuntimeState& rt);

}  // namespace rt
