// The memory blocks role: memory for what grows with the input, from the
// system rather than the program's own heap.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/dos_types.hpp"

namespace tavrel {

class MemoryBlocks {
 public:
  // A block of `size` bytes, or kNoBlock when the system refuses it or it
  // would take the blocks held past the limits' memory_budget. Its content
  // is undefined until written.
  virtual MemoryBlock AllocateBlock(std::uint32_t size) = 0;
  // Makes the block `size` bytes long, keeping its first bytes; it may move.
  // kNoBlock when refused: the old block then stays as it was.
  virtual MemoryBlock ResizeBlock(MemoryBlock block, std::uint32_t size) = 0;
  virtual void FreeBlock(MemoryBlock block) = 0;
  // Copies bytes into the block from `offset` on; the range must lie in it.
  virtual void CopyToBlock(MemoryBlock block, std::uint32_t offset,
                           std::string_view bytes) = 0;
  // Copies `size` bytes of the block from `offset` on out to `out`.
  virtual void CopyFromBlock(MemoryBlock block, std::uint32_t offset, char* out,
                             std::uint32_t size) = 0;

 protected:
  ~MemoryBlocks() = default;
};

}  // namespace tavrel
