// DOS memory blocks: a chain of 16-byte memory control blocks in conventional memory, each
// 'M' (more follow) or 'Z' (the last), an owner (0: free) and a size in paragraphs, the
// block's memory right behind it. Allocation is first fit; freeing merges neighbours.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace pc {

struct Arena {
  uint16_t first;  // segment of the first control block
  uint16_t top;    // paragraph just past conventional memory
};

// DOS's error codes for memory, and the answer of an operation.
enum McbError : uint16_t {
  kMcbOk = 0,
  kArenaTrashed = 7,  // the chain is broken
  kNotEnoughMemory = 8,
  kInvalidBlock = 9,  // the segment is no block of the chain
};
struct McbAnswer {
  uint16_t error;
  uint16_t value;  // kMcbOk: the block's segment; kNotEnoughMemory: the largest possible
};

// Lays out the chain as one block 'Z' owned by `owner` over the whole arena; returns the
// block's segment.
uint16_t FormatArena(Machine& m, Arena a, uint16_t owner);

// A block of `paragraphs` for `owner`, from the first free block large enough.
McbAnswer AllocateBlock(Machine& m, Arena a, uint16_t paragraphs, uint16_t owner);
McbAnswer FreeBlock(Machine& m, Arena a, uint16_t segment);
// Grows (taking free blocks behind it) or shrinks the block at `segment`.
McbAnswer ResizeBlock(Machine& m, Arena a, uint16_t segment, uint16_t paragraphs);

// Writes the owner's name (up to 8 characters) into a block's control block, as DOS 4
// and later do for a program's blocks.
void NameBlock(Machine& m, uint16_t segment, std::string_view name);

}  // namespace pc
