#include "platform/linux/linux_system_calls.hpp"

#include <unistd.h>

namespace tavrel {
namespace {

// open and fcntl take their last argument as "...": the table's entries
// name it.
int OpenFile(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

int LockRecord(int fd, int command, struct flock* region) {
  return ::fcntl(fd, command, region);
}

int SyncFileRange(int fd, off64_t offset, off64_t size, unsigned int flags) {
  return ::sync_file_range(fd, offset, size, flags);
}

}  // namespace

constexpr SystemCalls kSystemCalls = {
    .open = &OpenFile,
    .close = &::close,
    .read = &::read,
    .write = &::write,
    .lseek = &::lseek,
    .ftruncate = &::ftruncate,
    .lock = &LockRecord,
    .stat = &::stat,
    .fstat = &::fstat,
    .fstatat = &::fstatat,
    .fstatfs = &::fstatfs,
    .statvfs = &::statvfs,
    .getcwd = &::getcwd,
    .readdir = &::readdir,
    .poll = &::poll,
    .fsync = &::fsync,
    .sync_file_range = &SyncFileRange,
    .posix_fadvise = &::posix_fadvise,
    .sigprocmask = &::sigprocmask,
    .timer_create = &::timer_create,
};

constinit SystemCalls system_calls = kSystemCalls;

}  // namespace tavrel
