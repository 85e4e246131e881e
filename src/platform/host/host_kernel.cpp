#include "platform/host/host_kernel.hpp"

#include <cstdlib>
#include <cstring>

namespace tavrel {
namespace {

// Each block starts with its size, so freeing and resizing can keep the
// count of bytes held; the data follows at an offset that keeps any
// alignment.
struct alignas(std::max_align_t) BlockHeader {
  std::uint32_t size;
};

BlockHeader* HeaderOf(MemoryBlock block) {
  return reinterpret_cast<BlockHeader*>(block) - 1;
}

char* DataOf(MemoryBlock block) { return reinterpret_cast<char*>(block); }

MemoryBlock BlockOf(BlockHeader* header) {
  return reinterpret_cast<MemoryBlock>(header + 1);
}

}  // namespace

KernelLimits HostLimits() {
  constexpr std::size_t kNone = KernelLimits::kNoLimit;
  return KernelLimits{.path_text = kNone,
                      .log_name = kNone,
                      .program_name = kNone,
                      .argument_text = kNone,
                      .word_list = kNone,
                      .memory_budget = kNone};
}

KernelRoles HostKernel::Roles() { return RolesWith(Limits()); }

std::size_t HostKernel::Room() const {
  const std::size_t budget = Limits().memory_budget;
  return budget > held_ ? budget - held_ : 0;
}

// malloc rather than operator new: a refusal must come back as an answer,
// and the program's new-handler ends the run on a refused operator new
// (the nothrow form included).
MemoryBlock HostKernel::AllocateBlock(std::uint32_t size) {
  if (size > Room()) return kNoBlock;
  auto* header =
      static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return kNoBlock;
  header->size = size;
  held_ += size;
  return BlockOf(header);
}

MemoryBlock HostKernel::ResizeBlock(MemoryBlock block, std::uint32_t size) {
  if (block == kNoBlock) return AllocateBlock(size);
  BlockHeader* header = HeaderOf(block);
  const std::uint32_t old_size = header->size;
  if (size > old_size && size - old_size > Room()) {
    return kNoBlock;
  }
  auto* moved = static_cast<BlockHeader*>(
      std::realloc(header, sizeof(BlockHeader) + size));
  if (moved == nullptr) return kNoBlock;
  moved->size = size;
  held_ = held_ - old_size + size;
  return BlockOf(moved);
}

void HostKernel::FreeBlock(MemoryBlock block) {
  if (block == kNoBlock) return;
  BlockHeader* header = HeaderOf(block);
  held_ -= header->size;
  std::free(header);
}

void HostKernel::CopyToBlock(MemoryBlock block, std::uint32_t offset,
                             std::string_view bytes) {
  if (!bytes.empty())
    std::memcpy(DataOf(block) + offset, bytes.data(), bytes.size());
}

void HostKernel::CopyFromBlock(MemoryBlock block, std::uint32_t offset,
                               char* out, std::uint32_t size) {
  if (size != 0) std::memcpy(out, DataOf(block) + offset, size);
}

DosResult<std::size_t> HostKernel::WriteFromBlock(Handle handle,
                                                  MemoryBlock block,
                                                  std::uint32_t offset,
                                                  std::uint32_t size) {
  return Write(handle, std::string_view(DataOf(block) + offset, size));
}

}  // namespace tavrel
