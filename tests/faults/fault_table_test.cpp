// Every scenario of the log under every fault that a call of the files and
// locks roles can meet: for each kind of fault, the Nth call fails, for
// N = 1, 2, 3 ... until a run makes fewer such calls than N (its last run
// has no fault); after each run the log's promises are checked against the
// run without a fault (testing/log_promises.hpp). Every scenario runs on
// the fake machine, whose clock moves only when the run pauses, so a lock
// held past its bound costs no time; the quick ones also on the Linux
// kernel in a temporary directory. The test says how many runs it made.
//
// To add a scenario: a row of kScenarios (and, for something new to set
// up, a field that SetUpFake and RunOnLinux read). To add a kind of
// fault: testing/faulty_files.hpp, then kKinds below.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/program_run.hpp"
#include "core/log_channel.hpp"
#include "platform/linux/linux_kernel.hpp"
#include "testing/fake_kernel.hpp"
#include "testing/faulty_files.hpp"
#include "testing/linux/in_directory.hpp"
#include "testing/linux/system_call_faults.hpp"
#include "testing/log_promises.hpp"
#include "testing/log_trouble_record.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

enum class LogKind { kFile, kMissing, kPipe, kDevice, kWriteOnly };

// Where a run starts from. In `tail`, "{job}" names a child that ends
// with status 3 and "{data}" two files to list.
struct Scenario {
  const char* name;
  const char* tail;
  std::string_view old_log = "";  // the log's bytes before (a file)
  LogKind log = LogKind::kFile;
  bool lock_held = false;            // another run holds the lock throughout
  bool lock_taken_in_child = false;  // ... from the child's start on
  bool share = false;                // the log's appends are not atomic
  bool no_locks = false;             // the system has no locks
  bool kind_by_handle = false;       // only an open handle tells a device
  bool no_memory = false;            // no memory for the pending lines
  bool slow_search = false;          // each search takes 600 ms
  bool on_linux = false;             // quick on the real kernel too
};

const Scenario kScenarios[] = {
    {.name = "plain run",
     .tail = "nightly backup /E:5",
     .old_log = "old\r\n",
     .on_linux = true},
    {.name = "new log",
     .tail = "first",
     .log = LogKind::kMissing,
     .on_linux = true},
    {.name = "Ctrl-Z tail",
     .tail = "x /E:1",
     .old_log = "old\r\n\x1a\x1a",
     .on_linux = true},
    {.name = "Ctrl-Z bytes alone", .tail = "x", .old_log = "\x1a\x1a\x1a"},
    {.name = "unfinished last line",
     .tail = "x",
     .old_log = "old\r\npart",
     .on_linux = true},
    {.name = "listing", .tail = "x /D:{data}", .on_linux = true},
    {.name = "listing with an early write",
     .tail = "x /D:{data} /E:2",
     .slow_search = true},
    {.name = "/R with a head and an end block",
     .tail = "night /R:{job} 3",
     .old_log = "old\r\n",
     .on_linux = true},
    {.name = "FIFO",
     .tail = "x /E:1 /N:{job}",
     .log = LogKind::kPipe,
     .on_linux = true},
    {.name = "device", .tail = "x /N:{job}", .log = LogKind::kDevice},
    {.name = "log told by its handle",
     .tail = "x /N:{job}",
     .old_log = "old\r\n\x1a",
     .kind_by_handle = true},
    {.name = "device told by its handle",
     .tail = "x",
     .log = LogKind::kDevice,
     .kind_by_handle = true},
    {.name = "log that cannot be read",
     .tail = "x /N:{job}",
     .old_log = "old\r\n\x1a",
     .log = LogKind::kWriteOnly},
    {.name = "held lock, local disk",
     .tail = "x /N:{job}",
     .old_log = "old\r\n\x1a",
     .lock_held = true},
    {.name = "held lock, share",
     .tail = "x",
     .old_log = "old\r\n",
     .lock_held = true,
     .share = true},
    {.name = "lock taken during the child, share",
     .tail = "x /R:{job} 3",
     .lock_taken_in_child = true,
     .share = true},
    {.name = "no locks",
     .tail = "x /N:{job}",
     .old_log = "old\r\n\x1a",
     .no_locks = true},
    {.name = "no memory for the block",
     .tail = "x /D:{data} /E:4",
     .old_log = "old",
     .no_memory = true},
    // A log on a network share: each block flushed before its unlock, the
    // cached pages dropped when the lock is taken (on Linux, every file
    // system answers fstatfs as NFS).
    {.name = "share",
     .tail = "x /E:2",
     .old_log = "old\r\n",
     .share = true,
     .on_linux = true},
    {.name = "/R on a share",
     .tail = "night /R:{job} 3",
     .old_log = "old\r\n\x1a",
     .share = true,
     .on_linux = true},
};

