// The built program under faults of its surroundings: a log that cannot be
// written or opened, a screen that is closed or whose reader has gone, and
// (in the tests further down) children and directories that fail. Each case
// checks the exact bytes that remain on the screen and in the log, and the
// exit code.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/log_channel.hpp"
#include "date_line.hpp"
#include "fixtures.hpp"
#include "run_binary.hpp"
#include "testing/temp_dir.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

const std::string kSeparator = std::string(79, '=') + "\r\n";

// `text` with every date and time line replaced by "<date>", so that whole
// outputs can be compared byte for byte.
std::string MaskDates(std::string_view text) {
  std::string masked;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    end = end == std::string_view::npos ? text.size() : end;
    const std::string_view line = text.substr(start, end - start);
    masked += IsDateLine(line) ? "<date>" : line;
    masked += text.substr(end, 2);
    start = end + 2;
  }
  return masked;
}

// A log entry as written for the command tail `tail`, with its date line
// masked, followed by the `lines` of the run (each without CR LF).
std::string Entry(std::string_view tail,
                  std::initializer_list<std::string_view> lines = {}) {
  std::string entry(kSeparator);
  entry += "<date>\r\n";
  entry += tail;
  entry += "\r\n";
  for (std::string_view line : lines) {
    entry += line;
    entry += "\r\n";
  }
  return entry;
}

// The run every log fault test makes: a few words and an exit level, so that
// the exit code shows that the run went on to its end.
const std::vector<std::string> kWords = {"Nightly", "backup", "/E:7"};
const std::string kTail = "Nightly backup /E:7";
const std::string kExitLine = "ERRORLEVEL set on exit is:  7 ";

// The line on standard error for an entry that does not reach `log`.
std::string LostEntryLine(std::string_view log, std::string_view reason,
                          bool rest = false) {
  return "tavrel: cannot write " + std::string(log) + " (" +
         std::string(reason) +
         (rest ? "): the rest of this entry is on the screen only\n"
               : "): this entry is on the screen only\n");
}

class LogFaultTest : public ::testing::Test {
 protected:
  RunResult Run(RunOptions options = {}) {
    if (options.working_directory.empty()) {
      options.working_directory = dir_.path();
    }
    return RunBinary(TavrelBinary(), kWords, options);
  }
  std::string Log() const { return dir_.ReadFile("tavrel.log"); }

  // The screen of a run whose log copies all went nowhere: every line
  // is still there.
  static std::string FullScreen() {
    return BannerLine() + Entry(kTail, {kExitLine});
  }

  TempDir dir_;
};

