#include "platform/linux/linux_kernel.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/program_run.hpp"
#include "core/log_channel.hpp"
#include "platform/host/log_trouble.hpp"
#include "testing/linux/in_directory.hpp"
#include "testing/linux/system_call_faults.hpp"
#include "testing/log_trouble_record.hpp"
#include "testing/temp_dir.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

constexpr OpenMode kAppend{.write = true, .append = true};

// Each errno gives its DOS code, and the reason the user reads of it on
// standard error (a lost log entry, a refused /O word, a start that
// failed).
TEST(LinuxErrors, MapToTheDosCodesAndTheirReasons) {
  struct Case {
    int error_number;
    DosError dos;
    std::string_view reason;
  };
  const Case cases[] = {
      {0, DosError::kNone, "system error"},
      {ENOENT, DosError::kFileNotFound, "file not found"},
      {ENOTDIR, DosError::kPathNotFound, "path not found"},
      {ELOOP, DosError::kPathNotFound, "path not found"},
      {ENAMETOOLONG, DosError::kNameTooLong, "name too long"},
      {EMFILE, DosError::kTooManyOpenFiles, "too many open files"},
      {ENFILE, DosError::kTooManyOpenFiles, "too many open files"},
      {EACCES, DosError::kAccessDenied, "access denied"},
      {EPERM, DosError::kAccessDenied, "access denied"},
      {EISDIR, DosError::kAccessDenied, "access denied"},
      {ETXTBSY, DosError::kAccessDenied, "access denied"},
      {EROFS, DosError::kWriteProtected, "write protected"},
      {EBADF, DosError::kInvalidHandle, "system error"},
      {ENOMEM, DosError::kNotEnoughMemory, "not enough memory"},
      {E2BIG, DosError::kNotEnoughMemory, "not enough memory"},
      {EAGAIN, DosError::kNotEnoughMemory, "not enough memory"},
      {ENOEXEC, DosError::kBadFormat, "not a program"},
      {EEXIST, DosError::kFileExists, "file exists"},
      {EINVAL, DosError::kInvalidFunction, "system error"},
      {ESPIPE, DosError::kInvalidFunction, "system error"},
      {ENXIO, DosError::kNotReady, "not ready"},
      {ENODEV, DosError::kNotReady, "not ready"},
      {ENOMEDIUM, DosError::kNotReady, "not ready"},
      // No room: blocks, inodes (also when the log is made), a quota, the
      // file size limit.
      {ENOSPC, DosError::kDiskFull, "disk full"},
      {EDQUOT, DosError::kDiskFull, "disk full"},
      {EFBIG, DosError::kDiskFull, "disk full"},
      {EPIPE, DosError::kBrokenPipe, "no reader"},
      {ETIMEDOUT, DosError::kTimedOut, "stalled for 3 seconds"},
      // What DOS has no word for is a general failure.
      {EIO, DosError::kGeneralFailure, "system error"},
      {EMEDIUMTYPE, DosError::kGeneralFailure, "system error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.error_number), c.dos) << c.error_number;
    EXPECT_EQ(LogTroubleReason(DosErrorFromErrno(c.error_number)), c.reason)
        << c.error_number;
  }
}

TEST(LinuxErrors, DeviceErrorsAreTheCriticalOnes) {
  for (int error : {EIO, ENXIO, ENODEV, ENOMEDIUM, EMEDIUMTYPE}) {
    EXPECT_TRUE(IsDeviceError(error)) << error;
  }
  for (int error :
       {0, ENOENT, ENOTDIR, EACCES, EPERM, EINTR, ENOSPC, EBADF, ELOOP}) {
    EXPECT_FALSE(IsDeviceError(error)) << error;
  }
}

class LinuxKernelTest : public ::testing::Test {
 protected:
  LinuxKernel kernel_;
  LogTroubleRecord trouble_;
  TempDir dir_;
};

TEST_F(LinuxKernelTest, CreateNewNeverTruncatesAnExistingFile) {
  dir_.WriteFile("log", "kept");
  const DosResult<Handle> created =
      kernel_.CreateNew(dir_.Path("log"), kAppend);
  EXPECT_EQ(created.error, DosError::kFileExists);
  EXPECT_EQ(dir_.ReadFile("log"), "kept");
}

TEST_F(LinuxKernelTest, AppendedWritesGoToTheEndWhereverThePositionIs) {
  dir_.WriteFile("log", "abc");
  const DosResult<Handle> opened = kernel_.Open(dir_.Path("log"), kAppend);
  ASSERT_TRUE(opened.ok());
  ASSERT_TRUE(kernel_.Seek(opened.value, 0, SeekOrigin::kStart).ok());
  EXPECT_EQ(kernel_.Write(opened.value, "de").value, 2u);
  EXPECT_EQ(kernel_.Close(opened.value), DosError::kNone);
  EXPECT_EQ(dir_.ReadFile("log"), "abcde");
}

// A handle's kind: an ordinary file, or anything else (a device, a pipe)
// as a device; an unknown handle is refused.
TEST_F(LinuxKernelTest, HandleKinds) {
  dir_.WriteFile("log", "x");
  const DosResult<Handle> file = kernel_.Open(dir_.Path("log"), kAppend);
  const DosResult<Handle> null = kernel_.Open("/dev/null", kAppend);
  ASSERT_TRUE(file.ok() && null.ok());
  EXPECT_EQ(kernel_.GetHandleKind(file.value).value, FileKind::kRegular);
  EXPECT_EQ(kernel_.GetHandleKind(null.value).value, FileKind::kDevice);
  kernel_.Close(file.value);
  kernel_.Close(null.value);
  EXPECT_FALSE(kernel_.GetHandleKind(file.value).ok());
}

TEST_F(LinuxKernelTest, OpenReportsDosErrors) {
  dir_.MakeDirectory("sub");
  EXPECT_EQ(kernel_.Open(dir_.Path("missing"), kAppend).error,
            DosError::kFileNotFound);
  EXPECT_EQ(kernel_.CreateNew(dir_.Path("nodir/x.log"), kAppend).error,
            DosError::kPathNotFound);
  EXPECT_EQ(kernel_.Open(dir_.Path("sub"), kAppend).error,
            DosError::kAccessDenied);
  EXPECT_EQ(kernel_.Open("D:\\x.log", kAppend).error, DosError::kPathNotFound);
}

// A file on the local disk that holds the tests' files (ext4, XFS, tmpfs,
// overlayfs...) appends atomically; a file system off the list, such as
// /proc, counts as not atomic, as a network share does, and gets no
// blocking lock wait (its caller polls).
TEST_F(LinuxKernelTest, OnlyListedLocalFileSystemsAppendAtomically) {
  dir_.WriteFile("log", "");
  const DosResult<Handle> local = kernel_.Open(dir_.Path("log"), kAppend);
  ASSERT_TRUE(local.ok());
  EXPECT_TRUE(kernel_.AppendsAreAtomic(local.value));
  kernel_.Close(local.value);
  const DosResult<Handle> proc = kernel_.Open("/proc/self/stat", {});
  ASSERT_TRUE(proc.ok());
  EXPECT_FALSE(kernel_.AppendsAreAtomic(proc.value));
  EXPECT_EQ(kernel_.LockRangeWaiting(proc.value, kLogLockOffset, 1, 10),
            DosError::kInvalidFunction);
  kernel_.Close(proc.value);
  EXPECT_FALSE(kernel_.AppendsAreAtomic(-1));
}

TEST_F(LinuxKernelTest, LogChannelCutsTrailingCtrlZAndKeepsTheRest) {
  dir_.WriteFile("tavrel.log", "old\r\n\x1a\x1a");
  LogChannel log(kernel_.Roles(), trouble_);
  log.OpenLog(dir_.Path("tavrel.log"));
  ASSERT_TRUE(log.is_open());
  log.Append("new\r\n");
  log.CloseLog();
  EXPECT_EQ(dir_.ReadFile("tavrel.log"), "old\r\nnew\r\n");
}

TEST_F(LinuxKernelTest, DosPathsMapToHostPathsAndLongNamesStayWhole) {
  // A DOS path with a drive and backslashes, far longer than DOS allows.
  std::string dos_path = "C:" + dir_.path();
  for (char& c : dos_path) c = c == '/' ? '\\' : c;
  const std::string name(150, 'n');
  LogChannel log(kernel_.Roles(), trouble_);
  log.OpenLog(dos_path + "\\" + name + ".log");
  ASSERT_TRUE(log.is_open());
  log.Append("x\r\n");
  log.CloseLog();
  EXPECT_EQ(dir_.ReadFile(name + ".log"), "x\r\n");
  EXPECT_EQ(kernel_.Limits().log_name, KernelLimits::kNoLimit);
}

TEST_F(LinuxKernelTest, WritingToAPipeWithNoReaderFailsInsteadOfKilling) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const DosResult<std::size_t> written = kernel_.Write(ends[1], "line\r\n");
  EXPECT_FALSE(written.ok());
  ::close(ends[1]);
}

