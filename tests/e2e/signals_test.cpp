// The built program under the signals and timers of its callers: a stop
// (a supervisor's SIGTERM at its time limit, a closed terminal's SIGHUP,
// Ctrl-C's SIGINT) that lands in the middle of a write of the log, a
// listing too slow to wait for, a caller's watchdog timer while another
// run holds the log's lock, and a caller's blocked and pending signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.hpp"
#include "run_binary.hpp"
#include "testing/temp_dir.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

constexpr long kTmpfsMagic = 0x01021994;

bool EndsInAWholeLine(const std::string& log) {
  return log.empty() ||
         (log.size() >= 2 && log.substr(log.size() - 2) == "\r\n");
}

// A tmpfs of the test's own under `dir`, or /dev/shm where that is one;
// empty where there is none to be had.
class Tmpfs {
 public:
  explicit Tmpfs(TempDir& dir) {
    const std::string point = dir.Path("tmpfs");
    dir.MakeDirectory("tmpfs");
    if (::mount("tavrel-test", point.c_str(), "tmpfs", 0, "mode=0777") == 0) {
      mounted_ = point;
      path_ = point;
      return;
    }
    struct statfs info {};
    if (::statfs("/dev/shm", &info) == 0 && info.f_type == kTmpfsMagic) {
      shm_.emplace();
      path_ = "/dev/shm/tavrel-signals-" + std::to_string(::getpid());
      ::mkdir(path_.c_str(), 0777);
    }
  }
  ~Tmpfs() {
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    if (shm_) {
      ::unlink((path_ + "/k.log").c_str());
      ::rmdir(path_.c_str());
    }
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string mounted_;
  std::optional<int> shm_;
  std::string path_;
};

// A stop the moment the log grows, in its first write: the run ends at a
// line boundary, so the log ends in a whole line, whatever the signal and
// the file system (the signals are held from the lock to the end of each
// block's write). A listing of 30,000 files is over 1 MiB: it goes in two
// blocks, the stop landing in the first.
TEST(SignalsTest, AStopInTheMiddleOfAWriteLeavesWholeLines) {
  TempDir dir;
  MakeEmptyFiles(dir, "big", 30000);
  const std::string spec = "/D:" + dir.Path("big") + "/*.dat";
  Tmpfs tmpfs(dir);
  struct Place {
    std::string name;
    std::string directory;
  };
  std::vector<Place> places = {{"the test's disk", dir.Path("disk")}};
  dir.MakeDirectory("disk");
  if (!tmpfs.path().empty()) places.push_back({"tmpfs", tmpfs.path()});
  constexpr int kTries = 30;
  const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    int stopped = 0;
    int cut = 0;
    for (int n = 0; n < kTries; ++n) {
      const int signal_number = kSignals[n % 3];
      const std::string log = place.directory + "/k.log";
      ::unlink(log.c_str());
      const RunResult result =
          RunBinary(HelperPath("signal_on_growth"),
                    {log, std::to_string(signal_number), TavrelBinary(), "cut",
                     "/O:k.log", spec},
                    InDirectory(place.directory));
      if (result.exit_code == 128 + signal_number) ++stopped;
      if (!EndsInAWholeLine(ReadHostFile(log))) ++cut;
    }
    std::printf("%s: %d of %d runs stopped at the log's growth, %d cut\n",
                place.name.c_str(), stopped, kTries, cut);
    EXPECT_EQ(cut, 0) << "tries whose log ends in a cut line";
    // The signal came while the run was still writing.
    EXPECT_GT(stopped, 0);
  }
}