TEST_F(LogFaultTest, LogOnAFullDeviceKeepsTheScreenAndTheExitCode) {
  ASSERT_EQ(::symlink("/dev/full", dir_.Path("tavrel.log").c_str()), 0);
  const RunResult result = Run();
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
  EXPECT_EQ(result.error, LostEntryLine("tavrel.log", "disk full"));
  // The link still names the device; nothing else was created.
  struct stat info {};
  ASSERT_EQ(::lstat(dir_.Path("tavrel.log").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// A file system of one page (4096 bytes) mounted for the test: the log
// holds exactly what fitted, cut in the middle of a line, and a later run
// neither fails nor changes it.
class FullFileSystemTest : public LogFaultTest {
 protected:
  void SetUp() override {
    mount_point_ = dir_.Path("small");
    dir_.MakeDirectory("small");
    if (::mount("tavrel-test", mount_point_.c_str(), "tmpfs", 0,
                "size=4k,mode=0777") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here ("
                   << std::strerror(errno)
                   << "); needs root with CAP_SYS_ADMIN";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }

  std::string mount_point_;
  bool mounted_ = false;
};

// An entry the disk takes only in part is taken back whole: the log keeps
// whole lines, so a later entry starts cleanly on a line of its own.
TEST_F(FullFileSystemTest, AnEntryCutShortIsTakenBackAndTheRunGoesOn) {
  const std::string before = std::string(3998, 'x') + "\r\n";
  dir_.WriteFile("small/tavrel.log", before);
  RunOptions options;
  options.working_directory = mount_point_;
  const RunResult result = Run(options);
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
  EXPECT_EQ(ReadHostFile(mount_point_ + "/tavrel.log"), before);
  EXPECT_EQ(result.error, LostEntryLine("tavrel.log", "disk full"));

  // With room again, the next entry follows the last whole line.
  dir_.WriteFile("small/tavrel.log", "old\r\n");
  const RunResult again = Run(options);
  EXPECT_EQ(again.exit_code, 7);
  EXPECT_EQ(again.error, "");
  EXPECT_EQ(MaskDates(ReadHostFile(mount_point_ + "/tavrel.log")),
            "old\r\n" + Entry(kTail, {kExitLine}));
}

// The same after the wait for a lock that another process holds past the
// bound: the entry written without the lock is taken back too, so the log
// still ends in a whole line.
TEST_F(FullFileSystemTest, AnUnlockedEntryCutShortIsTakenBackToo) {
  const std::string before = std::string(3998, 'x') + "\r\n";
  const std::string log = dir_.WriteFile("small/tavrel.log", before);
  const int held = ::open(log.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  HoldLogLock(held);
  RunOptions options;
  options.working_directory = mount_point_;
  const RunResult result = Run(options);
  ::close(held);
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
  EXPECT_EQ(ReadHostFile(log), before);
  EXPECT_EQ(result.error, LostEntryLine("tavrel.log", "disk full"));
}

TEST_F(LogFaultTest, LogThatIsADirectoryIsLeftAlone) {
  dir_.MakeDirectory("tavrel.log");
  const RunResult result = Run();
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
  EXPECT_EQ(result.error, LostEntryLine("tavrel.log", "access denied"));
  struct stat info {};
  ASSERT_EQ(::stat(dir_.Path("tavrel.log").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(::rmdir(dir_.Path("tavrel.log").c_str()), 0) << "not empty";
}

// The log name leads into a directory that does not exist (here through a
// dangling symbolic link): nothing is created anywhere.
TEST_F(LogFaultTest, LogInAMissingDirectoryIsNotCreated) {
  ASSERT_EQ(::symlink("nodir/tavrel.log", dir_.Path("tavrel.log").c_str()), 0);
  const RunResult result = Run();
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
  EXPECT_EQ(result.error, LostEntryLine("tavrel.log", "file not found"));
  struct stat info {};
  EXPECT_NE(::stat(dir_.Path("nodir").c_str(), &info), 0);
}

// A screen that cannot be written: closed (also with descriptors 0 and 2
// closed), or a pipe whose reader has gone. The program must not die of
// SIGPIPE, and a closed descriptor 1 must never go to the log when it is
// opened (the lowest free descriptor): the log would then hold every line
// twice. The log is complete and the exit code kept.
TEST_F(LogFaultTest, ScreenThatCannotBeWrittenLeavesTheLogAndTheExitCode) {
  struct ScreenCase {
    StdoutKind kind;
    std::vector<int> also_closed;
  };
  const ScreenCase cases[] = {{StdoutKind::kClosed, {}},
                              {StdoutKind::kClosed, {0, 2}},
                              {StdoutKind::kBrokenPipe, {}}};
  for (const ScreenCase& c : cases) {
    RunOptions options;
    options.stdout_kind = c.kind;
    options.closed_descriptors = c.also_closed;
    const RunResult result = Run(options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 7);
    EXPECT_EQ(MaskDates(Log()), Entry(kTail, {kExitLine}));
    ::unlink(dir_.Path("tavrel.log").c_str());
  }
}

// A child started with the caller's screen closed finds it open on
// /dev/null: what it opens cannot land there and take its output.
TEST_F(LogFaultTest, AChildGetsAClosedScreenOpenOnDevNull) {
  RunOptions options = InDirectory(dir_.path());
  options.stdout_kind = StdoutKind::kClosed;
  const RunResult result = RunBinary(
      TavrelBinary(),
      {"x", "/R:/bin/sh", "-c", "echo $(readlink /proc/$$/fd/1) >seen"},
      options);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(dir_.ReadFile("seen"), "/dev/null\n");
}

// --help and --version to a screen that cannot take them still end with 0
// and create no log.
TEST_F(LogFaultTest, HelpAndVersionToABrokenScreenEndWithZero) {
  const StdoutKind kinds[] = {StdoutKind::kClosed, StdoutKind::kBrokenPipe,
                              StdoutKind::kFile};
  for (const char* word : {"--help", "--version"}) {
    for (StdoutKind kind : kinds) {
      RunOptions options = InDirectory(dir_.path());
      options.stdout_kind = kind;
      options.stdout_file = "/dev/full";
      const RunResult result = RunBinary(TavrelBinary(), {word}, options);
      EXPECT_EQ(result.signal, 0) << word;
      EXPECT_EQ(result.exit_code, 0) << word;
      EXPECT_EQ(Log(), "<missing>") << word;
    }
  }
}

// The log names a directory that does not exist, or a drive that does
// not: the run keeps its log in the working directory, whole, and its exit
// code, and says on standard error where the entry went instead (control
// characters of the word shown as "?").
TEST_F(LogFaultTest, LogLocationInAMissingDirectoryKeepsThePreviousLog) {
  struct RefusedCase {
    std::string word;
    std::string shown;
    std::string reason;
  };
  const RefusedCase cases[] = {
      {"/O:nodir/x.log", "/O:nodir/x.log", "path not found"},
      {"/O:no\x1b[2Jdir/x.log", "/O:no?[2Jdir/x.log", "path not found"},
      {"/O:Q:\\x.log", "/O:Q:\\x.log", "no such drive"},
  };
  for (const RefusedCase& c : cases) {
    const std::vector<std::string> words = {"Nightly", c.word, "/E:7"};
    const RunResult result =
        RunBinary(TavrelBinary(), words, InDirectory(dir_.path()));
    const std::string entry =
        Entry("Nightly " + c.shown + " /E:7", {kExitLine});
    EXPECT_EQ(result.exit_code, 7);
    EXPECT_EQ(MaskDates(result.output), BannerLine() + entry);
    EXPECT_EQ(MaskDates(Log()), entry);
    EXPECT_EQ(result.error, "tavrel: " + c.shown + " refused (" + c.reason +
                                "): this entry goes to tavrel.log\n");
    ::unlink(dir_.Path("tavrel.log").c_str());
  }
  struct stat info {};
  EXPECT_NE(::stat(dir_.Path("nodir").c_str(), &info), 0);
}

// A file size limit (ulimit -f) is a full disk to the program: a write past
// it is cut, and the run goes on to its end with its exit code, rather than
// being ended by SIGXFSZ. A child still gets the signal's default action,
// as it would without tavrel.
TEST_F(LogFaultTest, FileSizeLimitIsAFullDisk) {
  constexpr rlim_t kLimit = 1024;
  RunOptions options = InDirectory(dir_.path());
  options.in_child = [] {
    const struct rlimit limit = {kLimit, kLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
  };
  const std::string before = std::string(1018, 'x') + "\r\n";
  dir_.WriteFile("tavrel.log", before);
  const RunResult result = Run(options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
  EXPECT_EQ(Log(), before) << "the entry that did not fit is taken back";

  // The screen is a file under the same limit, and the child fills it.
  ::unlink(dir_.Path("tavrel.log").c_str());
  options.stdout_kind = StdoutKind::kFile;
  options.stdout_file = dir_.Path("screen");
  const std::string helper = HelperPath("screen_lines");
  const std::string command = helper + " big 200 0 0";
  const RunResult child = RunBinary(
      TavrelBinary(), {"/R:" + helper, "big", "200", "0", "0"}, options);
  EXPECT_EQ(child.signal, 0);
  EXPECT_EQ(child.exit_code, 128 + SIGXFSZ);
  const std::string code = " " + std::to_string(128 + SIGXFSZ) + " ";
  EXPECT_EQ(MaskDates(Log()),
            Entry("/R:" + command,
                  {"Execute File :" + command,
                   "Returned from File :" + command + " with ERRORCODE " + code,
                   "ERRORLEVEL set on exit is: " + code}));
  EXPECT_EQ(dir_.ReadFile("screen").size(), kLimit);
}

// Another process holds the log's lock and does not let go: the run waits
// for the bound, then writes its whole entry without the lock, and ends
// within twice the bound. The Ctrl-Z bytes it may not cut stay; its entry
// starts on a line of its own after them.
TEST_F(LogFaultTest, ALockHeldByAnotherProcessIsWaitedForWithinTheBound) {
  dir_.WriteFile("tavrel.log", "old\r\n\x1a");
  const int held = ::open(dir_.Path("tavrel.log").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  HoldLogLock(held);
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = Run();
  const auto waited = std::chrono::steady_clock::now() - start;
  ::close(held);
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
  EXPECT_EQ(MaskDates(Log()), "old\r\n\x1a\r\n" + Entry(kTail, {kExitLine}));
  EXPECT_EQ(result.error, "");
  EXPECT_GE(waited, std::chrono::milliseconds(kLogLockWaitMilliseconds));
  EXPECT_LT(waited, std::chrono::milliseconds(2 * kLogLockWaitMilliseconds));
}

// A FIFO as the log: with a reader, it gets the entry; with none, the log
// cannot be opened and the run neither waits nor fills it for itself.
TEST_F(LogFaultTest, AFifoLogIsWrittenToItsReaderOrNotAtAll) {
  ASSERT_EQ(::mkfifo(dir_.Path("tavrel.log").c_str(), 0644), 0);
  std::string read;
  std::thread reader([&] {
    const int fd = ::open(dir_.Path("tavrel.log").c_str(), O_RDONLY);
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) {
      read.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
  });
  // The reader's open waits for a writer; the run's open waits for none.
  const int keep_open = ::open(dir_.Path("tavrel.log").c_str(), O_WRONLY);
  ASSERT_GE(keep_open, 0);
  RunResult result = Run();
  ::close(keep_open);
  reader.join();
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
  EXPECT_EQ(MaskDates(read), Entry(kTail, {kExitLine}));

  const auto start = std::chrono::steady_clock::now();
  result = Run();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), FullScreen());
}

// Options that end the run with SIGALRM after `seconds`: a run that hangs
// fails the test instead of holding it up.
RunOptions WithinSeconds(const std::string& directory, unsigned seconds) {
  RunOptions options = InDirectory(directory);
  options.in_child = [seconds] { ::alarm(seconds); };
  return options;
}

// A FIFO log whose reader stops reading (it stays, and reads nothing): a
// run's entry of over 64 KiB fills the pipe, and its write gives up after
// 3 seconds without progress, the rest of the entry on the screen with the
// line that says so; a second run, started meanwhile, waits out its 3
// seconds for the lock the first holds, then gives up on its write the
// same way. Neither hangs; both keep their exit codes.
TEST_F(LogFaultTest, AFifoWhoseReaderStopsReadingHoldsNoRunForever) {
  MakeEmptyFiles(dir_, "many", 3000);
  const int reader = MakeFifoWithReader(dir_.Path("tavrel.log"));
  RunResult second;
  std::chrono::steady_clock::duration second_took{};
  std::thread later([&] {
    ::usleep(500000);
    const auto start = std::chrono::steady_clock::now();
    second = RunBinary(TavrelBinary(), kWords, WithinSeconds(dir_.path(), 30));
    second_took = std::chrono::steady_clock::now() - start;
  });
  const auto start = std::chrono::steady_clock::now();
  const RunResult first =
      RunBinary(TavrelBinary(), {"stuck", "/D:many/*.dat", "/E:7"},
                WithinSeconds(dir_.path(), 30));
  const auto first_took = std::chrono::steady_clock::now() - start;
  later.join();
  ::close(reader);
  EXPECT_EQ(first.signal, 0) << "stopped by its time limit";
  EXPECT_EQ(first.exit_code, 7);
  EXPECT_EQ(first.error,
            LostEntryLine("tavrel.log", "stalled for 3 seconds", true));
  EXPECT_EQ(second.signal, 0) << "stopped by its time limit";
  EXPECT_EQ(second.exit_code, 7);
  EXPECT_EQ(MaskDates(second.output), FullScreen());
  EXPECT_EQ(second.error, LostEntryLine("tavrel.log", "stalled for 3 seconds"));
  // Each gives up 3 seconds after its last progress; the second waited 3
  // seconds for the lock first. Margins for a busy machine.
  EXPECT_LT(first_took, std::chrono::seconds(15));
  EXPECT_LT(second_took, std::chrono::seconds(20));
}

// A FIFO's reader that keeps reading, however slowly, is no stalled one:
// the whole entry reaches it.
TEST_F(LogFaultTest, AFifoWhoseReaderReadsSlowlyGetsTheWholeEntry) {
  MakeEmptyFiles(dir_, "many", 3000);
  const int reader = MakeFifoWithReader(dir_.Path("tavrel.log"));
  std::string read;
  std::atomic<bool> done{false};
  std::thread slow([&] {
    char piece[16384];
    while (!done) {
      ::usleep(400000);
      ssize_t count;
      while ((count = ::read(reader, piece, sizeof piece)) > 0) {
        read.append(piece, static_cast<std::size_t>(count));
        ::usleep(400000);
      }
    }
  });
  const RunResult result =
      RunBinary(TavrelBinary(), {"slow", "/D:many/*.dat", "/E:7"},
                WithinSeconds(dir_.path(), 60));
  done = true;
  slow.join();
  ::close(reader);
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(read, result.output.substr(BannerLine().size()));
}

// The line on standard error names the reason the system gave: no inode
// left for a new log is a full disk; a name longer than the system takes
// is one; no descriptor left for the /O word's check is that (the word is
// refused for it, and the log cannot be opened either); a FIFO whose
// reader left in the middle of the entry has no reader for the rest.
TEST_F(LogFaultTest, TheLineSaysWhyTheEntryIsLost) {
  // A file system with one inode besides its root, taken.
  const std::string small = dir_.Path("small");
  dir_.MakeDirectory("small");
  if (::mount("tavrel-test", small.c_str(), "tmpfs", 0,
              "size=64k,nr_inodes=2,mode=0777") == 0) {
    dir_.WriteFile("small/taken", "");
    RunResult result = Run(InDirectory(small));
    ::umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(result.exit_code, 7);
    EXPECT_EQ(result.error, LostEntryLine("tavrel.log", "disk full"));
  } else {
    std::printf(
        "no tmpfs of our own here: the case of no inode left is not "
        "tried\n");
  }

  const std::string long_name(300, 'n');
  RunResult result =
      RunBinary(TavrelBinary(), {"x", "/O:" + long_name + ".log"},
                InDirectory(dir_.path()));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.error, LostEntryLine(dir_.path() + "/" + long_name + ".log",
                                        "name too long"));

#ifndef __SANITIZE_ADDRESS__
  // (A program built with the sanitizer loads its library with a
  // descriptor of its own, which three do not leave.)
  RunOptions three = InDirectory(dir_.path());
  three.in_child = [] {
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    const struct rlimit limit = {3, 3};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
  };
  // A program that loads shared libraries before it runs (the Debian
  // package's) needs a descriptor for that and never starts under three.
  if (RunBinary(TavrelBinary(), {"--version"}, three).exit_code == 0) {
    result = RunBinary(TavrelBinary(), {"x", "/O:other.log"}, three);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.error,
              "tavrel: /O:other.log refused (too many open files): this "
              "entry goes to tavrel.log\n" +
                  LostEntryLine("tavrel.log", "too many open files"));
  } else {
    std::printf(
        "the program does not start under three descriptors: the case of "
        "none left is not tried\n");
  }
#endif

  MakeEmptyFiles(dir_, "many", 3000);
  const int reader = MakeFifoWithReader(dir_.Path("fifo.log"));
  std::thread leaves([reader] {
    // Once the pipe holds some of the entry: a part of it, and gone.
    char piece[100];
    while (::read(reader, piece, sizeof piece) <= 0) ::usleep(1000);
    ::close(reader);
  });
  result = RunBinary(TavrelBinary(), {"x", "/O:fifo.log", "/D:many/*.dat"},
                     WithinSeconds(dir_.path(), 30));
  leaves.join();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.error,
            LostEntryLine(dir_.path() + "/fifo.log", "no reader", true));
}

// A long run of Ctrl-Z bytes is cut, and a line another program appends
// meanwhile (taking no lock) is never cut away with it.
TEST_F(LogFaultTest, ALongCtrlZTailIsCutAndKeepsAnotherWritersLine) {
  const std::string tail(20 << 20, '\x1a');
  dir_.WriteFile("tavrel.log", "old\r\n" + tail);
  RunResult result = Run();
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(Log()), "old\r\n" + Entry(kTail, {kExitLine}));

  dir_.WriteFile("tavrel.log", "old\r\n" + tail);
  // The other writer allocates nothing while the run is being started: a
  // fork while another thread holds the allocator's lock could hang.
  const std::string log_path = dir_.Path("tavrel.log");
  const std::string line = "theirs\r\n";
  ssize_t line_written = 0;
  std::thread writer([&] {
    ::usleep(2000);
    const int fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND);
    line_written = ::write(fd, line.data(), line.size());
    ::close(fd);
  });
  result = Run();
  writer.join();
  EXPECT_EQ(line_written, static_cast<ssize_t>(line.size()));
  EXPECT_EQ(result.exit_code, 7);
  // Before the cut the line stops it; after the cut it follows the entry.
  const std::string log = MaskDates(Log());
  const std::string entry = Entry(kTail, {kExitLine});
  EXPECT_TRUE(log == "old\r\n" + tail + "theirs\r\n" + entry ||
              log == "old\r\n" + entry + "theirs\r\n")
      << log.size();
}

// Four descriptors (ulimit -n 4): the standard handles and the log. The
// /O check gives back what it opened, and the time zone (a file named by
// TZ here) is read before the log takes the last one, so the entry lands
// with the local time.
TEST_F(LogFaultTest, FourDescriptorsAreEnoughForAnEntryInLocalTime) {
  const char* const kZone = "/usr/share/zoneinfo/Asia/Tokyo";
  if (::access(kZone, R_OK) != 0) GTEST_SKIP() << "no " << kZone;
  const std::string zone = std::string(":") + kZone;
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
  // The date and time line as the zone gives it now, read from the clock
  // the program reads (time() may lag it by a tick, a second behind just
  // after a second begins).
  const auto now = [] {
    struct timespec clock {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    struct tm local {};
    ::localtime_r(&clock.tv_sec, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S", &local);
    return std::string(text);
  };
  RunOptions options = InDirectory(dir_.path());
  options.in_child = [] {
    // Only the standard handles are open, whatever the test runner left.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    const struct rlimit limit = {4, 4};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
  };
  const std::string before = now();
  const RunResult result =
      RunBinary(TavrelBinary(), {"x", "/O:lim.log"}, options);
  const std::string after = now();
  ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.error, "");
  const std::string log = dir_.ReadFile("lim.log");
  ASSERT_EQ(MaskDates(log), Entry("x /O:lim.log"));
  const std::string date = log.substr(kSeparator.size(), before.size());
  EXPECT_TRUE(date >= before && date <= after)
      << date << " not between " << before << " and " << after;
}

// Memory refused while the words are read (100,000 of them under a 4 MB
// address space): the documented end, exit status 255 with nothing on
// standard error, and the log as it was.
// Options for a run in `directory` under an address-space limit (ulimit -v)
// of `bytes`.
RunOptions UnderAddressLimit(const std::string& directory, rlim_t bytes) {
  RunOptions options = InDirectory(directory);
  options.in_child = [bytes] {
    const struct rlimit limit = {bytes, bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
  };
  return options;
}

TEST_F(LogFaultTest, MemoryRefusedWhileTheWordsAreReadEndsWith255) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit a ulimit -v";
#endif
  // The smallest limit, in steps of 256 KiB, under which the program runs
  // a short tail at all: the static program needs less of it than one
  // that loads shared libraries first.
  rlim_t enough = 1 << 20;
  while (enough < (rlim_t{256} << 20) &&
         RunBinary(TavrelBinary(), {"/E:7"},
                   UnderAddressLimit(dir_.path(), enough))
                 .exit_code != 7) {
    enough += 256 << 10;
  }
  ::unlink(dir_.Path("tavrel.log").c_str());
  dir_.WriteFile("tavrel.log", "old\r\n");
  // The words on the stack at the start, and a megabyte beside them; as
  // they are read they need some megabytes more.
  std::vector<std::string> words = {"x"};
  rlim_t stack = 0;
  for (int i = 1; i <= 100000; ++i) {
    words.push_back(std::to_string(i));
    stack += words.back().size() + 1 + sizeof(char*);
  }
  const RunResult result =
      RunBinary(TavrelBinary(), words,
                UnderAddressLimit(dir_.path(), enough + stack + (1 << 20)));
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 255) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(Log(), "old\r\n");
}

// The run under a limit of `kilobytes` of address space, standard error
// to the file `errors`.
RunResult RunInAddressSpace(const std::vector<std::string>& words,
                            const std::string& directory,
                            const std::string& errors, rlim_t kilobytes) {
  RunOptions options = InDirectory(directory);
  options.in_child = [&errors, kilobytes] {
    const struct rlimit limit = {kilobytes << 10, kilobytes << 10};
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, 2) < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
      ::_exit(125);
    }
  };
  return RunBinary(TavrelBinary(), words, options);
}

// A listing under a memory limit (ulimit -v) too small for it: the run
// ends as it would without the limit, the listing shows its heading, the
// entries that fitted, in order, and how many it left out, and nothing
// reaches standard error. A listing is written out as it grows past 1 MiB,
// so it needs little more than that: the limit is what a run without a
// listing needs, and half a MiB beside.
TEST_F(LogFaultTest, AListingUnderAMemoryLimitSaysWhatItLeftOut) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit a ulimit -v";
#endif
  dir_.MakeDirectory("many");
  constexpr int kFiles = 30000;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name =
        dir_.Path("many/" + std::to_string(100000 + i) + std::string(230, 'n'));
    ::close(::open(name.c_str(), O_WRONLY | O_CREAT, 0644));
  }
  const std::vector<std::string> words = {"Nightly", "backup", "/D:many/*",
                                          "/E:7"};
  const RunResult whole =
      RunBinary(TavrelBinary(), words, InDirectory(dir_.path()));
  ::unlink(dir_.Path("tavrel.log").c_str());
  const std::string errors = dir_.Path("errors");
  rlim_t least = 512;
  while (
      least < (64 << 10) &&
      RunInAddressSpace({"x", "/E:7"}, dir_.path(), errors, least).exit_code !=
          7) {
    least += 256;
  }
  ::unlink(dir_.Path("tavrel.log").c_str());
  const RunResult limited =
      RunInAddressSpace(words, dir_.path(), errors, least + 512);
  EXPECT_EQ(limited.exit_code, 7);
  EXPECT_EQ(dir_.ReadFile("errors"), "");
  EXPECT_EQ(limited.output.substr(BannerLine().size()),
            dir_.ReadFile("tavrel.log"));

  const std::vector<std::string> all = SplitLines(whole.output);
  const std::vector<std::string> shown = SplitLines(limited.output);
  ASSERT_EQ(all.size(), 4u + 1 + kFiles + 1);
  ASSERT_GE(shown.size(), 4u + 1 + 2);
  const std::size_t fitted = shown.size() - 4 - 1 - 2;
  ASSERT_LT(fitted, static_cast<std::size_t>(kFiles));
  EXPECT_EQ(shown[4], all[4]) << "the heading";
  EXPECT_TRUE(std::equal(shown.begin() + 5, shown.begin() + 5 + fitted,
                         all.begin() + 5))
      << "the entries that fitted, in order";
  EXPECT_EQ(shown[shown.size() - 2],
            "Files not listed : " + std::to_string(kFiles - fitted) + " ");
  EXPECT_EQ(shown.back(), kExitLine);
}