const FaultKind kKinds[] = {
    FaultKind::kError,          FaultKind::kShortWrite,
    FaultKind::kCriticalError,  FaultKind::kInterruption,
    FaultKind::kIoErrorBeneath, FaultKind::kDiskFullBeneath,
    FaultKind::kStalledBeneath, FaultKind::kLateWriteErrorBeneath,
};

// `tail` with its names for one machine.
std::string TailFor(std::string_view tail, std::string_view job,
                    std::string_view data) {
  std::string text(tail);
  for (const auto& [name, value] :
       {std::pair<std::string_view, std::string_view>{"{job}", job},
        {"{data}", data}}) {
    const std::size_t at = text.find(name);
    if (at != std::string::npos) text.replace(at, name.size(), value);
  }
  return text;
}

// One run under a fault: what it left, and what the fault hit.
struct FaultyRun {
  RunOutcome outcome;
  std::optional<FileCall> hit;
  bool screen_hit = false;
  bool close_hit = false;
};

// What the wrapper saw of its fault, added to what the run left.
void NoteFault(const FaultyFiles& faulty, FaultyRun& run) {
  run.outcome.unguarded_critical_errors += faulty.unguarded_critical_errors();
  run.hit = faulty.hit();
  run.screen_hit = run.hit && faulty.hit_handle() == kStandardOutput;
  run.close_hit = run.hit == FileCall::kClose;
}

// --- the fake machine ---

constexpr const char* kFakeLog = "C:\\TAVREL.LOG";

void SetUpFake(const Scenario& scenario, FakeKernel& kernel) {
  switch (scenario.log) {
    case LogKind::kFile:
      kernel.AddFile(kFakeLog, scenario.old_log);
      break;
    case LogKind::kMissing:
      break;
    case LogKind::kPipe:
      kernel.AddFile(kFakeLog, "",
                     {.device = true, .pipe = true, .readable = false});
      break;
    case LogKind::kDevice:
      kernel.AddFile(kFakeLog, "", {.device = true});
      break;
    case LogKind::kWriteOnly:
      kernel.AddFile(kFakeLog, scenario.old_log, {.readable = false});
      break;
  }
  kernel.AddFile("C:\\DATA\\A.TXT", "a");
  kernel.AddFile("C:\\DATA\\B.TXT", "bb");
  const bool take_lock = scenario.lock_taken_in_child;
  kernel.RegisterProgram(
      "C:\\JOB.EXE", [take_lock](FakeKernel& machine, std::string_view) {
        if (take_lock) {
          const Handle other = machine.Open(kFakeLog, {.write = true}).value;
          machine.LockRange(other, kLogLockOffset, kLogLockLength);
        }
        return 3;
      });
  if (scenario.lock_held) {
    const Handle other = kernel.Open(kFakeLog, {.write = true}).value;
    kernel.LockRange(other, kLogLockOffset, kLogLockLength);
  }
  kernel.SetAppendsAtomic(!scenario.share);
  kernel.SetLocksUnsupported(scenario.no_locks);
  kernel.SetKindByHandleOnly(scenario.kind_by_handle);
  if (scenario.no_memory) {
    KernelLimits limits;
    limits.memory_budget = 0;
    kernel.SetLimits(limits);
  }
  if (scenario.slow_search) {
    kernel.SetFindFirstHook([&kernel](int) { kernel.Pause(600); });
  }
}

