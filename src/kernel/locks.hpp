// The locks role: byte ranges of a file held against other processes, and
// whether appends need them.
#pragma once

#include <cstdint>

#include "kernel/dos_types.hpp"

namespace tavrel {

class Locks {
 public:
  // Takes the bytes from `offset` on, `length` of them (the range may lie
  // past the end of the file), for this handle alone against other
  // processes that lock ranges of the same file (function 5Ch). Never
  // waits: kLockViolation when another holds any of the range,
  // kInvalidFunction when the system or its file system has no locks (DOS
  // without SHARE). UnlockRange gives back exactly such a range.
  virtual DosError LockRange(Handle handle, std::uint64_t offset,
                             std::uint64_t length) = 0;
  virtual DosError UnlockRange(Handle handle, std::uint64_t offset,
                               std::uint64_t length) = 0;
  // Takes the range as LockRange does, but waits for another holder to let
  // it go, for at most `milliseconds`: kLockViolation when the time ran
  // out. kInvalidFunction from a system that cannot wait on a lock for a
  // bounded time, or whose wait is not woken when the lock is let go (a
  // network file system); its caller then tries LockRange again after
  // pauses.
  virtual DosError LockRangeWaiting(Handle handle, std::uint64_t offset,
                                    std::uint64_t length,
                                    std::uint32_t milliseconds) = 0;
  // True when the file of `handle` lies on a local disk whose appends are
  // atomic: each write through an append handle lands whole at the end of
  // the file, whoever else appends meanwhile, with no lock taken. False on
  // a network drive or share (the server's end of the file may be stale to
  // this machine), and wherever the system cannot tell.
  virtual bool AppendsAreAtomic(Handle handle) = 0;

 protected:
  ~Locks() = default;
};

}  // namespace tavrel