// Faults that only a user without root rights meets (root may read and
// write anything). Run as root, the program runs as "nobody"; run as any
// other user, it runs as that user.
class UnprivilegedFaultTest : public ::testing::Test {
 protected:
  static constexpr int kNobody = 65534;

  void SetUp() override {
    // The directory is the user's working directory: open it to them.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    if (::geteuid() == 0) {
      options_.user_id = kNobody;
      options_.group_id = kNobody;
    }
    options_.working_directory = dir_.path();
    dir_.MakeDirectory("probe");
    ::chmod(dir_.Path("probe").c_str(), 0777);
    RunOptions probe = options_;
    probe.working_directory = dir_.Path("probe");
    if (RunBinary(TavrelBinary(), {"probe"}, probe).exit_code != 0) {
      GTEST_SKIP() << "the program cannot run as an unprivileged user here "
                      "(no setuid, or the binary or the temporary directory "
                      "is out of that user's reach)";
    }
  }

  RunResult Run(const std::vector<std::string>& words) {
    return RunBinary(TavrelBinary(), words, options_);
  }

  TempDir dir_;
  RunOptions options_;
};

// A log the user may write but not read: written after its last byte as
// it stands (its Ctrl-Z bytes cannot be looked at), never lost.
TEST_F(UnprivilegedFaultTest, ALogTheUserMayWriteButNotReadIsWritten) {
  dir_.WriteFile("tavrel.log", "old\r\n\x1a");
  ASSERT_EQ(::chmod(dir_.Path("tavrel.log").c_str(), 0222), 0);
  const RunResult result = Run({"Write", "only", "/E:7"});
  EXPECT_EQ(result.exit_code, 7);
  ::chmod(dir_.Path("tavrel.log").c_str(), 0644);
  EXPECT_EQ(MaskDates(dir_.ReadFile("tavrel.log")),
            "old\r\n\x1a" + Entry("Write only /E:7", {kExitLine}));
}