// The bounded wait on a lock another process holds: taken the moment that
// process lets go, refused once the bound has passed; the timer it uses
// leaves the caller's SIGALRM action and interval timer as they were.
TEST_F(LinuxKernelTest, AWaitForALockEndsWhenItIsFreeOrAtTheBound) {
  const std::string path = dir_.WriteFile("log", "");
  for (const int hold_ms : {50, 2000}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_start = static_cast<off_t>(kLogLockOffset);
      lock.l_len = 1;
      if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      ::usleep(static_cast<useconds_t>(hold_ms) * 1000);
      ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    struct itimerval caller {};
    caller.it_value.tv_sec = 100;
    ASSERT_EQ(::setitimer(ITIMER_REAL, &caller, nullptr), 0);
    const Handle handle = kernel_.Open(path, kAppend).value;
    const auto start = std::chrono::steady_clock::now();
    const DosError answer =
        kernel_.LockRangeWaiting(handle, kLogLockOffset, 1, 500);
    const auto waited = std::chrono::steady_clock::now() - start;
    // What the wait changed is put back once the lock is let go.
    if (answer == DosError::kNone) {
      EXPECT_EQ(kernel_.UnlockRange(handle, kLogLockOffset, 1),
                DosError::kNone);
    }
    const struct itimerval stop {};
    struct itimerval left {};
    ::setitimer(ITIMER_REAL, &stop, &left);
    struct sigaction alarm {};
    ::sigaction(SIGALRM, nullptr, &alarm);
    EXPECT_EQ(alarm.sa_handler, SIG_DFL);
    struct sigaction wake {};
    ::sigaction(LinuxKernel::LockWaitSignal(), nullptr, &wake);
    EXPECT_EQ(wake.sa_handler, SIG_DFL) << "the wait's own signal put back";
    EXPECT_GT(left.it_value.tv_sec, 90) << "the caller's timer is kept";
    if (hold_ms < 500) {
      EXPECT_EQ(answer, DosError::kNone);
      EXPECT_LT(waited, std::chrono::milliseconds(400));
    } else {
      EXPECT_EQ(answer, DosError::kLockViolation);
      EXPECT_GE(waited, std::chrono::milliseconds(500));
      EXPECT_LT(waited, std::chrono::milliseconds(1500));
    }
    kernel_.Close(handle);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  }
}

