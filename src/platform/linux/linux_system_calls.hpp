// The system calls through which the Linux kernel reaches files, record
// locks, directories and file systems: one table, holding the system's own
// functions. A run never changes it. A test puts functions of its own in,
// to make a call fail as only a real fault would (a signal's interruption,
// a device error, a full disk), so that the kernel's retries and its
// answers to errno run under test. A call through the table costs one
// load more than a direct call, next to the system call itself.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <time.h>

namespace tavrel {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* bytes, size_t size);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t size);
  // fcntl with a record lock: F_SETLK or F_SETLKW.
  int (*lock)(int fd, int command, struct flock* region);
  int (*stat)(const char* path, struct stat* status);
  int (*fstat)(int fd, struct stat* status);
  int (*fstatat)(int directory_fd, const char* name, struct stat* status,
                 int flags);
  int (*fstatfs)(int fd, struct statfs* info);
  int (*statvfs)(const char* path, struct statvfs* info);
  char* (*getcwd)(char* buffer, size_t size);
  struct dirent* (*readdir)(DIR* directory);
  // A write to a non-blocking descriptor that would wait: how long until
  // it can take bytes.
  int (*poll)(struct pollfd* descriptors, nfds_t count, int milliseconds);
  // The file's written bytes to its disk or server, whose late errors
  // (a share's quota) come back here.
  int (*fsync)(int fd);
  // Cached pages of a file: written back (sync_file_range), then dropped
  // (posix_fadvise, which gives the error number as its value).
  int (*sync_file_range)(int fd, off64_t offset, off64_t size,
                         unsigned int flags);
  int (*posix_fadvise)(int fd, off_t offset, off_t size, int advice);
  // The signal mask, held across a block of the log.
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* old);
  // The lock wait's own timer.
  int (*timer_create)(clockid_t clock, struct sigevent* event, timer_t* timer);
};

// The system's own calls.
extern const SystemCalls kSystemCalls;
// The calls the kernel makes: kSystemCalls unless a test put others in.
extern SystemCalls system_calls;

}  // namespace tavrel
