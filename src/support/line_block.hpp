// Lines held in memory from the kernel before they are written out: the
// log's pending block, and the listing whose lines are formed in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/dos_types.hpp"
#include "kernel/files.hpp"
#include "kernel/memory_blocks.hpp"
#include "kernel/process.hpp"

namespace tavrel {

// Bytes appended one after another into one kernel memory block, which
// grows as they come (on DOS it lies outside the program's segment). A
// refused allocation is an answer: the bytes that did not fit are not
// added, and those before them stay. The block is written to handles of
// `files`, and a listing shown from it stops where `process` says the
// user asked to stop.
class LineBlock {
 public:
  LineBlock(MemoryBlocks& memory, Files& files, Process& process)
      : memory_(memory), files_(files), process_(process) {}
  ~LineBlock();
  LineBlock(const LineBlock&) = delete;
  LineBlock& operator=(const LineBlock&) = delete;

  // Appends the bytes whole, or nothing (false) when the memory for them
  // cannot be had.
  bool Append(std::string_view bytes);
  // Forgets the bytes and gives their memory back to the system.
  void Clear();
  // Keeps the first `size` bytes alone.
  void Truncate(std::uint32_t size) { size_ = size < size_ ? size : size_; }

  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Room in front of the bytes for a write's prefix: memory the block
  // holds beside them.
  static constexpr std::uint32_t kHeadRoom = 2;

  // Writes the bytes from `from` up to `end` to a handle, `prefix` (at
  // most two bytes) in front of them in the same write.
  DosResult<std::size_t> WriteTo(Handle handle, std::string_view prefix,
                                 std::uint32_t from, std::uint32_t end);
  // Where a run of whole lines from `from` on ends that holds at most
  // `most` bytes: just after its last line feed. The end of the bytes when
  // they fit, or when the line that reaches past `most` is longer than the
  // look back for it (kLineEndProbe: a listing's lines are far shorter).
  std::uint32_t LinesEnd(std::uint32_t from, std::uint32_t most) const;
  // Writes the bytes from `from` on to a handle in pieces that each end
  // at a line feed (a line longer than a piece goes in several), so a
  // reader of the handle meets whole lines.
  void WriteLinesTo(Handle handle, std::uint32_t from);
  // A copy of `size` bytes from `from` on. A run only writes the bytes
  // out; tests read them back through this (testing/block_lines).
  std::string Text(std::uint32_t from, std::uint32_t size) const;

 private:
  bool Reserve(std::uint32_t needed);
  // How far back from its end a piece is looked at for a line end.
  static constexpr std::uint32_t kLineEndProbe = 512;
  // Just after the last line feed among the bytes from `start` up to
  // `end`, looking at no more than the last kLineEndProbe of them; 0 when
  // there is none there.
  std::uint32_t LastLineEnd(std::uint32_t start, std::uint32_t end) const;

  MemoryBlocks& memory_;
  Files& files_;
  Process& process_;
  MemoryBlock block_ = kNoBlock;
  std::uint32_t capacity_ = 0;  // bytes of the block, head room included
  std::uint32_t size_ = 0;      // bytes held after the head room
};

}  // namespace tavrel