// The file systems whose appends are atomic, by the magic fstatfs gives:
// the local ones, removable disks' vfat, exFAT and the kernel's NTFS among
// them; a network's, a FUSE one (ntfs-3g's fuseblk) and one never heard of
// are not. A log's is asked once, when it is opened.
TEST_F(LinuxKernelTest, LocalFileSystemsByTheirMagic) {
  struct Case {
    long magic;
    bool local;
  };
  const Case cases[] = {
      {0xEF53, true},      {0x01021994, true},  {0x58465342, true},
      {0x4D44, true},      {0x2011BAB0, true},  {0x5346544E, true},
      {0x6969, false},     {0xFE534D42, false}, {0xFF534D42, false},
      {0x65735546, false}, {0x12345678, false},
  };
  dir_.WriteFile("log", "");
  SystemCallFaults system;
  for (const Case& c : cases) {
    system.SetFileSystemMagic(c.magic);
    const DosResult<Handle> opened = kernel_.Open(dir_.Path("log"), kAppend);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(kernel_.AppendsAreAtomic(opened.value), c.local) << c.magic;
    EXPECT_EQ(OnLocalAppendFileSystem(opened.value), c.local) << c.magic;
    kernel_.Close(opened.value);
  }
}

// Standard output to /dev/null while it lives: a run's screen is not the
// test's.
class ScreenToNull {
 public:
  ScreenToNull() : saved_(::dup(1)) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~ScreenToNull() {
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  ScreenToNull(const ScreenToNull&) = delete;
  ScreenToNull& operator=(const ScreenToNull&) = delete;

 private:
  int saved_;
};

// What a run asks of the system for its log's blocks, by the calls of the
// kernel's table: holding the signals costs two sigprocmask calls a block
// (the last one's hold lasting through the close); a log on a share has
// each block flushed (fsync) and the pages cached of it dropped when its
// lock is taken (sync_file_range, posix_fadvise); a local one neither.
TEST_F(LinuxKernelTest, TheSystemCallsOfEachBlock) {
  struct Case {
    const char* tail;
    bool share;
    int blocks;
  };
  const Case cases[] = {{"plain /E:2", false, 1},
                        {"child /N:/bin/true", false, 2},
                        {"plain /E:2", true, 1},
                        {"child /N:/bin/true", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail) + (c.share ? " on a share" : ""));
    const InDirectory in(dir_.path());
    ::unlink(dir_.Path("tavrel.log").c_str());
    SystemCallFaults system;
    if (c.share) system.SetFileSystemMagic(0x6969);
    {
      const ScreenToNull quiet;
      RunTavrel(kernel_.Roles(), trouble_, c.tail);
    }
    EXPECT_EQ(system.calls(SystemCall::kSigprocmask), 2 * c.blocks);
    const int shared = c.share ? c.blocks : 0;
    EXPECT_EQ(system.calls(SystemCall::kFsync), shared);
    EXPECT_EQ(system.calls(SystemCall::kSyncFileRange), shared);
    EXPECT_EQ(system.calls(SystemCall::kPosixFadvise), shared);
    EXPECT_EQ(SplitLines(dir_.ReadFile("tavrel.log")).size(),
              c.blocks == 1 ? 4u : 5u);
  }
  EXPECT_TRUE(trouble_.entries().empty());
}

