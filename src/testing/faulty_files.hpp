// A files and locks role that wraps another (the fake machine's, a host
// kernel's) and makes one of its calls fail: the Nth call that the chosen
// kind of fault can hit. A test runs a scenario under every N = 1, 2, 3 ...
// until a run makes fewer such calls than N, and checks after each run
// what the program promises whatever fails (see log_promises.hpp).
//
// To add a kind of fault: a FaultKind with its name (FaultKindName), the
// calls it can hit (FaultyFiles::Hits) and what it does to the call it
// hits (FaultyFiles::Next). A failure of the host's own system calls is a
// SystemFault beside, which the host's SystemFaults makes
// (testing/linux/system_call_faults.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kernel/dos_types.hpp"
#include "kernel/files.hpp"
#include "kernel/kernel_roles.hpp"
#include "kernel/locks.hpp"

namespace tavrel {

// The calls of the two roles.
enum class FileCall : std::uint8_t {
  kOpen,
  kCreateNew,
  kClose,
  kRead,
  kWrite,
  kWriteFromBlock,
  kSeek,
  kTruncate,
  kGetFileKind,
  kGetHandleKind,
  kLockRange,
  kUnlockRange,
  kLockRangeWaiting,
  kAppendsAreAtomic,
};

// The call's name, for a test's message.
std::string_view FileCallName(FileCall call);

enum class FaultKind : std::uint8_t {
  // The call fails with the error a system gives it most (ErrorFor); a
  // close fails after the handle is gone, as on every system.
  kError,
  // A write that has bytes takes the first half of them, the rest refused
  // without an error: the disk is full. A FIFO opened as a shared pipe
  // takes whole lines alone, as its kernel writes them (OpenMode): those
  // within the first half.
  kShortWrite,
  // A device error on a call that reaches a disk (not the screen): the
  // critical-error handler in force hears of it, as DOS calls INT 24h,
  // and the call fails. With no handler in force the system would have
  // asked the user: the wrapper counts that.
  kCriticalError,
  // The kinds beneath: the host's next system call in the call fails, as
  // only a real fault makes it fail (SystemFault), over a kernel whose
  // system calls a test can reach (SystemFaults). An interruption the
  // kernel must take as "again": the run may not show it.
  kInterruption,
  kIoErrorBeneath,
  kDiskFullBeneath,
  // A FIFO's reader that stops reading, a device that takes nothing: the
  // write beneath finds no room and its wait runs out of time.
  kStalledBeneath,
  // The write error a share reports only when the bytes reach it: the
  // flush after a write, or the close, fails (a quota).
  kLateWriteErrorBeneath,
};

std::string_view FaultKindName(FaultKind kind);

// The error that kError gives a call.
DosError ErrorFor(FileCall call);

// A failure of the host's system calls.
enum class SystemFault : std::uint8_t {
  kInterruption,    // a signal came (EINTR): a call a signal can interrupt
  kIoError,         // the device failed (EIO): any call
  kDiskFull,        // no room left (ENOSPC): a write
  kStalled,         // no room for a non-blocking write, for its whole wait
  kLateWriteError,  // a flush or close fails (EDQUOT)
};

// The system calls beneath a host kernel, for the faults that happen there.
class SystemFaults {
 public:
  // The next system call that `fault` fits fails with it, once.
  virtual void FailNextCall(SystemFault fault) = 0;
  // Takes back a failure that no system call met.
  virtual void CancelFailure() = 0;

 protected:
  ~SystemFaults() = default;
};

// Which call a fault hits: the `at`th of the calls its kind can hit,
// counting from 1; 0 hits none.
struct Fault {
  FaultKind kind = FaultKind::kError;
  int at = 0;
};

class FaultyFiles final : public Files, public Locks {
 public:
  // Wraps the files and locks of `inner`; its process gives the
  // critical-error vector in force. `system` is needed for the kinds
  // beneath alone.
  FaultyFiles(const KernelRoles& inner, Fault fault,
              SystemFaults* system = nullptr);
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  // The roles of `inner` with this one's files and locks in their place.
  KernelRoles Roles();

  // Whether the kind can hit anything here (those beneath need the
  // system's calls).
  static bool Applies(FaultKind kind, const SystemFaults* system);

  // The call the fault hit, and its handle (0 when it has none); nullopt
  // while it hit none.
  std::optional<FileCall> hit() const { return hit_; }
  Handle hit_handle() const { return hit_handle_; }
  // Critical errors raised with no handler in force: each time the system
  // would have asked the user.
  int unguarded_critical_errors() const { return unguarded_; }

  DosResult<Handle> Open(std::string_view path, OpenMode mode) override;
  DosResult<Handle> CreateNew(std::string_view path, OpenMode mode) override;
  DosError Close(Handle handle) override;
  DosResult<std::size_t> Read(Handle handle, char* buffer,
                              std::size_t size) override;
  DosResult<std::size_t> Write(Handle handle, std::string_view bytes) override;
  DosResult<std::size_t> WriteFromBlock(Handle handle, MemoryBlock block,
                                        std::uint32_t offset,
                                        std::uint32_t size) override;
  DosResult<std::uint64_t> Seek(Handle handle, std::int64_t offset,
                                SeekOrigin origin) override;
  DosError Truncate(Handle handle, std::uint64_t size) override;
  DosResult<FileKind> GetFileKind(std::string_view path) override;
  DosResult<FileKind> GetHandleKind(Handle handle) override;
  DosError LockRange(Handle handle, std::uint64_t offset,
                     std::uint64_t length) override;
  DosError UnlockRange(Handle handle, std::uint64_t offset,
                       std::uint64_t length) override;
  DosError LockRangeWaiting(Handle handle, std::uint64_t offset,
                            std::uint64_t length,
                            std::uint32_t milliseconds) override;
  bool AppendsAreAtomic(Handle handle) override;

 private:
  // What a call that the fault's kind can hit does.
  enum class Action : std::uint8_t {
    kPass,     // the inner call, as it is
    kFail,     // the call fails with `error` (a close after the inner one)
    kShort,    // the inner write, of half the bytes
    kBeneath,  // the inner call, its system call beneath failing
  };
  struct Decision {
    Action action = Action::kPass;
    DosError error = DosError::kNone;
    SystemFault beneath = SystemFault::kInterruption;
  };

  // Whether the fault's kind can hit this call.
  bool Hits(FileCall call, Handle handle, std::size_t bytes) const;
  // Counts a call, and says what it does: kPass unless the fault hits it.
  Decision Next(FileCall call, Handle handle = 0, std::size_t bytes = 0);
  // The failure of a call hit by a critical error: the handler in force
  // hears of it.
  DosError RaiseCriticalError();
  // Runs `call` on the inner role, with its system call failing when
  // `decision` says so.
  template <typename Call>
  auto Inner(const Decision& decision, Call&& call);
  // How many of `bytes` a short write to `handle` takes.
  std::size_t ShortSize(Handle handle, std::string_view bytes) const;

  KernelRoles inner_;
  Fault fault_;
  SystemFaults* system_;
  std::vector<Handle> shared_pipes_;  // opened with OpenMode::shared_pipe
  int calls_ = 0;  // the calls so far that the fault's kind can hit
  std::optional<FileCall> hit_;
  Handle hit_handle_ = 0;
  int unguarded_ = 0;
};

}  // namespace tavrel
