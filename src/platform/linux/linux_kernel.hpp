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
  // is free, cut off at the bound by a timer of the kernel's own
  // (timer_create) with a signal of its own (kLockWaitSignal): the caller's
  // timers, SIGALRM included, run on untouched, and a signal of theirs
  // ends the wait as it would end any program. The signal's action (and
  // the mask, when the caller blocked it) are put back: at once when the
  // wait fails, else after the UnlockRange that lets the range go (or
  // before a child starts), so that the short time the lock is held is
  // spent on the log's write alone. Only on the local file systems
  // AppendsAreAtomic lists: elsewhere (NFS, SMB) the wait is not woken at
  // the release, and kInvalidFunction has the caller poll; so does a
  // system that gives no timer.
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
  // Blocks every signal that can be blocked, and puts the mask from before
  // back whole (SIG_SETMASK): one sigprocmask call each way.
  void HoldSignals(bool held) override;
  [[noreturn]] void EndProcess(std::uint8_t status) override;
  KernelLimits Limits() const override;

  // The signal of the lock wait's timer: a real-time signal no other part
  // of the program uses, so no caller's SIGALRM or timer is touched.
  static int LockWaitSignal();

 private:
  // What the kernel knows of a handle it opened for writing, from its
  // open on.
  struct WrittenHandle {
    Handle handle = 0;
    // A FIFO that other processes write to as well (OpenMode::shared_pipe).
    bool shared_pipe = false;
    // Not a regular file (a FIFO, a device): written non-blocking, and a
    // write that takes nothing for kStalledWriteMilliseconds gives up.
    bool nonblocking = false;
    // A regular file where appends are not atomic (a share): each write
    // is flushed to the server before it counts as done, and the pages
    // cached of it are dropped when its lock is taken.
    bool share = false;
  };

  // What the lock wait changed, to put back once the lock is let go.
  struct LockWaitSaved {
    bool pending = false;       // the wait's timer and action are still set
    bool mask_changed = false;  // the signal was blocked and is let through
    struct sigaction action {};
    sigset_t mask{};
  };

  // Writes the bytes whole unless the disk fills or the write fails; on a
  // non-blocking descriptor it waits for room, giving up (kTimedOut) after
  // kStalledWriteMilliseconds without any byte taken.
  DosResult<std::size_t> WriteAll(Handle handle, std::string_view bytes);
  // A shared pipe's bytes in pieces of whole lines that it takes at once.
  DosResult<std::size_t> WritePipePieces(Handle handle, std::string_view bytes);
  // What the kernel knows of `handle`; null for one it did not open for
  // writing (the screen, a directory).
  const WrittenHandle* WrittenHandleOf(Handle handle) const;
  // Notes what a handle just opened for writing is (`nonblocking`: as
  // OpenHostFile left it).
  void NoteWrittenHandle(Handle handle, OpenMode mode, bool nonblocking);

  // Puts back what LockRangeWaiting changed, when it still has to be.
  void EndLockWait();

  CallerSignals caller_signals_;
  std::vector<WrittenHandle> written_handles_;
  LockWaitSaved lock_wait_;
  // The lock wait's timer, made at the first wait.
  bool lock_timer_made_ = false;
  timer_t lock_timer_{};
  // While HoldSignals holds them: the mask from before.
  bool signals_held_ = false;
  sigset_t held_mask_{};
};

// How long a write to a FIFO or a device may take no byte before it gives
// up: the bound of the wait for the log's lock.
inline constexpr int kStalledWriteMilliseconds = 3000;

// A host path as the system can open it: a name too long to be given
// whole (in or near a deep working directory) is given from the working
// directory ("x.log", "../y"), when that is shorter; any other comes back
// as it is.
std::string OpenablePath(std::string host_path);

// True when the descriptor's file system is a local one whose appends are
// atomic: an explicit list of file system magics, so that a network (NFS,
// SMB/CIFS, 9p), a FUSE (ntfs-3g's fuseblk among them) or an unknown file
// system counts as not atomic.
bool OnLocalAppendFileSystem(int fd);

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