// A share's late write error, at the flush of a block or at the close:
// the block is taken back (the lock still keeps other runs off), or, at
// the close, the user is told; the exit code stays. A signal that
// interrupts the flush or the write-back is no failure: the call is made
// again.
TEST_F(LinuxKernelTest, AShareThatFailsAFlushOrACloseIsAFailedWrite) {
  struct Case {
    SystemCall call;
    int error_number;
    bool taken_back;
    std::optional<LogTrouble::Kind> told;
  };
  const Case cases[] = {
      {SystemCall::kFsync, EINTR, false, std::nullopt},
      {SystemCall::kSyncFileRange, EINTR, false, std::nullopt},
      {SystemCall::kFsync, EDQUOT, true, LogTrouble::Kind::kNotWritten},
      {SystemCall::kClose, EDQUOT, false, LogTrouble::Kind::kRestNotWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + ": " +
                 std::to_string(c.error_number));
    const InDirectory in(dir_.path());
    dir_.WriteFile("tavrel.log", "old\r\n");
    SystemCallFaults system;
    system.SetFileSystemMagic(0x6969);
    system.FailNext(c.call, c.error_number);
    LogTroubleRecord record;
    {
      const ScreenToNull quiet;
      EXPECT_EQ(RunTavrel(kernel_.Roles(), record, "quota /E:6"), 6);
    }
    EXPECT_EQ(system.failures(), 1);
    EXPECT_EQ(SplitLines(dir_.ReadFile("tavrel.log")).size(),
              c.taken_back ? 1u : 5u);
    if (!c.told) {
      EXPECT_TRUE(record.entries().empty());
      continue;
    }
    ASSERT_EQ(record.entries().size(), 1u);
    EXPECT_EQ(record.entries()[0].kind, *c.told);
    EXPECT_EQ(record.entries()[0].reason, DosError::kDiskFull);
  }
}

}  // namespace
}  // namespace tavrel
