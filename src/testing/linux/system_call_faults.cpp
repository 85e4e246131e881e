#include "testing/linux/system_call_faults.hpp"

#include <errno.h>

#include <optional>

#include "platform/linux/linux_system_calls.hpp"

namespace tavrel {
namespace {

constexpr int kCalls = static_cast<int>(SystemCall::kTimerCreate) + 1;

// What the calls are told; one SystemCallFaults at a time sets it.
struct Told {
  int error_numbers[kCalls] = {};   // 0: no failure due
  std::optional<SystemFault> next;  // the next call it fits
  int failures = 0;
  int calls[kCalls] = {};
  std::optional<long> magic;    // what fstatfs answers
  bool poll_times_out = false;  // a stalled write's wait runs out
};
Told told;

constexpr bool Fits(SystemFault fault, SystemCall call) {
  switch (fault) {
    case SystemFault::kInterruption:
      return call == SystemCall::kOpen || call == SystemCall::kClose ||
             call == SystemCall::kRead || call == SystemCall::kWrite ||
             call == SystemCall::kFtruncate || call == SystemCall::kLock ||
             call == SystemCall::kFstatfs || call == SystemCall::kStatvfs ||
             call == SystemCall::kPoll || call == SystemCall::kFsync ||
             call == SystemCall::kSyncFileRange;
    case SystemFault::kIoError:
      return true;
    case SystemFault::kDiskFull:
    case SystemFault::kStalled:
      return call == SystemCall::kWrite;
    case SystemFault::kLateWriteError:
      return call == SystemCall::kFsync || call == SystemCall::kClose;
  }
  return false;
}

constexpr int ErrorNumberOf(SystemFault fault) {
  switch (fault) {
    case SystemFault::kInterruption:
      return EINTR;
    case SystemFault::kIoError:
      return EIO;
    case SystemFault::kDiskFull:
      return ENOSPC;
    case SystemFault::kStalled:
      return EAGAIN;
    case SystemFault::kLateWriteError:
      return EDQUOT;
  }
  return EIO;
}

// The errno a call is to fail with now, once; 0 when it is to work.
template <SystemCall call>
int DueFailure() {
  ++told.calls[static_cast<int>(call)];
  int& error_number = told.error_numbers[static_cast<int>(call)];
  int due = 0;
  if (error_number != 0) {
    due = error_number;
    error_number = 0;
  } else if (told.next && Fits(*told.next, call)) {
    due = ErrorNumberOf(*told.next);
    // A stall lasts through the wait that follows it.
    told.poll_times_out = *told.next == SystemFault::kStalled;
    told.next.reset();
  }
  if (due != 0) ++told.failures;
  return due;
}

// Fails as told: sets errno and gives `failed`.
template <typename T>
T Fail(int error_number, T failed) {
  errno = error_number;
  return failed;
}

int Open(const char* path, int flags, mode_t mode) {
  if (const int e = DueFailure<SystemCall::kOpen>()) return Fail(e, -1);
  return kSystemCalls.open(path, flags, mode);
}

int Close(int fd) {
  const int e = DueFailure<SystemCall::kClose>();
  const int result = kSystemCalls.close(fd);
  return e != 0 ? Fail(e, -1) : result;
}

ssize_t Read(int fd, void* buffer, size_t size) {
  if (const int e = DueFailure<SystemCall::kRead>()) {
    return Fail<ssize_t>(e, -1);
  }
  return kSystemCalls.read(fd, buffer, size);
}

ssize_t Write(int fd, const void* bytes, size_t size) {
  if (const int e = DueFailure<SystemCall::kWrite>()) {
    return Fail<ssize_t>(e, -1);
  }
  return kSystemCalls.write(fd, bytes, size);
}

off_t Lseek(int fd, off_t offset, int whence) {
  if (const int e = DueFailure<SystemCall::kLseek>()) {
    return Fail<off_t>(e, -1);
  }
  return kSystemCalls.lseek(fd, offset, whence);
}

int Ftruncate(int fd, off_t size) {
  if (const int e = DueFailure<SystemCall::kFtruncate>()) return Fail(e, -1);
  return kSystemCalls.ftruncate(fd, size);
}

int Lock(int fd, int command, struct flock* region) {
  if (const int e = DueFailure<SystemCall::kLock>()) return Fail(e, -1);
  return kSystemCalls.lock(fd, command, region);
}

int Stat(const char* path, struct stat* status) {
  if (const int e = DueFailure<SystemCall::kStat>()) return Fail(e, -1);
  return kSystemCalls.stat(path, status);
}

int Fstat(int fd, struct stat* status) {
  if (const int e = DueFailure<SystemCall::kFstat>()) return Fail(e, -1);
  return kSystemCalls.fstat(fd, status);
}

int Fstatat(int directory_fd, const char* name, struct stat* status,
            int flags) {
  if (const int e = DueFailure<SystemCall::kFstatat>()) return Fail(e, -1);
  return kSystemCalls.fstatat(directory_fd, name, status, flags);
}

int Fstatfs(int fd, struct statfs* info) {
  if (const int e = DueFailure<SystemCall::kFstatfs>()) return Fail(e, -1);
  const int result = kSystemCalls.fstatfs(fd, info);
  if (result == 0 && told.magic) info->f_type = *told.magic;
  return result;
}

int Statvfs(const char* path, struct statvfs* info) {
  if (const int e = DueFailure<SystemCall::kStatvfs>()) return Fail(e, -1);
  return kSystemCalls.statvfs(path, info);
}

char* Getcwd(char* buffer, size_t size) {
  if (const int e = DueFailure<SystemCall::kGetcwd>()) {
    return Fail<char*>(e, nullptr);
  }
  return kSystemCalls.getcwd(buffer, size);
}

struct dirent* Readdir(DIR* directory) {
  if (const int e = DueFailure<SystemCall::kReaddir>()) {
    return Fail<struct dirent*>(e, nullptr);
  }
  return kSystemCalls.readdir(directory);
}

int Poll(struct pollfd* descriptors, nfds_t count, int milliseconds) {
  if (const int e = DueFailure<SystemCall::kPoll>()) return Fail(e, -1);
  if (told.poll_times_out) {
    told.poll_times_out = false;
    return 0;
  }
  return kSystemCalls.poll(descriptors, count, milliseconds);
}

int Fsync(int fd) {
  if (const int e = DueFailure<SystemCall::kFsync>()) return Fail(e, -1);
  return kSystemCalls.fsync(fd);
}

int SyncFileRange(int fd, off64_t offset, off64_t size, unsigned int flags) {
  if (const int e = DueFailure<SystemCall::kSyncFileRange>()) {
    return Fail(e, -1);
  }
  return kSystemCalls.sync_file_range(fd, offset, size, flags);
}

int PosixFadvise(int fd, off_t offset, off_t size, int advice) {
  // Its error number is its value.
  if (const int e = DueFailure<SystemCall::kPosixFadvise>()) return e;
  return kSystemCalls.posix_fadvise(fd, offset, size, advice);
}

int Sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  if (const int e = DueFailure<SystemCall::kSigprocmask>()) return Fail(e, -1);
  return kSystemCalls.sigprocmask(how, set, old);
}

int TimerCreate(clockid_t clock, struct sigevent* event, timer_t* timer) {
  if (const int e = DueFailure<SystemCall::kTimerCreate>()) {
    return Fail(e, -1);
  }
  return kSystemCalls.timer_create(clock, event, timer);
}

constexpr SystemCalls kFaultyCalls = {
    .open = &Open,
    .close = &Close,
    .read = &Read,
    .write = &Write,
    .lseek = &Lseek,
    .ftruncate = &Ftruncate,
    .lock = &Lock,
    .stat = &Stat,
    .fstat = &Fstat,
    .fstatat = &Fstatat,
    .fstatfs = &Fstatfs,
    .statvfs = &Statvfs,
    .getcwd = &Getcwd,
    .readdir = &Readdir,
    .poll = &Poll,
    .fsync = &Fsync,
    .sync_file_range = &SyncFileRange,
    .posix_fadvise = &PosixFadvise,
    .sigprocmask = &Sigprocmask,
    .timer_create = &TimerCreate,
};

}  // namespace

SystemCallFaults::SystemCallFaults() {
  told = Told{};
  system_calls = kFaultyCalls;
}

SystemCallFaults::~SystemCallFaults() {
  system_calls = kSystemCalls;
  told = Told{};
}

void SystemCallFaults::FailNext(SystemCall call, int error_number) {
  told.error_numbers[static_cast<int>(call)] = error_number;
}

void SystemCallFaults::FailNextCall(SystemFault fault) { told.next = fault; }

void SystemCallFaults::CancelFailure() {
  told.next.reset();
  told.poll_times_out = false;
}

int SystemCallFaults::failures() const { return told.failures; }

void SystemCallFaults::SetFileSystemMagic(std::optional<long> magic) {
  told.magic = magic;
}

int SystemCallFaults::calls(SystemCall call) const {
  return told.calls[static_cast<int>(call)];
}

}  // namespace tavrel
