// The kernel as the program takes it: one reference to each of its roles,
// and the system's limits.
//
// Everything outside src/platform/ reaches the system only through these
// roles, each a small interface for one concept. Each backend (Linux,
// Windows, a real DOS, the fake DOS machine of the tests) implements all of
// them in one class (AllRoles) and hands them out as this bundle; each part
// of the program keeps only the roles it calls. A test may hand in a bundle
// in which one role is its own (a wrapper over the backend's, say).
#pragma once

#include "kernel/clock.hpp"
#include "kernel/directory_search.hpp"
#include "kernel/dos_types.hpp"
#include "kernel/drives.hpp"
#include "kernel/files.hpp"
#include "kernel/host_paths.hpp"
#include "kernel/locks.hpp"
#include "kernel/memory_blocks.hpp"
#include "kernel/process.hpp"

namespace tavrel {

struct KernelRoles {
  Files& files;
  Locks& locks;
  Clock& clock;
  MemoryBlocks& memory;
  Drives& drives;
  DirectorySearch& search;
  Process& process;
  // Only a host kernel has host paths; null on DOS.
  HostPaths* host_paths = nullptr;
  KernelLimits limits;
};

// The base of a backend's class, which implements every role. The files
// role comes first: its calls are the most, and in the 16-bit program the
// calls of every other role cost an entry point that adjusts the object.
class AllRoles : public Files,
                 public Locks,
                 public Clock,
                 public MemoryBlocks,
                 public Drives,
                 public DirectorySearch,
                 public Process {
 public:
  // The bundle of them with `limits`, and no host paths.
  KernelRoles RolesWith(const KernelLimits& limits) {
    return KernelRoles{.files = *this,
                       .locks = *this,
                       .clock = *this,
                       .memory = *this,
                       .drives = *this,
                       .search = *this,
                       .process = *this,
                       .limits = limits};
  }

 protected:
  ~AllRoles() = default;
};

}  // namespace tavrel
