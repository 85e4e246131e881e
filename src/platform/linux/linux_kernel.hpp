// The Linux host as a DOS machine.
//
// One drive, C:, rooted at "/", always current; its current directory is
// the process's working directory. DOS paths map to host paths as
// ToHostPath says. Handles are file descriptors. The host's limits apply:
// no name or text is cut short. The system calls on files, locks,
// directories and file systems go through one table
// (linux_system_calls.hpp), which tests replace to reach the fault paths.
#pragma once

#include <signal.h>
#include <sys/time.h>
#include <time.h>

#include <string>
#include <string_view>
#include <vector>

#include "kernel/host_paths.hpp"
#include "kernel/kernel_roles.hpp"
#include "platform/host/host_kernel.hpp"

namespace tavrel {

// The signal mask the caller gave this process, which a child gets back
// (this process blocks SIGPIPE and SIGXFSZ on top of it).
struct CallerSignals {
  sigset_t mask{};
};

class LinuxKernel : public HostKernel, public HostPaths {
 public:
  // Keeps descriptors 0 to 2 for the screen: a file the kernel opens into
  // a closed one moves up, and the closed ones are then opened on
  // /dev/null, as before a child starts (so a log file can never take over
  // standard output). Blocks SIGPIPE and SIGXFSZ, so that a screen whose
  // reader has gone, or a write past the file size limit, fails a write
  // instead of ending the program. Loads the time zone.
  LinuxKernel();

  // Every role, host paths included.
  KernelRoles Roles();

  DosResult<std::size_t> Write(Handle handle, std::string_view bytes) override;
  DosResult<Handle> Open(std::string_view path, OpenMode mode) override;
  DosResult<Handle> CreateNew(std::string_view path, OpenMode mode) override;
  DosError Close(Handle handle) override;
  DosResult<std::size_t> Read(Handle handle, char* buffer,
                              std::size_t size) override;
  DosResult<std::uint64_t> Seek(Handle handle, std::int64_t offset,
                                SeekOrigin origin) override;
  DosError Truncate(Handle handle, std::uint64_t size) override;
  DosError LockRange(Handle handle, std::uint64_t offset,
                     std::uint64_t length) override;
  DosError UnlockRange(Handle handle, std::uint64_t offset,
                       std::uint64_t length) override;
  // A blocking wait (F_SETLKW), which the system ends as soon as the range
  // is free, cut off by a timer (SIGALRM) at the bound. The caller's
  // SIGALRM action, signal mask and interval timer are put back: at once
  // when the wait fails, else after the UnlockRange that lets the range go
  // (or before a child starts), so that the short time the lock is held
  // is spent on the log's write alone. Only on
  // the local file systems AppendsAreAtomic lists: elsewhere (NFS, SMB)
  // the wait is not woken at the release, and kInvalidFunction has the
  // caller poll.
  DosError LockRangeWaiting(Handle handle, std::uint64_t offset,
                            std::uint64_t length,
                            std::uint32_t milliseconds) override;
  bool AppendsAreAtomic(Handle handle) override;
  DosResult<FileKind> GetFileKind(std::string_view path) override;
  DosResult<FileKind> GetHandleKind(Handle handle) override;
  DateTime ReadClock() override;
  std::uint32_t MonotonicMilliseconds() override;
  void Pause(std::uint32_t milliseconds) override;
  std::uint8_t CurrentDriveIndex() override;
  void SelectDrive(std::uint8_t drive) override;
  DosResult<std::string> GetCurrentDirectory(std::uint8_t drive) override;
  DiskFreeSpace GetDiskFreeSpace(std::uint8_t drive) override;
  DosResult<std::uint64_t> GetFreeSpaceOfPath(std::string_view path) override;
  DosError FindFirst(std::string_view spec, std::uint8_t attributes,
                     SearchRecord& record) override;  // linux_search.cpp
  DosError FindNext(SearchRecord& record) override;   // linux_search.cpp
  // The end line is not needed: the image always comes back.
  DosResult<std::int64_t> Exec(
      std::string_view program_name, std::string_view argument_text,
      std::string_view end_line_start) override;  // linux_exec.cpp
  [[noreturn]] void EndProcess(std::uint8_t status) override;
  KernelLimits Limits() const override;

 private:
  // Writes the bytes whole unless the disk fills or the write fails.
  DosResult<std::size_t> WriteAll(Handle handle, std::string_view bytes);

  // What the lock wait changed, to put back once the lock is let go.
  struct LockWaitSaved {
    bool pending = false;       // the wait's timer and action are still set
    bool mask_changed = false;  // SIGALRM was blocked and is let through
    struct sigaction action {};
    sigset_t mask{};
    struct itimerval timer {};
  };

  // Puts back what LockRangeWaiting changed, when it still has to be.
  void EndLockWait();

  CallerSignals caller_signals_;
  std::vector<Handle> shared_pipes_;  // opened with OpenMode::shared_pipe
  LockWaitSaved lock_wait_;
};

// The DOS error code that fits a host errno value.
DosError DosErrorFromErrno(int error_number);

// Opens /dev/null into each of descriptors 0 to 2 that is closed, so that
// no file opened later takes its place and a child never starts without
// it.
void FillClosedStandardDescriptors();

// True for the errno values that mean a device error (the disk cannot be
// read), which count as critical errors during a guarded service.
bool IsDeviceError(int error_number);

// A broken-down local time in the DOS terms, field by field as it stands
// (the year cut to 16 bits, a leap second 60): the clock's reading, a
// file's time.
DateTime DateTimeOf(const struct tm& local);

}  // namespace tavrel
