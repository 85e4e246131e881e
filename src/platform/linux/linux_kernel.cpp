#include "platform/linux/linux_kernel.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// A DOS path as the host opens it, or nothing for a drive other than C.
std::optional<std::string> HostPathOf(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::optional<std::string> host = ToHostPath(path);
  if (host) *host = OpenablePath(std::move(*host));
  return host;
}

int OpenFlags(OpenMode mode) {
  const int access = !mode.write       ? O_RDONLY
                     : mode.write_only ? O_WRONLY
                                       : O_RDWR;
  int flags = access | O_CLOEXEC | O_NOCTTY;
  if (mode.append) flags |= O_APPEND;
  // A write-only open is how devices and pipes are opened: non-blocking,
  // so that a FIFO with no reader fails at once (ENXIO) instead of waiting
  // for one, and so that a write to one that takes nothing never waits
  // without end (LinuxKernel::WriteAll). A regular file opened so blocks
  // again.
  if (mode.write && mode.write_only) flags |= O_NONBLOCK;
  return flags;
}

// Opens `path` with `flags`; `nonblocking` tells whether the descriptor
// stays non-blocking (a FIFO or a device opened so).
DosResult<Handle> OpenHostFile(std::string_view path, int flags,
                               bool& nonblocking) {
  nonblocking = false;
  const std::optional<std::string> host = HostPathOf(path);
  if (!host) return {DosError::kPathNotFound, 0};
  int fd;
  do {
    fd = system_calls.open(host->c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {DosErrorFromErrno(errno), 0};
  struct stat status {};
  if ((flags & O_NONBLOCK) != 0) {
    nonblocking =
        system_calls.fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
    if (!nonblocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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

struct timespec TimespecOf(std::uint32_t milliseconds) {
  struct timespec value {};
  value.tv_sec = static_cast<time_t>(milliseconds / 1000);
  value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
  return value;
}

// The lock wait's timer goes on at this interval past its bound.
constexpr std::uint32_t kWakeInterval = 10;

// Arms the lock wait's timer at `milliseconds`, then every kWakeInterval.
void ArmTimer(timer_t timer, std::uint32_t milliseconds) {
  struct itimerspec when {};
  when.it_value = TimespecOf(milliseconds);
  when.it_interval = TimespecOf(kWakeInterval);
  ::timer_settime(timer, 0, &when, nullptr);
}

// Disarms it; false when it has certainly not gone off since it was armed
// (more than an interval was left of its first wait).
bool DisarmTimer(timer_t timer) {
  const struct itimerspec off {};
  struct itimerspec left {};
  ::timer_settime(timer, 0, &off, &left);
  return left.it_value.tv_sec == 0 &&
         left.it_value.tv_nsec <= static_cast<long>(kWakeInterval) * 1000000;
}

// Waits until `fd` can take bytes, for at most `milliseconds`: false when
// the time ran out or the descriptor cannot be waited on.
bool WaitToWrite(int fd, int milliseconds) {
  struct pollfd descriptor = {fd, POLLOUT, 0};
  int ready;
  do {
    ready = system_calls.poll(&descriptor, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  // A reader that has gone shows as POLLERR: the write then says so.
  return ready > 0;
}

}  // namespace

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
      0x4D44,      // vfat, msdos (a USB stick, a camera's card)
      0x2011BAB0,  // exFAT
      0x5346544E,  // NTFS (the kernel's ntfs3; ntfs-3g is FUSE)
  };
  const unsigned long magic =
      static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
  for (const unsigned long local : kLocalMagics) {
    if (magic == local) return true;
  }
  return false;
}

std::string OpenablePath(std::string host_path) {
  // Any name shorter than the system's limit is given as it is: the
  // working directory is looked at only for one that may be too long.
  if (host_path.size() < PATH_MAX || host_path.front() != '/') {
    return host_path;
  }
  std::string directory(PATH_MAX, '\0');
  while (system_calls.getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) return host_path;
    directory.resize(directory.size() * 2);
  }
  directory.resize(directory.find('\0'));
  directory += '/';
  host_path += '/';
  // The directories both lie in, to the last separator they share; from
  // the working directory up to there, then down to the name.
  std::size_t shared = 0;
  for (std::size_t at = 0; at < directory.size() && at < host_path.size() &&
                           directory[at] == host_path[at];
       ++at) {
    if (directory[at] == '/') shared = at + 1;
  }
  std::string relative;
  for (std::size_t at = shared; at < directory.size(); ++at) {
    if (directory[at] == '/') relative += "../";
  }
  relative.append(host_path, shared, std::string::npos);
  // The working directory itself is ".".
  if (relative.empty()) return std::string(1, '.');
  host_path.pop_back();
  relative.pop_back();
  return relative.size() < host_path.size() ? relative : host_path;
}

DosError DosErrorFromErrno(int error_number) {
  switch (error_number) {
    case 0:
      return DosError::kNone;
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return DosError::kPathNotFound;
    case ENAMETOOLONG:
      return DosError::kNameTooLong;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosError::kDiskFull;
    case EPIPE:
      return DosError::kBrokenPipe;
    case ETIMEDOUT:
      return DosError::kTimedOut;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return DosError::kAccessDenied;
    case EROFS:
      return DosError::kWriteProtected;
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

const LinuxKernel::WrittenHandle* LinuxKernel::WrittenHandleOf(
    Handle handle) const {
  for (const WrittenHandle& written : written_handles_) {
    if (written.handle == handle) return &written;
  }
  return nullptr;
}

void LinuxKernel::NoteWrittenHandle(Handle handle, OpenMode mode,
                                    bool nonblocking) {
  if (!mode.write) return;
  WrittenHandle written;
  written.handle = handle;
  written.shared_pipe = mode.shared_pipe;
  written.nonblocking = nonblocking;
  written.share = !written.nonblocking && !OnLocalAppendFileSystem(handle);
  written_handles_.push_back(written);
}

DosResult<std::size_t> LinuxKernel::Write(Handle handle,
                                          std::string_view bytes) {
  const WrittenHandle* written = WrittenHandleOf(handle);
  if (written == nullptr) return WriteAll(handle, bytes);
  if (written->shared_pipe) return WritePipePieces(handle, bytes);
  DosResult<std::size_t> result = WriteAll(handle, bytes);
  if (written->share && result.value > 0) {
    // A server may report a write error (a quota, a full disk) only when
    // the bytes reach it: they count as written once it has them, while
    // the lock still keeps others off and the write can be taken back.
    int flushed;
    do {
      flushed = system_calls.fsync(handle);
    } while (flushed < 0 && errno == EINTR);
    if (flushed < 0) result.error = DosErrorFromErrno(errno);
  }
  return result;
}

DosResult<std::size_t> LinuxKernel::WritePipePieces(Handle handle,
                                                    std::string_view bytes) {
  // A pipe takes a write of up to PIPE_BUF bytes at once, never mixed with
  // another writer's: whole lines go in pieces of at most that. (Written
  // non-blocking, such a piece goes whole or not at all.)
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
    written += result.value;
    if (!result.ok()) return {result.error, written};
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
      // A reader that stopped reading, a device that takes nothing: wait
      // for room, but not without end. Each byte taken starts the bound
      // again, so a slow reader is never given up on.
      if (errno == EAGAIN) {
        if (WaitToWrite(handle, kStalledWriteMilliseconds)) continue;
        return {DosError::kTimedOut, written};
      }
      // A full disk takes what fits and no more; that counts as done.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      if (written > 0) return {DosErrorFromErrno(errno), written};
      return {DosErrorFromErrno(errno), 0};
    }
    if (count == 0) break;
    written += static_cast<std::size_t>(count);
  }
  return {DosError::kNone, written};
}

DosResult<Handle> LinuxKernel::Open(std::string_view path, OpenMode mode) {
  bool nonblocking;
  const DosResult<Handle> opened =
      OpenHostFile(path, OpenFlags(mode), nonblocking);
  if (opened.ok()) NoteWrittenHandle(opened.value, mode, nonblocking);
  return opened;
}

DosResult<Handle> LinuxKernel::CreateNew(std::string_view path, OpenMode mode) {
  bool nonblocking;
  DosResult<Handle> created =
      OpenHostFile(path, OpenFlags(mode) | O_CREAT | O_EXCL, nonblocking);
  // Creating a name fails with ENOENT only when a directory on its way is
  // missing.
  if (created.error == DosError::kFileNotFound) {
    created.error = DosError::kPathNotFound;
  }
  if (created.ok()) NoteWrittenHandle(created.value, mode, nonblocking);
  return created;
}

DosError LinuxKernel::Close(Handle handle) {
  written_handles_.erase(
      std::remove_if(written_handles_.begin(), written_handles_.end(),
                     [handle](const WrittenHandle& written) {
                       return written.handle == handle;
                     }),
      written_handles_.end());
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
  const DosError answer = SetRangeLock(handle, F_WRLCK, offset, length);
  const WrittenHandle* written = WrittenHandleOf(handle);
  if (answer == DosError::kNone && written != nullptr && written->share) {
    // The pages this machine cached of the log may be older than what
    // other machines wrote since (the CIFS client mounted cache=loose keeps
    // them, and writes a page back whole): written back, then dropped, so
    // that the next write reads the end of the file from the server anew
    // and lands after their lines. (The log seeks to its end after the
    // lock, before each block.) The pages are clean by now, as every block
    // is flushed before its unlock: this costs the server next to nothing.
    int synced;
    do {
      synced = system_calls.sync_file_range(handle, 0, 0,
                                            SYNC_FILE_RANGE_WAIT_BEFORE |
                                                SYNC_FILE_RANGE_WRITE |
                                                SYNC_FILE_RANGE_WAIT_AFTER);
    } while (synced < 0 && errno == EINTR);
    system_calls.posix_fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
  }
  return answer;
}

DosError LinuxKernel::UnlockRange(Handle handle, std::uint64_t offset,
                                  std::uint64_t length) {
  const DosError answer = SetRangeLock(handle, F_UNLCK, offset, length);
  EndLockWait();
  return answer;
}

int LinuxKernel::LockWaitSignal() { return SIGRTMAX; }

void LinuxKernel::EndLockWait() {
  if (!lock_wait_.pending) return;
  lock_wait_.pending = false;
  const int wake = LockWaitSignal();
  // A signal of the timer that came while signals are held waits: taken
  // here, so that none is left for the caller's action of it.
  if (DisarmTimer(lock_timer_) && signals_held_) {
    sigset_t wake_only;
    ::sigemptyset(&wake_only);
    ::sigaddset(&wake_only, wake);
    const struct timespec now {};
    while (::sigtimedwait(&wake_only, nullptr, &now) == wake) {
    }
  }
  if (lock_wait_.mask_changed) {
    ::sigprocmask(SIG_SETMASK, &lock_wait_.mask, nullptr);
  }
  ::sigaction(wake, &lock_wait_.action, nullptr);
}

DosError LinuxKernel::LockRangeWaiting(Handle handle, std::uint64_t offset,
                                       std::uint64_t length,
                                       std::uint32_t milliseconds) {
  // On a network file system the blocking wait is not woken when the lock
  // is let go: the client asks the server again at growing intervals (NFS:
  // after 1 s, then 2 s ...), so with runs holding it for milliseconds a
  // waiter misses every free moment and runs out its bound (13 of 800 runs
  // from 4 NFSv4.1 guests did). There the caller polls instead.
  if (!AppendsAreAtomic(handle)) return DosError::kInvalidFunction;
  // A wait of an earlier lock still set (a lock never let go) is ended
  // first, so that what it saved is the caller's.
  EndLockWait();
  const int wake = LockWaitSignal();
  if (!lock_timer_made_) {
    struct sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = wake;
    if (system_calls.timer_create(CLOCK_MONOTONIC, &event, &lock_timer_) != 0) {
      return DosError::kInvalidFunction;
    }
    lock_timer_made_ = true;
  }
  struct sigaction action {};
  action.sa_handler = &WakeFromLockWait;
  ::sigemptyset(&action.sa_mask);
  // No SA_RESTART: the signal ends the wait with EINTR. (Every call made
  // while the lock is held takes EINTR as "again".)
  ::sigaction(wake, &action, &lock_wait_.action);
  // The mask is this process's own between its calls: the caller's and
  // the two write failures. Only a caller that blocked the signal needs it
  // let through, and then it is blocked again at once after the wait.
  lock_wait_.mask_changed = ::sigismember(&caller_signals_.mask, wake) == 1;
  if (lock_wait_.mask_changed) {
    sigset_t wake_only;
    ::sigemptyset(&wake_only);
    ::sigaddset(&wake_only, wake);
    ::sigprocmask(SIG_UNBLOCK, &wake_only, &lock_wait_.mask);
  }
  // Past the bound the timer goes on every 10 ms, so a signal that came
  // just before the wait began is followed by one that ends it.
  ArmTimer(lock_timer_, milliseconds == 0 ? 1 : milliseconds);
  lock_wait_.pending = true;

  const std::uint32_t start = MonotonicMilliseconds();
  struct flock region = RangeOf(F_WRLCK, offset, length);
  DosError answer;
  for (;;) {
    if (system_calls.lock(handle, F_SETLKW, &region) == 0) {
      // Held: the others wait for this run now, and what the wait changed
      // is put back after the range is let go.
      if (lock_wait_.mask_changed) EndLockWait();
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

void LinuxKernel::HoldSignals(bool held) {
  if (held == signals_held_) return;
  signals_held_ = held;
  if (held) {
    sigset_t all;
    ::sigfillset(&all);
    system_calls.sigprocmask(SIG_BLOCK, &all, &held_mask_);
  } else {
    system_calls.sigprocmask(SIG_SETMASK, &held_mask_, nullptr);
  }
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
  const WrittenHandle* written = WrittenHandleOf(handle);
  if (written != nullptr && !written->nonblocking) return !written->share;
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