FaultyRun RunOnFake(const Scenario& scenario, Fault fault) {
  FakeKernel kernel;
  SetUpFake(scenario, kernel);
  FaultyFiles faulty(kernel.Roles(), fault);
  FaultyRun run;
  RunOutcome& outcome = run.outcome;
  outcome.exit_code =
      RunTavrel(faulty.Roles(), kernel.trouble_record(),
                TailFor(scenario.tail, "C:\\JOB.EXE", "C:\\DATA\\*.TXT"));
  outcome.screen = kernel.screen();
  outcome.log = kernel.FileContent(kFakeLog).value_or("");
  outcome.troubles = kernel.log_troubles();
  outcome.open_handles = kernel.open_files();
  outcome.unguarded_critical_errors = kernel.system_prompts();
  NoteFault(faulty, run);
  return run;
}

// --- the Linux kernel ---

// What fstatfs answers for a file on NFS.
constexpr long kNfsMagic = 0x6969;

int OpenDescriptors() {
  int count = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds) != nullptr) ++count;
    ::closedir(fds);
  }
  return count;
}

// Standard output goes to a file while it lives.
class ScreenCapture {
 public:
  explicit ScreenCapture(const std::string& path) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(file, 1);
    ::close(file);
  }
  ~ScreenCapture() {
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

 private:
  int saved_ = -1;
};

// Everything a FIFO's reader can read now.
std::string Drain(int reader) {
  std::string bytes;
  char buffer[4096];
  ssize_t count;
  while ((count = ::read(reader, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

FaultyRun RunOnLinux(const Scenario& scenario, Fault fault,
                     SystemCallFaults& system) {
  TempDir dir;
  const std::string log = dir.Path("tavrel.log");
  int reader = -1;
  if (scenario.log == LogKind::kPipe) {
    ::mkfifo(log.c_str(), 0644);
    reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
  } else if (scenario.log == LogKind::kFile) {
    dir.WriteFile("tavrel.log", scenario.old_log);
  }
  dir.MakeDirectory("data");
  for (const char* name : {"data/a.txt", "data/b.txt"}) {
    SetLocalModificationTime(dir.WriteFile(name, name), 1991, 6, 14, 12, 0);
  }
  // The files to list by a name relative to the run's directory, which
  // the lines show: the same in every run.
  const std::string tail =
      TailFor(scenario.tail, TAVREL_HELPERS_DIR "/exit_with", "data/*.txt");
  FaultyRun run;
  RunOutcome& outcome = run.outcome;
  {
    const InDirectory in(dir.path());
    const ScreenCapture capture(dir.Path("screen"));
    if (scenario.share) system.SetFileSystemMagic(kNfsMagic);
    LinuxKernel kernel;
    FaultyFiles faulty(kernel.Roles(), fault, &system);
    LogTroubleRecord record;
    const int before = OpenDescriptors();
    outcome.exit_code = RunTavrel(faulty.Roles(), record, tail);
    outcome.open_handles = OpenDescriptors() - before;
    outcome.troubles = record.entries();
    NoteFault(faulty, run);
    system.SetFileSystemMagic(std::nullopt);
  }
  outcome.screen = ReadHostFile(dir.Path("screen"));
  if (reader >= 0) {
    outcome.log = Drain(reader);
    ::close(reader);
  } else {
    outcome.log = ReadHostFile(log);
    if (outcome.log == "<missing>") outcome.log.clear();
  }
  return run;
}

// --- the table ---

// Bytes as a C string literal would show them, a line to each line.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n\n    ";
    } else if (static_cast<unsigned char>(c) < 32) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      text += code;
    } else {
      text += c;
    }
  }
  return text;
}

// What a run left, for the message of a broken promise.
std::string Described(const char* which, const RunOutcome& outcome) {
  std::string text = std::string(which) + ": exit status " +
                     std::to_string(outcome.exit_code) + ", " +
                     std::to_string(outcome.troubles.size()) +
                     " word(s) to the user\n  screen:\n    " +
                     Escaped(outcome.screen) + "\n  log:\n    " +
                     Escaped(outcome.log) + "\n";
  return text;
}

