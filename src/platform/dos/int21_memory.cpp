// The DOS kernel's memory blocks: what grows with input (a listing) lives
// outside the program's one segment, in memory from DOS (48h, freed with
// 49h, resized with 4Ah), reached through far copies.
//
// A block is the segment of a header paragraph that holds the block's size
// in bytes; the data begins one paragraph on. A byte offset in the block
// becomes a segment and an offset below 16, so any offset up to the block's
// size is reached without wrapping.
//
// The first block of up to 4 KiB (the log's pending lines of a run, which
// seldom hold more) comes from the top of the program's own segment, past
// the near heap (tavrel.ld), so that a plain run asks DOS for no memory;
// it is given up as soon as a block grows past it, and while the segment
// is cut to less than 64 KiB.
#include "platform/dos/int21_kernel.hpp"
#include "platform/dos/runtime/int21.hpp"

namespace tavrel {
namespace {

using dos::Registers;

constexpr std::uint32_t kParagraph = 16;
// Less than 64 KiB, from an offset below 16.
constexpr std::uint32_t kLongestCopy = 0x8000;

extern "C" char __tavrel_near_block[];

// The near block's data: 4 KiB up to the segment's end.
constexpr std::uint32_t kNearBlockBytes = 0x1000;

struct FarAddress {
  std::uint16_t segment;
  std::uint16_t offset;
};

FarAddress DataAt(MemoryBlock block, std::uint32_t offset) {
  return {static_cast<std::uint16_t>(block + 1 + (offset >> 4)),
          static_cast<std::uint16_t>(offset & 15)};
}

// Paragraphs for the header and `size` bytes; 0 when that is past what
// real mode can address.
std::uint32_t ParagraphsFor(std::uint32_t size) {
  if (size > 0xA0000) return 0;
  return 1 + (size + kParagraph - 1) / kParagraph;
}

std::uint32_t SizeOf(MemoryBlock block) {
  return dos::FarReadLong(static_cast<std::uint16_t>(block), 0);
}

void SetSize(MemoryBlock block, std::uint32_t size) {
  dos::FarCopy(static_cast<std::uint16_t>(block), 0, dos::ProgramSegment(),
               dos::Offset(&size), sizeof(size));
}

// Copies between a near buffer and a block, in pieces DOS-segment sized.
template <typename CopyPiece>
void ForEachPiece(std::uint32_t offset, std::uint32_t size, CopyPiece copy) {
  std::uint32_t done = 0;
  while (done < size) {
    const std::uint32_t piece =
        size - done < kLongestCopy ? size - done : kLongestCopy;
    copy(offset + done, done, static_cast<std::uint16_t>(piece));
    done += piece;
  }
}

}  // namespace

std::size_t Int21Kernel::MemoryBudget() {
  // What DOS could give when the run first asks: no plain run asks.
  if (!memory_budget_known_) {
    memory_budget_ = std::size_t{LargestFreeParagraphs()} * kParagraph;
    memory_budget_known_ = true;
  }
  return memory_budget_;
}

std::uint32_t Int21Kernel::LargestFreeParagraphs() {
  Registers in;
  in.ax = 0x4800;
  in.bx = 0xFFFF;  // never granted: DOS answers with the largest it has
  const Registers out = dos::Int21(in);
  if (!out.carry) {
    // Granted after all (no DOS does): give it back.
    dos::Int21WithExtraSegment(0x4900, 0, out.ax);
    return 0xFFFF;
  }
  return out.bx;
}

MemoryBlock Int21Kernel::NearBlock() {
  return dos::ProgramSegment() +
         dos::Offset(static_cast<const void*>(__tavrel_near_block)) /
             kParagraph;
}

MemoryBlock Int21Kernel::AllocateBlock(std::uint32_t size) {
  if (size <= kNearBlockBytes && near_block_ == NearBlockState::kFree) {
    near_block_ = NearBlockState::kInUse;
    SetSize(NearBlock(), size);
    return NearBlock();
  }
  return FarBlock(kNoBlock, size);
}

MemoryBlock Int21Kernel::ResizeBlock(MemoryBlock block, std::uint32_t size) {
  if (block == kNoBlock) return AllocateBlock(size);
  if (block == NearBlock() && size <= kNearBlockBytes) {
    SetSize(block, size);
    return block;
  }
  return FarBlock(block, size);
}

MemoryBlock Int21Kernel::ResizeFarBlock(MemoryBlock block, std::uint32_t size) {
  const std::uint32_t paragraphs = ParagraphsFor(size);
  if (paragraphs == 0 || paragraphs > 0xFFFF) return kNoBlock;
  if (block == kNoBlock) {
    if ((blocks_held_ + paragraphs) * kParagraph > MemoryBudget()) {
      return kNoBlock;
    }
    Registers in;
    in.ax = 0x4800;
    in.bx = static_cast<std::uint16_t>(paragraphs);
    const Registers out = dos::Int21(in);
    if (out.carry) return kNoBlock;
    blocks_held_ += paragraphs;
    SetSize(out.ax, size);
    return out.ax;
  }
  const std::uint32_t old_size = SizeOf(block);
  if (block == NearBlock()) return MoveBlock(block, old_size, size);
  const std::uint32_t old_paragraphs = ParagraphsFor(old_size);
  if (paragraphs > old_paragraphs &&
      (blocks_held_ + paragraphs - old_paragraphs) * kParagraph >
          MemoryBudget()) {
    return kNoBlock;
  }
  // In place when DOS can (the block is the last one, or it shrinks).
  if (!dos::Int21WithExtraSegment(0x4A00,
                                  static_cast<std::uint16_t>(paragraphs),
                                  static_cast<std::uint16_t>(block))
           .carry) {
    blocks_held_ = blocks_held_ - old_paragraphs + paragraphs;
    SetSize(block, size);
    return block;
  }
  // A refused growth may still have grown the block as far as it could
  // (DOS 2 to 6 do): give that back before looking elsewhere.
  dos::Int21WithExtraSegment(0x4A00, static_cast<std::uint16_t>(old_paragraphs),
                             static_cast<std::uint16_t>(block));
  return MoveBlock(block, old_size, size);
}

MemoryBlock Int21Kernel::MoveBlock(MemoryBlock block, std::uint32_t old_size,
                                   std::uint32_t size) {
  const MemoryBlock moved = ResizeFarBlock(kNoBlock, size);
  if (moved == kNoBlock) return kNoBlock;
  const std::uint32_t kept = old_size < size ? old_size : size;
  ForEachPiece(
      0, kept, [&](std::uint32_t at, std::uint32_t, std::uint16_t piece) {
        const FarAddress from = DataAt(block, at);
        const FarAddress to = DataAt(moved, at);
        dos::FarCopy(to.segment, to.offset, from.segment, from.offset, piece);
      });
  FreeBlock(block);
  return moved;
}

void Int21Kernel::FreeBlock(MemoryBlock block) {
  if (block == kNoBlock) return;
  if (block == NearBlock()) {
    near_block_ = NearBlockState::kFree;
    return;
  }
  blocks_held_ -= ParagraphsFor(SizeOf(block));
  dos::Int21WithExtraSegment(0x4900, 0, static_cast<std::uint16_t>(block));
}

void Int21Kernel::CopyToBlock(MemoryBlock block, std::uint32_t offset,
                              std::string_view bytes) {
  ForEachPiece(offset, static_cast<std::uint32_t>(bytes.size()),
               [&](std::uint32_t at, std::uint32_t done, std::uint16_t piece) {
                 const FarAddress to = DataAt(block, at);
                 dos::FarCopy(to.segment, to.offset, dos::ProgramSegment(),
                              dos::Offset(bytes.data() + done), piece);
               });
}

void Int21Kernel::CopyFromBlock(MemoryBlock block, std::uint32_t offset,
                                char* out, std::uint32_t size) {
  ForEachPiece(offset, size,
               [&](std::uint32_t at, std::uint32_t done, std::uint16_t piece) {
                 const FarAddress from = DataAt(block, at);
                 dos::FarCopy(dos::ProgramSegment(), dos::Offset(out + done),
                              from.segment, from.offset, piece);
               });
}

DosResult<std::size_t> Int21Kernel::WriteFromBlock(Handle handle,
                                                   MemoryBlock block,
                                                   std::uint32_t offset,
                                                   std::uint32_t size) {
  const DosError at_end = SeekToEndForAppend(handle);
  if (at_end != DosError::kNone) return {at_end, 0};
  NoteWritten(handle);
  std::size_t written = 0;
  while (written < size) {
    const std::uint32_t piece =
        size - written < kLongestCopy ? size - written : kLongestCopy;
    const FarAddress from =
        DataAt(block, offset + static_cast<std::uint32_t>(written));
    const Registers out =
        dos::FarWrite(static_cast<std::uint16_t>(handle), from.segment,
                      from.offset, static_cast<std::uint16_t>(piece));
    if (out.carry) {
      if (written > 0) break;
      return {static_cast<DosError>(out.ax), 0};
    }
    written += out.ax;
    if (out.ax < piece) break;  // the disk is full
  }
  return {DosError::kNone, written};
}

}  // namespace tavrel
