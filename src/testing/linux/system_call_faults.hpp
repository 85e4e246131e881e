// Faults of the Linux kernel's system calls, for tests: while a
// SystemCallFaults lives, the kernel's table of system calls
// (platform/linux/linux_system_calls.hpp) goes through it, and a call told
// to fail fails once, as only a real fault would make it: a device error,
// a removed directory, a signal's interruption. One lives at a time.
#pragma once

#include <cstdint>
#include <optional>

#include "testing/faulty_files.hpp"

namespace tavrel {

// The calls of the table.
enum class SystemCall : std::uint8_t {
  kOpen,
  kClose,
  kRead,
  kWrite,
  kLseek,
  kFtruncate,
  kLock,
  kStat,
  kFstat,
  kFstatat,
  kFstatfs,
  kStatvfs,
  kGetcwd,
  kReaddir,
  kPoll,
  kFsync,
  kSyncFileRange,
  kPosixFadvise,
  kSigprocmask,
  kTimerCreate,
};

class SystemCallFaults final : public SystemFaults {
 public:
  // Puts its calls in the table; the destructor puts the system's back.
  SystemCallFaults();
  ~SystemCallFaults();
  SystemCallFaults(const SystemCallFaults&) = delete;
  SystemCallFaults& operator=(const SystemCallFaults&) = delete;

  // The next `call` fails with `error_number` and does nothing; a close
  // closes first, as Linux's close does whatever it reports.
  void FailNext(SystemCall call, int error_number);
  // The next call that `fault` fits fails with its errno: EINTR one that a
  // signal can interrupt (open, close, read, write, ftruncate, a lock,
  // fstatfs, statvfs, poll, fsync, sync_file_range), EIO any, ENOSPC a
  // write; a stall makes a write find no room (EAGAIN) and the poll after
  // it run out of time; a late write error fails an fsync or a close with
  // EDQUOT (a share's quota).
  void FailNextCall(SystemFault fault) override;
  void CancelFailure() override;
  // How many times a call failed as told.
  int failures() const;
  // Every file system answers fstatfs with this magic (NFS's 0x6969 makes
  // each file one on a share); nullopt: the real answer.
  void SetFileSystemMagic(std::optional<long> magic);
  // How many times `call` was made since this was made.
  int calls(SystemCall call) const;
};

}  // namespace tavrel