// Without a /dev/null to put in the place of a closed standard output (a
// bare container or chroot), that place must still never go to the log:
// the log would get every line twice. Here /dev/null is made unusable for
// the run by mounting an unreadable file over it, in a mount namespace of
// the run's own.
TEST_F(UnprivilegedFaultTest, ClosedScreenWithoutDevNullNeverBecomesTheLog) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hide /dev/null";
  const std::string blocker = dir_.WriteFile("no-null", "");
  ASSERT_EQ(::chmod(blocker.c_str(), 0), 0);
  options_.stdout_kind = StdoutKind::kClosed;
  options_.in_child = [&blocker] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(blocker.c_str(), "/dev/null", nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(125);
    }
  };
  const RunResult result = Run({"No", "null", "/E:7"});
  if (result.exit_code == 125) {
    GTEST_SKIP() << "cannot make a mount namespace here";
  }
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(dir_.ReadFile("tavrel.log")),
            Entry("No null /E:7", {kExitLine}));
}

// /D of a directory the user may not read: the heading alone, and the run
// goes on to its end.
TEST_F(UnprivilegedFaultTest, UnreadableDirectoryListsNothing) {
  dir_.MakeDirectory("secret");
  dir_.WriteFile("secret/hidden.txt", "x");
  ASSERT_EQ(::chmod(dir_.Path("secret").c_str(), 0311), 0);  // no reading
  const RunResult result = Run({"Audit", "/D:secret/*.*", "/E:7"});
  const std::string entry = Entry("Audit /D:secret/*.* /E:7",
                                  {"Files matching :secret/*.*", kExitLine});
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(MaskDates(result.output), BannerLine() + entry);
  EXPECT_EQ(MaskDates(dir_.ReadFile("tavrel.log")), entry);
}

