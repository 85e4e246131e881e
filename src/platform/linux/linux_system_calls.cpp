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
};

constinit SystemCalls system_calls = kSystemCalls;

}  // namespace tavrel
