// What the host kernels (Linux, Windows, the fake DOS machine of the tests)
// share: one class for every role of the kernel, memory blocks straight
// from the C library's heap, the stored critical-error vector, and the
// bundle of roles the program takes.
//
// Blocks are plain heap memory on a host, so the copy calls are plain
// copies. The blocks held at once never pass the kernel's memory budget
// (Limits().memory_budget), and a refused allocation is an answer, never
// the end of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernel/dos_types.hpp"
#include "kernel/kernel_roles.hpp"

namespace tavrel {

// The limits of a host: none of DOS's buffer sizes, every word of the
// command tail, memory as the system gives it. DOS's rules for names
// (letter case does not count, no ":" but the drive's) until a host says
// otherwise.
KernelLimits HostLimits();

class HostKernel : public AllRoles {
 public:
  virtual ~HostKernel() = default;

  // Every role of this kernel, with its limits (no host paths: a host
  // kernel that has them adds itself).
  KernelRoles Roles();
  // The system's limits.
  virtual KernelLimits Limits() const = 0;

  MemoryBlock AllocateBlock(std::uint32_t size) override;
  MemoryBlock ResizeBlock(MemoryBlock block, std::uint32_t size) override;
  void FreeBlock(MemoryBlock block) override;
  void CopyToBlock(MemoryBlock block, std::uint32_t offset,
                   std::string_view bytes) override;
  void CopyFromBlock(MemoryBlock block, std::uint32_t offset, char* out,
                     std::uint32_t size) override;
  DosResult<std::size_t> WriteFromBlock(Handle handle, MemoryBlock block,
                                        std::uint32_t offset,
                                        std::uint32_t size) override;

  // The system ends the process on Ctrl-C itself.
  bool BreakRequested() override { return false; }
  CriticalErrorVector GetCriticalErrorVector() override { return vector_; }
  void SetCriticalErrorVector(CriticalErrorVector vector) override {
    vector_ = vector;
  }

  // The bytes of blocks held now. Nothing in a run asks; tests do, to
  // show that memory given back is given back and the budget holds.
  std::size_t block_bytes_held() const { return held_; }

 protected:
  const CriticalErrorVector& installed_vector() const { return vector_; }
  // Calls the installed critical-error handler for a device error met
  // during a service. With none installed nothing asks the user on a
  // host: the call just fails.
  void RaiseCriticalError() {
    if (vector_.handler != nullptr) vector_.handler(vector_.context);
  }

 private:
  // What the budget still allows.
  std::size_t Room() const;

  std::size_t held_ = 0;
  CriticalErrorVector vector_;
};

}  // namespace tavrel
