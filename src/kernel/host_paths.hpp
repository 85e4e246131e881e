// The host paths role: what a host kernel tells of a path in its own terms
// (a POSIX or Windows path). Only the host kernels have it; a DOS kernel,
// and the fake DOS machine, have no paths but DOS ones.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/dos_types.hpp"

namespace tavrel {

class HostPaths {
 public:
  // Free bytes available to the caller on the file system that holds a
  // host path.
  virtual DosResult<std::uint64_t> GetFreeSpaceOfPath(
      std::string_view path) = 0;

 protected:
  ~HostPaths() = default;
};

}  // namespace tavrel
