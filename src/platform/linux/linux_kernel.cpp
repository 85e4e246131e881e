#include "platform/linux/linux_kernel.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/linux/linux_path.hpp"
#include "platform/linux/linux_system_calls.hpp"

namespace tavrel {
namespace {

constexpr std::uint8_t kDriveC = 2;

// A DOS path as the host names it, or nothing for a drive other than C.
std::optional<std::string> HostPathOf(std::string_view path) {
  if (path.empty()) return std::nullopt;
  return ToHostPath(path);
}

int OpenFlags(OpenMode mode) {
  const int access = !mode.write       ? O_RDONLY
                     : mode.write_only ? O_WRONLY
                                       : O_RDWR;
  int flags = access | O_CLOEXEC | O_NOCTTY;
  if (mode.append) flags |= O_APPEND;
  // A write-only open is how devices and pipes are opened: non-blocking
  // while opening, so that a FIFO with no reader fails at once (ENXIO)
  // instead of waiting for one. Writes block again once it is open.
  if (mode.write && mode.write_only) flags |= O_NONBLOCK;
  return flags;
}

DosResult<Handle> OpenHostFile(std::string_view path, int flags) {
  const std::optional<std::string> host = HostPathOf(path);
  if (!host) return {DosError::kPathNotFound, 0};
  int fd;
  do {
    fd = system_calls.open(host->c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {DosErrorFromErrno(errno), 0};
  if ((flags & O_NONBLOCK) != 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (fd <= 2) {
    // The caller closed a standard descriptor: a file opened into it would
    // receive what is meant for the screen. The file moves up, and the
    // standard ones get /dev/null (where there is none, as in some
    // containers, they stay free). A file that lands above 2 shows that
    // all three are open: a run with its standard handles in place never
    // looks.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error_number = errno;
    ::close(fd);
    if (moved < 0) return {DosErrorFromErrno(error_number), 0};
    fd = moved;
    FillClosedStandardDescriptors();
  }
  return {DosError::kNone, fd};
}

struct flock RangeOf(short type, std::uint64_t offset, std::uint64_t length) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = static_cast<off_t>(offset);
  region.l_len = static_cast<off_t>(length);
  return region;
}

// The DOS answer for a lock call that failed with `error_number`.
DosError LockError(int error_number) {
  switch (error_number) {
    case EAGAIN:
    case EACCES:
      return DosError::kLockViolation;
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL:
      // A file system without record locks (some network and FUSE ones).
      return DosError::kInvalidFunction;
    default:
      return DosErrorFromErrno(error_number);
  }
}

// One try at a record lock on a range (F_SETLK never waits).
DosError SetRangeLock(Handle handle, short type, std::uint64_t offset,
                      std::uint64_t length) {
  struct flock region = RangeOf(type, offset, length);
  int result;
  do {
    result = system_calls.lock(handle, F_SETLK, &region);
  } while (result < 0 && errno == EINTR);
  return result == 0 ? DosError::kNone : LockError(errno);
}

// The timer's signal only has to end the blocking wait.
void WakeFromLockWait(int) {}

struct timeval TimevalOf(std::uint32_t milliseconds) {
  struct timeval value {};
  value.tv_sec = static_cast<time_t>(milliseconds / 1000);
  value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
  return value;
}

// True when the descriptor's file system is a local one whose appends are
// atomic: an explicit list of file system magics, so that a network (NFS,
// SMB/CIFS, 9p), a FUSE or an unknown file system counts as not atomic.
bool OnLocalAppendFileSystem(int fd) {
  struct statfs info {};
  int result;
  do {
    result = system_calls.fstatfs(fd, &info);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return false;
  static constexpr unsigned long kLocalMagics[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // XFS
      0x9123683E,  // Btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0x794C7630,  // overlayfs
      0x2FC12FC1,  // ZFS
      0xF2F52010,  // F2FS
      0x3153464A,  // JFS
      0x52654973,  // ReiserFS
      0xCA451A4E,  // bcachefs
      0x3434,      // NILFS
  };
  const unsigned long magic =
      static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
  for (const unsigned long local : kLocalMagics) {
    if (magic == local) return true;
  }
  return false;
}

}  // namespace

DosError DosErrorFromErrno(int error_number) {
  switch (error_number) {
    case 0:
      return DosError::kNone;
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return DosError::kAccessDenied;
    case EBADF:
      return DosError::kInvalidHandle;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return DosError::kNotEnoughMemory;
    case ENOEXEC:
      return DosError::kBadFormat;
    case EEXIST:
      return DosError::kFileExists;
    case EINVAL:
    case ESPIPE:
      return DosError::kInvalidFunction;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return DosError::kNotReady;
    default:
      return DosError::kGeneralFailure;
  }
}

void FillClosedStandardDescriptors() {
  // One look at the three: poll marks a closed descriptor POLLNVAL, and
  // with no events asked for and no time to wait it looks at nothing else.
  struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const bool looked = ::poll(standard, 3, 0) >= 0;
  for (int fd = 0; fd <= 2; ++fd) {
    const bool closed = looked ? (standard[fd].revents & POLLNVAL) != 0
                               : ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    if (closed) {
      // open() takes the lowest free descriptor: this one.
      ::open("/dev/null", O_RDWR | O_NOCTTY);
    }
  }
}

bool IsDeviceError(int error_number) {
  return error_number == EIO || error_number == ENXIO ||
         error_number == ENODEV || error_number == ENOMEDIUM ||
         error_number == EMEDIUMTYPE;
}

KernelRoles LinuxKernel::Roles() {
  KernelRoles roles = HostKernel::Roles();
  roles.host_paths = this;
  return roles;
}

LinuxKernel::LinuxKernel() {
  // Blocked, a SIGPIPE or SIGXFSZ makes the write fail (EPIPE, EFBIG) as
  // an ignored one does, and one call also tells the caller's mask. Their
  // actions stay the caller's, and a child gets the caller's mask back; a
  // signal left pending here never reaches it (a new process has none).
  sigset_t write_failures;
  ::sigemptyset(&write_failures);
  ::sigaddset(&write_failures, SIGPIPE);
  ::sigaddset(&write_failures, SIGXFSZ);
  ::sigprocmask(SIG_BLOCK, &write_failures, &caller_signals_.mask);
  // The time zone is read now, while descriptors are free: the C library
  // would open its file at the first clock reading, when the log may hold
  // the last descriptor allowed, and silently give UTC.
  ::tzset();
}

DosResult<std::size_t> LinuxKernel::Write(Handle handle,
                                          std::string_view bytes) {
  if (std::find(shared_pipes_.begin(), shared_pipes_.end(), handle) ==
      shared_pipes_.end()) {
    return WriteAll(handle, bytes);
  }
  // A pipe takes a write of up to PIPE_BUF bytes at once, never mixed with
  // another writer's: whole lines go in pieces of at most that.
  std::size_t written = 0;
  while (!bytes.empty()) {
    std::size_t piece = bytes.size();
    if (piece > PIPE_BUF) {
      const std::size_t last = bytes.substr(0, PIPE_BUF).rfind('\n');
      const std::size_t end = bytes.find('\n', PIPE_BUF);
      piece = last != std::string_view::npos  ? last + 1
              : end != std::string_view::npos ? end + 1
                                              : bytes.size();
    }
    const DosResult<std::size_t> result =
        WriteAll(handle, bytes.substr(0, piece));
    if (!result.ok())
      return written > 0 ? DosResult<std::size_t>{result.error, written}
                         : result;
    written += result.value;
    if (result.value < piece) break;
    bytes.remove_prefix(piece);
  }
  return {DosError::kNone, written};
}

DosResult<std::size_t> LinuxKernel::WriteAll(Handle handle,
                                             std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = system_calls.write(handle, bytes.data() + written,
                                             bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      // A full disk takes what fits and no more; that counts as done.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      if (written > 0) break;
      return {DosErrorFromErrno(errno), 0};
    }
    if (count == 0) break;
    written += static_cast<std::size_t>(count);
  }
  return {DosError::kNone, written};
}

DosResult<Handle> LinuxKernel::Open(std::string_view path, OpenMode mode) {
  const DosResult<Handle> opened = OpenHostFile(path, OpenFlags(mode));
  if (opened.ok() && mode.shared_pipe) shared_pipes_.push_back(opened.value);
  return opened;
}

DosResult<Handle> LinuxKernel::CreateNew(std::string_view path, OpenMode mode) {
  DosResult<Handle> created =
      OpenHostFile(path, OpenFlags(mode) | O_CREAT | O_EXCL);
  // Creating a name fails with ENOENT only when a directory on its way is
  // missing.
  if (created.error == DosError::kFileNotFound) {
    created.error = DosError::kPathNotFound;
  }
  return created;
}

DosError LinuxKernel::Close(Handle handle) {
  shared_pipes_.erase(
      std::remove(shared_pipes_.begin(), shared_pipes_.end(), handle),
      shared_pipes_.end());
  // The descriptor is gone after close() even when it reports EINTR.
  return system_calls.close(handle) < 0 && errno != EINTR
             ? DosErrorFromErrno(errno)
             : DosError::kNone;
}

DosResult<std::size_t> LinuxKernel::Read(Handle handle, char* buffer,
                                         std::size_t size) {
  ssize_t count;
  do {
    count = system_calls.read(handle, buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return {DosErrorFromErrno(errno), 0};
  return {DosError::kNone, static_cast<std::size_t>(count)};
}

DosResult<std::uint64_t> LinuxKernel::Seek(Handle handle, std::int64_t offset,
                                           SeekOrigin origin) {
  const int whence = origin == SeekOrigin::kStart     ? SEEK_SET
                     : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                      : SEEK_END;
  const off_t position =
      system_calls.lseek(handle, static_cast<off_t>(offset), whence);
  if (position < 0) return {DosErrorFromErrno(errno), 0};
  return {DosError::kNone, static_cast<std::uint64_t>(position)};
}

DosError LinuxKernel::Truncate(Handle handle, std::uint64_t size) {
  int result;
  do {
    result = system_calls.ftruncate(handle, static_cast<off_t>(size));
  } while (result < 0 && errno == EINTR);
  return result < 0 ? DosErrorFromErrno(errno) : DosError::kNone;
}

DosError LinuxKernel::LockRange(Handle handle, std::uint64_t offset,
                                std::uint64_t length) {
  return SetRangeLock(handle, F_WRLCK, offset, length);
}

DosError LinuxKernel::UnlockRange(Handle handle, std::uint64_t offset,
                                  std::uint64_t length) {
  const DosError answer = SetRangeLock(handle, F_UNLCK, offset, length);
  EndLockWait();
  return answer;
}

void LinuxKernel::EndLockWait() {
  if (!lock_wait_.pending) return;
  lock_wait_.pending = false;
  // Stopped before the action is put back: no signal of this timer is
  // left to reach the caller's.
  ::setitimer(ITIMER_REAL, &lock_wait_.timer, nullptr);
  if (lock_wait_.mask_changed) {
    ::sigprocmask(SIG_SETMASK, &lock_wait_.mask, nullptr);
  }
  ::sigaction(SIGALRM, &lock_wait_.action, nullptr);
}

DosError LinuxKernel::LockRangeWaiting(Handle handle, std::uint64_t offset,
                                       std::uint64_t length,
                                       std::uint32_t milliseconds) {
  // On a network file system the blocking wait is not woken when the lock
  // is let go: the client asks the server again at growing intervals (NFS:
  // after 1 s, then 2 s ...), so with runs holding it for milliseconds a
  // waiter misses every free moment and runs out its bound (13 of 800 runs
  // from 4 NFSv4.1 guests did). There the caller polls instead.
  if (!OnLocalAppendFileSystem(handle)) return DosError::kInvalidFunction;
  // A wait of an earlier lock still set (a lock never let go) is ended
  // first, so that what it saved is the caller's.
  EndLockWait();
  struct sigaction wake {};
  wake.sa_handler = &WakeFromLockWait;
  ::sigemptyset(&wake.sa_mask);
  // No SA_RESTART: the signal ends the wait with EINTR. (Every call made
  // while the lock is held takes EINTR as "again".)
  ::sigaction(SIGALRM, &wake, &lock_wait_.action);
  // The mask is this process's own between its calls: the caller's and
  // the two write failures. Only a caller that blocked SIGALRM needs it
  // let through.
  lock_wait_.mask_changed = ::sigismember(&caller_signals_.mask, SIGALRM) == 1;
  if (lock_wait_.mask_changed) {
    sigset_t alarm_only;
    ::sigemptyset(&alarm_only);
    ::sigaddset(&alarm_only, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm_only, &lock_wait_.mask);
  }
  // Past the bound the timer goes on every 10 ms, so a signal that came
  // just before the wait began is followed by one that ends it.
  struct itimerval timer {};
  timer.it_value = TimevalOf(milliseconds == 0 ? 1 : milliseconds);
  timer.it_interval = TimevalOf(10);
  ::setitimer(ITIMER_REAL, &timer, &lock_wait_.timer);
  lock_wait_.pending = true;

  const std::uint32_t start = MonotonicMilliseconds();
  struct flock region = RangeOf(F_WRLCK, offset, length);
  DosError answer;
  for (;;) {
    if (system_calls.lock(handle, F_SETLKW, &region) == 0) {
      // Held: the others wait for this run now, and what the wait changed
      // is put back after the range is let go.
      return DosError::kNone;
    }
    if (errno != EINTR) {
      answer = LockError(errno);
      break;
    }
    // The timer, or another signal: wait on while there is time left.
    if (MonotonicMilliseconds() - start >= milliseconds) {
      answer = DosError::kLockViolation;
      break;
    }
  }
  EndLockWait();
  return answer;
}

namespace {

// What a file of this mode is to the log: a FIFO is a pipe, anything but a
// regular file or a directory a device.
FileKind FileKindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kPipe;
  return FileKind::kDevice;
}

}  // namespace

bool LinuxKernel::AppendsAreAtomic(Handle handle) {
  return OnLocalAppendFileSystem(handle);
}

DosResult<FileKind> LinuxKernel::GetFileKind(std::string_view path) {
  const std::optional<std::string> host = HostPathOf(path);
  if (!host) return {DosError::kPathNotFound, FileKind::kRegular};
  struct stat status {};
  if (system_calls.stat(host->c_str(), &status) < 0) {
    return {DosErrorFromErrno(errno), FileKind::kRegular};
  }
  return {DosError::kNone, FileKindOf(status.st_mode)};
}

DosResult<FileKind> LinuxKernel::GetHandleKind(Handle handle) {
  struct stat status {};
  if (system_calls.fstat(handle, &status) < 0) {
    return {DosErrorFromErrno(errno), FileKind::kRegular};
  }
  return {DosError::kNone, FileKindOf(status.st_mode)};
}

DateTime DateTimeOf(const struct tm& local) {
  DateTime moment;
  moment.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  moment.month = static_cast<std::uint8_t>(local.tm_mon + 1);
  moment.day = static_cast<std::uint8_t>(local.tm_mday);
  moment.hour = static_cast<std::uint8_t>(local.tm_hour);
  moment.minute = static_cast<std::uint8_t>(local.tm_min);
  moment.second = static_cast<std::uint8_t>(local.tm_sec);
  return moment;
}

DateTime LinuxKernel::ReadClock() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  ::localtime_r(&now.tv_sec, &local);
  DateTime moment = DateTimeOf(local);
  // A leap second (60) shows as 59: the line keeps its form.
  if (moment.second > 59) moment.second = 59;
  return moment;
}

std::uint32_t LinuxKernel::MonotonicMilliseconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(now.tv_sec) * 1000 +
      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}

void LinuxKernel::Pause(std::uint32_t milliseconds) {
  struct timespec pause {};
  pause.tv_sec = static_cast<time_t>(milliseconds / 1000);
  pause.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
  // A signal may end the pause early; the caller's clock says how long it
  // really was.
  ::nanosleep(&pause, nullptr);
}

void LinuxKernel::EndProcess(std::uint8_t status) { ::_exit(status); }

std::uint8_t LinuxKernel::CurrentDriveIndex() { return kDriveC; }

void LinuxKernel::SelectDrive(std::uint8_t) {
  // C: is the only drive and always current.
}

DosResult<std::string> LinuxKernel::GetCurrentDirectory(std::uint8_t drive) {
  if (drive != 0 && drive != kDriveC + 1) return {DosError::kInvalidDrive, {}};
  std::string buffer(256, '\0');
  while (system_calls.getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      const int error_number = errno;
      if (IsDeviceError(error_number)) RaiseCriticalError();
      return {DosErrorFromErrno(error_number), {}};
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  // A "\" in a host name would read as a separator in the DOS form, which
  // would then name another directory: such a directory has no DOS path.
  if (buffer.find('\\') != std::string::npos) {
    return {DosError::kPathNotFound, {}};
  }
  return {DosError::kNone, ToDosDirectory(buffer)};
}

DiskFreeSpace LinuxKernel::GetDiskFreeSpace(std::uint8_t drive) {
  // The current drive is where the working directory lives; C: is the
  // file system at its root.
  const char* path = drive == 0 ? "." : drive == kDriveC + 1 ? "/" : nullptr;
  if (path == nullptr) return DiskFreeSpace{};
  const DosResult<std::uint64_t> free_bytes = GetFreeSpaceOfPath(path);
  if (!free_bytes.ok()) return DiskFreeSpace{};
  DiskFreeSpace space;
  // No cluster counts on this host: the byte count is given whole.
  space.sectors_per_cluster = 0;
  space.available_bytes = free_bytes.value;
  return space;
}

DosResult<std::uint64_t> LinuxKernel::GetFreeSpaceOfPath(
    std::string_view path) {
  const std::string host_path(path);
  struct statvfs file_system {};
  int result;
  do {
    result = system_calls.statvfs(host_path.c_str(), &file_system);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    const int error_number = errno;
    if (IsDeviceError(error_number)) RaiseCriticalError();
    return {DosErrorFromErrno(error_number), 0};
  }
  // What an unprivileged user may still use, not what root could.
  const std::uint64_t fragment =
      file_system.f_frsize != 0 ? file_system.f_frsize : file_system.f_bsize;
  return {DosError::kNone,
          static_cast<std::uint64_t>(file_system.f_bavail) * fragment};
}

KernelLimits LinuxKernel::Limits() const {
  KernelLimits limits = HostLimits();
  limits.names_keep_case = true;
  limits.colon_in_names = true;
  limits.control_characters_in_names = true;
  limits.paths_begin_with_slash = true;
  return limits;
}

}  // namespace tavrel