// A log the user may not write, and a log location in a directory the user
// may not write to: every screen line is there, the log copies are lost,
// nothing is changed or created, and the exit code is kept.
TEST_F(UnprivilegedFaultTest, LogThatCannotBeWrittenLosesOnlyTheLogCopies) {
  dir_.WriteFile("tavrel.log", "old entry\r\n");
  ASSERT_EQ(::chmod(dir_.Path("tavrel.log").c_str(), 0444), 0);
  dir_.MakeDirectory("locked");
  ASSERT_EQ(::chmod(dir_.Path("locked").c_str(), 0555), 0);
  const std::vector<std::string> kTails[] = {
      {"Read-only", "log", "/E:7"},
      {"Closed", "directory", "/O:locked/x.log", "/E:7"},
  };
  for (const std::vector<std::string>& words : kTails) {
    std::string tail;
    for (const std::string& word : words)
      tail += (tail.empty() ? "" : " ") + word;
    const RunResult result = Run(words);
    EXPECT_EQ(result.exit_code, 7) << tail;
    EXPECT_EQ(MaskDates(result.output),
              BannerLine() + Entry(tail, {kExitLine}));
  }
  EXPECT_EQ(dir_.ReadFile("tavrel.log"), "old entry\r\n");
  EXPECT_EQ(dir_.ReadFile("locked/x.log"), "<missing>");
}

