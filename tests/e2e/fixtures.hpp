// What several end-to-end tests set up alike: a directory of many files,
// the log's lock held as another run holds it, a FIFO's reader.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/log_channel.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {

// A directory `name` of `count` empty files "fNNNNN.dat" (NNNNN from
// 10000 on): a listing of about 40 bytes a file.
inline void MakeEmptyFiles(const TempDir& dir, const std::string& name,
                           int count) {
  dir.MakeDirectory(name);
  for (int i = 0; i < count; ++i) {
    const std::string path =
        dir.Path(name + "/f" + std::to_string(10000 + i) + ".dat");
    ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0644));
  }
}

// Takes the log's lock on `fd` as another run would, and keeps it.
inline void HoldLogLock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kLogLockOffset);
  lock.l_len = static_cast<off_t>(kLogLockLength);
  ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
}

// The same on a descriptor of its own onto `log` (made when missing),
// which it gives; the lock goes with its close.
inline int HoldLogLock(const std::string& log) {
  const int fd = ::open(log.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  HoldLogLock(fd);
  return fd;
}

// A FIFO made at `path` and a reader's descriptor onto it, opened without
// waiting for a writer; not handed to the programs the test starts.
inline int MakeFifoWithReader(const std::string& path) {
  EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(reader, 0);
  return reader;
}

}  // namespace tavrel