// Runs `scenario` under `kind` at every N on a machine (`run_at` gives a
// run with the fault at a call) and checks each run; gives the number of
// runs, the one without a fault included.
template <typename RunAt>
int RunEveryN(const Scenario& scenario, FaultKind kind, RunAt&& run_at) {
  const RunOutcome plain = run_at(Fault{kind, 0}).outcome;
  const bool end_unseen = scenario.log == LogKind::kWriteOnly;
  const PromiseCheck plain_check{.old_log = scenario.old_log,
                                 .end_unseen = end_unseen};
  EXPECT_EQ(BrokenPromise(plain_check, plain, plain), "")
      << scenario.name << ", no fault";
  constexpr int kMostRuns = 10000;
  for (int n = 1; n < kMostRuns; ++n) {
    const FaultyRun run = run_at(Fault{kind, n});
    if (!run.hit) return n + 1;
    const PromiseCheck check{.old_log = scenario.old_log,
                             .end_unseen = end_unseen,
                             .screen_hit = run.screen_hit,
                             .close_hit = run.close_hit,
                             .unseen = kind == FaultKind::kInterruption};
    const std::string broken = BrokenPromise(check, plain, run.outcome);
    if (!broken.empty()) {
      ADD_FAILURE() << scenario.name << ": " << FaultKindName(kind)
                    << " at call " << n << " (" << FileCallName(*run.hit)
                    << "): " << broken << "\n"
                    << Described("without the fault", plain)
                    << Described("with it", run.outcome);
    }
  }
  ADD_FAILURE() << scenario.name << ": the calls never end";
  return kMostRuns;
}

// Runs every kind that applies on a machine, and says how many runs each
// took.
template <typename RunAt>
int RunScenario(const char* machine, const Scenario& scenario,
                const SystemFaults* system, RunAt&& run_at) {
  int total = 0;
  std::string counts;
  for (const FaultKind kind : kKinds) {
    if (!FaultyFiles::Applies(kind, system)) continue;
    const int runs = RunEveryN(scenario, kind, run_at);
    total += runs;
    if (!counts.empty()) counts += ", ";
    counts += std::string(FaultKindName(kind)) + " " + std::to_string(runs);
  }
  std::printf("fault table, %s: %s: %d runs (%s)\n", machine, scenario.name,
              total, counts.c_str());
  return total;
}

// The runs of each machine, summed at the end of the program.
int fake_runs = 0;
int linux_runs = 0;

class Totals : public ::testing::Environment {
 public:
  void SetUp() override { start_ = std::chrono::steady_clock::now(); }
  void TearDown() override {
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start_;
    std::printf(
        "fault table: %d runs in all (fake machine %d, Linux kernel %d) in "
        "%.1f s\n",
        fake_runs + linux_runs, fake_runs, linux_runs, took.count());
  }

 private:
  std::chrono::steady_clock::time_point start_;
};
::testing::Environment* const totals =
    ::testing::AddGlobalTestEnvironment(new Totals);

TEST(FaultTable, EveryPromiseHoldsOnTheFakeMachine) {
  for (const Scenario& scenario : kScenarios) {
    fake_runs +=
        RunScenario("fake machine", scenario, nullptr,
                    [&](Fault fault) { return RunOnFake(scenario, fault); });
  }
}

TEST(FaultTable, EveryPromiseHoldsOnTheLinuxKernel) {
  SystemCallFaults system;
  for (const Scenario& scenario : kScenarios) {
    if (!scenario.on_linux) continue;
    linux_runs += RunScenario(
        "Linux kernel", scenario, &system,
        [&](Fault fault) { return RunOnLinux(scenario, fault, system); });
  }
  // The faults beneath reached the system calls.
  std::printf("fault table, Linux kernel: %d system calls failed\n",
              system.failures());
  EXPECT_GT(system.failures(), 0);
}

}  // namespace
}  // namespace tavrel
