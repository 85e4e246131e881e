#include "testing/linux/system_call_faults.hpp"

#include <errno.h>

#include <optional>

#include "platform/linux/linux_system_calls.hpp"

namespace tavrel {
namespace {

constexpr int kCalls = static_cast<int>(SystemCall::kReaddir) + 1;

// What the calls are told; one SystemCallFaults at a time sets it.
struct Told {
  int error_numbers[kCalls] = {};   // 0: no failure due
  std::optional<SystemFault> next;  // the next call it fits
  int failures = 0;
};
Told told;

constexpr bool Fits(SystemFault fault, SystemCall call) {
  switch (fault) {
    case SystemFault::kInterruption:
      return call == SystemCall::kOpen || call == SystemCall::kClose ||
             call == SystemCall::kRead || call == SystemCall::kWrite ||
             call == SystemCall::kFtruncate || call == SystemCall::kLock ||
             call == SystemCall::kFstatfs || call == SystemCall::kStatvfs;
    case SystemFault::kIoError:
      return true;
    case SystemFault::kDiskFull:
      return call == SystemCall::kWrite;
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
  }
  return EIO;
}

// The errno a call is to fail with now, once; 0 when it is to work.
template <SystemCall call>
int DueFailure() {
  int& error_number = told.error_numbers[static_cast<int>(call)];
  int due = 0;
  if (error_number != 0) {
    due = error_number;
    error_number = 0;
  } else if (told.next && Fits(*told.next, call)) {
    due = ErrorNumberOf(*told.next);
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
  return kSystemCalls.fstatfs(fd, info);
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

void SystemCallFaults::CancelFailure() { told.next.reset(); }

int SystemCallFaults::failures() const { return told.failures; }

}  // namespace tavrel