// Children that fail: the "Execute File" line is in the log before the
// child starts, the closing lines after it ended, whatever became of it.
class ChildFaultTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// The parent of process `pid`, from /proc.
pid_t ParentOf(pid_t pid) {
  const std::string stat =
      ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
  // "pid (name) state ppid ...": the name may hold blanks, not ')'.
  const std::size_t after_name = stat.rfind(')');
  if (after_name == std::string::npos) return -1;
  return static_cast<pid_t>(std::stol(stat.substr(after_name + 4)));
}

// A signal from outside while a child runs (a supervisor's time limit, a
// shutdown, a closed terminal): sent to the child, tavrel logs 128 + N;
// SIGTERM and SIGHUP sent to tavrel itself are passed on to the child,
// and tavrel still waits for it and logs its end, 128 + N, and ends with
// that code rather than dying with the child left running.
TEST_F(ChildFaultTest, ASignalWhileTheChildRunsIsLoggedWithTheChildsEnd) {
  const struct {
    int signal_number;
    bool to_tavrel;
  } cases[] = {{SIGKILL, false}, {SIGTERM, true}, {SIGHUP, true}};
  const std::string helper = HelperPath("wait_for_kill");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal_number) +
                 (c.to_tavrel ? " to tavrel" : " to the child"));
    const std::string pid_file = dir_.Path("child.pid");
    ::unlink(pid_file.c_str());
    ::unlink(dir_.Path("tavrel.log").c_str());
    const std::string command = helper + " " + pid_file;
    std::thread killer([&] {
      // Only once the run has been started: a fork while this thread holds
      // the allocator's lock could hang the child.
      ::usleep(50000);
      for (int tries = 0; tries < 3000; ++tries) {
        const std::string pid = ReadHostFile(pid_file);
        if (pid != "<missing>") {
          const pid_t child = std::stoi(pid);
          ::kill(c.to_tavrel ? ParentOf(child) : child, c.signal_number);
          return;
        }
        ::usleep(10000);
      }
    });
    const RunResult result = RunBinary(
        TavrelBinary(), {"/R:" + helper, pid_file}, InDirectory(dir_.path()));
    killer.join();
    const std::string code = " " + std::to_string(128 + c.signal_number) + " ";
    const std::string entry =
        Entry("/R:" + command,
              {"Execute File :" + command,
               "Returned from File :" + command + " with ERRORCODE " + code,
               "ERRORLEVEL set on exit is: " + code});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 128 + c.signal_number);
    EXPECT_EQ(MaskDates(result.output), BannerLine() + entry);
    EXPECT_EQ(MaskDates(dir_.ReadFile("tavrel.log")), entry);
  }
}