// A listing over a slow directory (each entry a link through a chain of
// links, each of some two thousand "." steps: some 0.5 ms to look at) is
// stopped as soon as the log grows: what grew it is the head of the
// entry, written out a second after it was formed, while the searches
// ran on; none of the listing had been reached.
TEST(SignalsTest, AListingTooSlowToWaitForLeavesTheHeadInTheLog) {
  TempDir dir;
  dir.MakeDirectory("chain");
  dir.MakeDirectory("slow");
  dir.WriteFile("target.dat", "");
  constexpr int kLinks = 8;
  const std::string steps = "." + [] {
    std::string dots;
    for (int i = 0; i < 1900; ++i) dots += "/.";
    return dots;
  }();
  for (int k = 0; k < kLinks; ++k) {
    const std::string next =
        k + 1 < kLinks ? "l" + std::to_string(k + 1) : "../target.dat";
    ASSERT_EQ(::symlink((steps + "/" + next).c_str(),
                        dir.Path("chain/l" + std::to_string(k)).c_str()),
              0);
  }
  for (int i = 0; i < 4000; ++i) {
    ASSERT_EQ(
        ::symlink(
            "../chain/l0",
            dir.Path("slow/f" + std::to_string(10000 + i) + ".dat").c_str()),
        0);
  }
  const std::string log = dir.Path("tavrel.log");
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunBinary(
      HelperPath("signal_on_growth"),
      {log, std::to_string(SIGTERM), TavrelBinary(), "slow", "/D:slow/*.dat"},
      InDirectory(dir.path()));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exit_code, 128 + SIGTERM);
  const std::vector<std::string> lines = SplitLines(ReadHostFile(log));
  ASSERT_EQ(lines.size(), 3u) << "the head alone";
  EXPECT_EQ(lines[0], std::string(79, '='));
  EXPECT_EQ(lines[2], "slow /D:slow/*.dat");
  // The head is written a second after it was formed, not before.
  EXPECT_GE(took, std::chrono::milliseconds(1000));
}

// A script's watchdog (an interval timer of 1 second, whose SIGALRM ends
// what it runs) while another run holds the log's lock for longer: the
// wait for the lock keeps to a timer of its own, so the caller's fires on
// time and ends the run as it would end any program.
TEST(SignalsTest, ACallersTimerFiresOnTimeWhileTheRunWaitsForTheLock) {
  TempDir dir;
  const int held = HoldLogLock(dir.Path("tavrel.log"));
  RunOptions options = InDirectory(dir.path());
  options.in_child = [] {
    struct itimerval watchdog {};
    watchdog.it_value.tv_sec = 1;
    ::setitimer(ITIMER_REAL, &watchdog, nullptr);
  };
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunBinary(TavrelBinary(), {"watched"}, options);
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(held);
  EXPECT_EQ(result.signal, SIGALRM);
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(2400));
}

// A caller that blocks SIGTERM and SIGALRM, and has a SIGALRM pending: the
// run waits for a lock held for half a second, writes its head, and runs a
// child. The run's own mask is still the caller's after that write (and the
// two write failures it blocks, SIGPIPE and SIGXFSZ), the SIGALRM is still
// pending for it, and a child starts with the caller's mask.
TEST(SignalsTest, ACallersBlockedAndPendingSignalsStayAsTheyWere) {
  TempDir dir;
  RunOptions options = InDirectory(dir.path());
  options.in_child = [] {
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGTERM);
    ::sigaddset(&blocked, SIGALRM);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    ::kill(::getpid(), SIGALRM);
  };
  const int held = HoldLogLock(dir.Path("tavrel.log"));
  std::thread release([held] {
    ::usleep(500000);
    ::close(held);
  });
  const RunResult result =
      RunBinary(TavrelBinary(),
                {"masked", "/R:/bin/sh", "-c",
                 "grep -E '^(SigBlk|ShdPnd)' /proc/$PPID/status"},
                options);
  release.join();
  EXPECT_EQ(result.exit_code, 0);
  // SIGPIPE 13, SIGALRM 14, SIGTERM 15, SIGXFSZ 25.
  EXPECT_NE(result.output.find("ShdPnd:\t0000000000002000\n"
                               "SigBlk:\t0000000001007000\n"),
            std::string::npos)
      << result.output;
  const RunResult child =
      RunBinary(TavrelBinary(), {"/R:" + HelperPath("child_state")}, options);
  EXPECT_NE(child.output.find("\r\nmask " + std::to_string(SIGALRM) + " " +
                              std::to_string(SIGTERM) + "\r\n"),
            std::string::npos)
      << child.output;
}

}  // namespace
}  // namespace tavrel
