// The branch command 'B': jumps to labels, subroutine calls and returns, the default label.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/core/runtime_state.h"

namespace rt {

// The sub-letters of 'B'; others have no operation. After kBranchReturn, kBranchDrop makes
// it a drop ("BDB").
inline constexpr uint8_t kBranchJump = 'A';
inline constexpr uint8_t kBranchCall = 'B';
inline constexpr uint8_t kBranchDefault = 'C';
inline constexpr uint8_t kBranchReturn = 'D';
inline constexpr uint8_t kBranchDrop = 'B';

// 'B': "BA" name jumps, "BB" name calls, "BC" name sets the default label (taken from the
// stored line), "BD" returns, "BDB" drops the pending return. Other sub-letters do nothing.
// Ends the program through the exit path when neither the label nor the default label is
// found (no message), and with kStrayReturnMessage for a return or drop with no call pending.
void BranchCommand(RuntimeState& rt);
// The sub-letters the branch command knows; it does nothing for any other.
inline constexpr std::string_view kBranchSubLetters = "ABCD";
// What a return or drop with no call pending writes, with a bell, as the program ends.
inline constexpr char kStrayReturnMessage[] = "Hit RETURN or DONTRETURN while not in subroutine\a";

// Label names compare with this mask on both sides: bit 5 cleared, 'a' and 'A' are equal.
inline constexpr uint8_t kLabelCaseMask = 0xDF;

// The label search from script start to script end: the position behind the ':' of the
// first label line whose name matches `name` (bit 5 ignored; the label's name must end, at a
// space or its NUL, where `name` ends), or nothing. Never reads past the label line.
std::optional<uint32_t> FindLabel(const RuntimeState& rt, std::span<const uint8_t> name);
// Whether a branch to `name` finds the label line whose text behind the ':' (up to its NUL)
// is `label`: FindLabel's test of one line.
bool LabelMatches(std::span<const uint8_t> label, std::span<const uint8_t> name);

}  // namespace rt