// A screen whose reader has gone: tavrel lives on, the child that writes
// to it dies of SIGPIPE as it would without tavrel, and the log says so.
TEST_F(ChildFaultTest, ChildWritingToABrokenScreenDiesOfSigpipe) {
  const std::string command = HelperPath("print_args") + " hello";
  RunOptions options = InDirectory(dir_.path());
  options.stdout_kind = StdoutKind::kBrokenPipe;
  const RunResult result = RunBinary(
      TavrelBinary(), {"/R:" + HelperPath("print_args"), "hello"}, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 141);
  EXPECT_EQ(MaskDates(dir_.ReadFile("tavrel.log")),
            Entry("/R:" + command,
                  {"Execute File :" + command,
                   "Returned from File :" + command + " with ERRORCODE  141 ",
                   "ERRORLEVEL set on exit is:  141 "}));
}

// A child that does not exist, with the screen closed as well: the log
// holds the whole entry with the start failure, -256 + 2 (file not found),
// and the exit code is its low byte.
TEST_F(ChildFaultTest, MissingChildWithAClosedScreen) {
  RunOptions options = InDirectory(dir_.path());
  options.stdout_kind = StdoutKind::kClosed;
  const RunResult result =
      RunBinary(TavrelBinary(), {"nightly", "/R:nosuch.exe", "-q"}, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(MaskDates(dir_.ReadFile("tavrel.log")),
            Entry("nightly /R:nosuch.exe -q",
                  {"Execute File :nosuch.exe -q",
                   "Returned from File :nosuch.exe -q with ERRORCODE -254 ",
                   "ERRORLEVEL set on exit is: -254 "}));
}

// Standard error without what a sanitizer's runtime adds to it (a warning
// when a child's start fails in this process's memory).
std::string WithoutSanitizerNotes(std::string_view error) {
  std::string kept;
  while (!error.empty()) {
    const std::size_t end = std::min(error.find('\n'), error.size() - 1);
    const std::string_view line = error.substr(0, end + 1);
    error.remove_prefix(end + 1);
    if (line.rfind("==", 0) != 0 && line.rfind("False positive", 0) != 0 &&
        line.rfind("For details see", 0) != 0) {
      kept += line;
    }
  }
  return kept;
}

// A program that cannot be started: the log shows its code and the exit
// code is its low byte, as ever, and one line on standard error says why,
// naming the program as typed.
TEST_F(ChildFaultTest, AStartThatFailsSaysWhyOnStandardError) {
  dir_.MakeDirectory("somedir");
  dir_.WriteFile("text.txt", "not a program\n");
  ::chmod(dir_.Path("text.txt").c_str(), 0755);
  dir_.WriteFile("plain.sh", "#!/bin/sh\n");
  struct StartCase {
    std::string program;
    int exit_code;
    std::string reason;
  };
  const StartCase cases[] = {
      {"nosuch", 2, "file not found"},   {"nodir/x", 3, "path not found"},
      {"somedir", 5, "access denied"},   {"plain.sh", 5, "access denied"},
      {"text.txt", 11, "not a program"},
  };
  for (const StartCase& c : cases) {
    const RunResult result =
        RunBinary(TavrelBinary(), {"x", "/R:" + c.program, "-q"},
                  InDirectory(dir_.path()));
    EXPECT_EQ(result.exit_code, c.exit_code) << c.program;
    EXPECT_EQ(WithoutSanitizerNotes(result.error),
              "tavrel: cannot run " + c.program + " (" + c.reason + ")\n");
  }
  // A child that runs and fails says nothing more than its code.
  const RunResult ran =
      RunBinary(TavrelBinary(), {"x", "/R:" + HelperPath("exit_with"), "2"},
                InDirectory(dir_.path()));
  EXPECT_EQ(ran.exit_code, 2);
  EXPECT_EQ(ran.error, "");
}

}  // namespace
}  // namespace tavrel
