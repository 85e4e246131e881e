#include "core/log_channel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/program_run.hpp"
#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

const std::string kSeparator = std::string(79, '=') + "\r\n";
const std::string kDate = "03-02-1992 09:05:07\r\n";
constexpr const char* kLog = "C:\\TAVREL.LOG";

// The fake machine, noting what the program does to handles other than the
// screen: "lock", "unlock", and each write's bytes.
class RecordingKernel : public FakeKernel {
 public:
  DosResult<std::size_t> Write(Handle handle, std::string_view bytes) override {
    if (handle != kStandardOutput) calls.push_back(std::string(bytes));
    return FakeKernel::Write(handle, bytes);
  }
  DosError LockRange(Handle handle, std::uint64_t offset,
                     std::uint64_t length) override {
    calls.push_back("lock");
    return FakeKernel::LockRange(handle, offset, length);
  }
  DosError UnlockRange(Handle handle, std::uint64_t offset,
                       std::uint64_t length) override {
    calls.push_back("unlock");
    return FakeKernel::UnlockRange(handle, offset, length);
  }

  std::vector<std::string> calls;
};

// An entry without a child is one write under one hold of the lock, so
// runs sharing a log never mix their entries; where the system has no
// locks it is asked once and the entry still goes in whole.
TEST(LogChannelTest, AnEntryIsOneWriteUnderOneLock) {
  for (const bool locks : {true, false}) {
    RecordingKernel kernel;
    kernel.SetLocksUnsupported(!locks);
    RunTavrel(kernel, "held");
    const std::string entry = kSeparator + kDate + "held\r\n";
    const std::vector<std::string> expected =
        locks ? std::vector<std::string>{"lock", entry, "unlock"}
              : std::vector<std::string>{"lock", entry};
    EXPECT_EQ(kernel.calls, expected);
  }
}

// A child's lines come between two blocks: everything up to the "Execute
// File" line is in the log before the child starts.
TEST(LogChannelTest, AChildSplitsTheEntryIntoTwoBlocks) {
  RecordingKernel kernel;
  std::string log_while_running;
  kernel.RegisterProgram("C:\\JOB.EXE", [&](FakeKernel& k, std::string_view) {
    log_while_running = k.FileContent(kLog).value_or("");
    return 3;
  });
  RunTavrel(kernel, "night /N:C:\\JOB.EXE");
  const std::string first = kSeparator + kDate +
                            "night /N:C:\\JOB.EXE\r\n"
                            "Execute File :C:\\JOB.EXE\r\n";
  const std::string second =
      "Returned from File :C:\\JOB.EXE with ERRORCODE  3 \r\n";
  EXPECT_EQ(log_while_running, first);
  EXPECT_EQ(kernel.calls, (std::vector<std::string>{"lock", first, "unlock",
                                                    "lock", second, "unlock"}));
}

// Where the kernel closes the log while a child runs and opens it again
// after it (DOS), the child may have written to it: the rest of the entry
// goes on a line of its own after a line the child left unfinished, and
// over a Ctrl-Z tail it left, with the lock or where the system has none.
TEST(LogChannelTest, TheEndIsLookedAtAgainAfterAReopen) {
  const struct {
    const char* child_wrote;
    const char* kept;
  } cases[] = {
      {"partial", "partial\r\n"},
      {"done\r\n\x1a\x1a", "done\r\n"},
      {"cut\x1a", "cut\r\n"},
      {"whole\r\n", "whole\r\n"},
  };
  for (const bool locks : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.child_wrote);
      FakeKernel kernel;
      kernel.SetLocksUnsupported(!locks);
      KernelLimits limits;
      limits.log_reopened_after_child = true;
      kernel.SetLimits(limits);
      kernel.RegisterProgram(
          "C:\\JOB.EXE", [&](FakeKernel& k, std::string_view) {
            const Handle log = k.Open(kLog, {.write = true}).value;
            k.Seek(log, 0, SeekOrigin::kEnd);
            k.Write(log, c.child_wrote);
            k.Close(log);
            return 0;
          });
      RunTavrel(kernel, "x /N:C:\\JOB.EXE");
      EXPECT_EQ(kernel.FileContent(kLog),
                kSeparator + kDate +
                    "x /N:C:\\JOB.EXE\r\n"
                    "Execute File :C:\\JOB.EXE\r\n" +
                    c.kept +
                    "Returned from File :C:\\JOB.EXE with ERRORCODE  0 "
                    "\r\n");
    }
  }
}

// Another process holds the lock and never lets go: the run waits for the
// bound and no longer, writes without the lock, leaves the Ctrl-Z bytes it
// may not cut (its entry starts on a line of its own after them), and does
// not wait again for its later blocks.
TEST(LogChannelTest, ALockHeldTooLongIsWaitedForOnceWithinTheBound) {
  FakeKernel kernel;
  kernel.AddFile(kLog, "old\r\n\x1a");
  kernel.RegisterProgram("C:\\JOB.EXE",
                         [](FakeKernel&, std::string_view) { return 0; });
  const Handle other = kernel.Open(kLog, {.write = true}).value;
  ASSERT_EQ(kernel.LockRange(other, kLogLockOffset, kLogLockLength),
            DosError::kNone);
  RunTavrel(kernel, "x /N:C:\\JOB.EXE");
  EXPECT_GE(kernel.MonotonicMilliseconds(), kLogLockWaitMilliseconds);
  EXPECT_LT(kernel.MonotonicMilliseconds(), kLogLockWaitMilliseconds + 100)
      << "waited once";
  EXPECT_EQ(kernel.FileContent(kLog),
            "old\r\n\x1a\r\n" + kSeparator + kDate +
                "x /N:C:\\JOB.EXE\r\n"
                "Execute File :C:\\JOB.EXE\r\n"
                "Returned from File :C:\\JOB.EXE with ERRORCODE  0 \r\n");
  kernel.Close(other);
}

// After the bound, the run writes without the lock only where the log's
// appends are atomic (a local disk). On a network share the rest of the
// entry is not written; the screen keeps every line and the exit code its
// value. A lock refused as unsupported still writes without it.
TEST(LogChannelTest, AHeldLockOnAShareLeavesTheEntryOffTheLog) {
  const struct {
    const char* name;
    bool atomic;
    bool locks_unsupported;
    bool written;
  } cases[] = {
      {"local disk", true, false, true},
      {"share", false, false, false},
      {"share without locks", false, true, true},
  };
  for (const auto& c : cases) {
    FakeKernel kernel;
    kernel.SetAppendsAtomic(c.atomic);
    kernel.SetLocksUnsupported(c.locks_unsupported);
    kernel.AddFile(kLog, "old\r\n");
    kernel.RegisterProgram("C:\\JOB.EXE",
                           [](FakeKernel&, std::string_view) { return 4; });
    const Handle other = kernel.Open(kLog, {.write = true}).value;
    if (!c.locks_unsupported) {
      ASSERT_EQ(kernel.LockRange(other, kLogLockOffset, kLogLockLength),
                DosError::kNone);
    }
    const WholeRun run = RunWhole(kernel, "x /R:C:\\JOB.EXE");
    const std::vector<std::string> lines = {
        "Execute File :C:\\JOB.EXE",
        "Returned from File :C:\\JOB.EXE with ERRORCODE  4 ",
        "ERRORLEVEL set on exit is:  4 "};
    EXPECT_EQ(run.exit_code, 4) << c.name;
    EXPECT_EQ(run.screen, lines) << c.name;
    std::string entry = kSeparator + kDate + "x /R:C:\\JOB.EXE\r\n";
    for (const std::string& line : lines) entry += line + "\r\n";
    EXPECT_EQ(kernel.FileContent(kLog), "old\r\n" + (c.written ? entry : ""))
        << c.name;
    if (c.written) {
      EXPECT_TRUE(kernel.log_troubles().empty()) << c.name;
    } else {
      ASSERT_EQ(kernel.log_troubles().size(), 1u) << c.name;
      EXPECT_EQ(kernel.log_troubles()[0].kind, LogTrouble::Kind::kNotWritten);
      EXPECT_EQ(kernel.log_troubles()[0].reason, DosError::kLockViolation);
      EXPECT_TRUE(kernel.log_troubles()[0].appends_not_atomic);
    }
    kernel.Close(other);
  }
}

// The lock is free for the entry's head but taken by another run while
// the child runs: on a share the head stays, the rest is not written, and
// the word to the user says so.
TEST(LogChannelTest, ALockTakenDuringTheChildLeavesTheRestOffAShare) {
  FakeKernel kernel;
  kernel.SetAppendsAtomic(false);
  Handle other = 0;
  kernel.RegisterProgram("C:\\JOB.EXE", [&](FakeKernel& k, std::string_view) {
    other = k.Open(kLog, {.write = true}).value;
    k.LockRange(other, kLogLockOffset, kLogLockLength);
    return 0;
  });
  RunTavrel(kernel, "x /N:C:\\JOB.EXE");
  EXPECT_EQ(kernel.FileContent(kLog), kSeparator + kDate +
                                          "x /N:C:\\JOB.EXE\r\n"
                                          "Execute File :C:\\JOB.EXE\r\n");
  ASSERT_EQ(kernel.log_troubles().size(), 1u);
  EXPECT_EQ(kernel.log_troubles()[0].kind, LogTrouble::Kind::kRestNotWritten);
  EXPECT_TRUE(kernel.log_troubles()[0].appends_not_atomic);
  kernel.Close(other);
}

// Another program may append to the log or cut it, taking no lock, while
// its end is read (after the read of the last byte, or after the read of
// the Ctrl-Z run): the Ctrl-Z bytes are cut only when the end is still
// that run, so nothing of theirs is cut away, and the entry then starts on
// a line of its own unless the file is empty or ends a line.
TEST(LogChannelTest, TheCtrlZCutKeepsWhatAnotherProgramDid) {
  const struct {
    const char* name;
    int after_read;
    std::function<void(FakeKernel&, Handle)> other;
    std::string log;
  } cases[] = {
      {"appends a line", 1,
       [](FakeKernel& k, Handle h) { k.Write(h, "theirs\r\n"); },
       "old\r\n\x1a\x1atheirs\r\n" + kSeparator + kDate + "x\r\n"},
      {"appends more Ctrl-Z", 1,
       [](FakeKernel& k, Handle h) { k.Write(h, "\x1a"); },
       "old\r\n" + kSeparator + kDate + "x\r\n"},
      {"cuts into the last line", 1,
       [](FakeKernel& k, Handle h) { k.Truncate(h, 3); },
       "old\r\n" + kSeparator + kDate + "x\r\n"},
      {"cuts into the last line once the run is found", 2,
       [](FakeKernel& k, Handle h) { k.Truncate(h, 3); },
       "old\r\n" + kSeparator + kDate + "x\r\n"},
      {"empties the log once the run is found", 2,
       [](FakeKernel& k, Handle h) { k.Truncate(h, 0); },
       kSeparator + kDate + "x\r\n"},
  };
  for (const auto& c : cases) {
    FakeKernel kernel;
    kernel.AddFile(kLog, "old\r\n\x1a\x1a");
    const Handle other =
        kernel.Open(kLog, {.write = true, .append = true}).value;
    int reads = 0;
    kernel.SetReadHook([&] {
      if (++reads == c.after_read) c.other(kernel, other);
    });
    RunTavrel(kernel, "x");
    EXPECT_GE(reads, c.after_read) << c.name;
    EXPECT_EQ(kernel.FileContent(kLog), c.log) << c.name;
    kernel.Close(other);
  }
}

// A block the disk takes only in part is taken back, and the rest of the
// run's log copies are skipped: a "Returned from File" line never lands
// without its entry. The screen copies go on.
// Also where the system has no locks at all (DOS without SHARE), and
// after another process held the lock past the bound. The user is told
// once.
TEST(LogChannelTest, ABlockCutShortIsTakenBackAndEndsTheLogCopies) {
  enum class Locks { kTaken, kUnsupported, kHeldByAnother };
  for (const Locks locks :
       {Locks::kTaken, Locks::kUnsupported, Locks::kHeldByAnother}) {
    const int name = static_cast<int>(locks);
    FakeKernel kernel;
    kernel.SetLocksUnsupported(locks == Locks::kUnsupported);
    kernel.AddFile(kLog, "old\r\n");
    const Handle other = kernel.Open(kLog, {.write = true}).value;
    if (locks == Locks::kHeldByAnother) {
      kernel.LockRange(other, kLogLockOffset, kLogLockLength);
    }
    kernel.RegisterProgram("C:\\JOB.EXE", [](FakeKernel& k, std::string_view) {
      // Room again after the first block.
      k.SetBytesLeft('C', std::nullopt);
      return 0;
    });
    kernel.SetBytesLeft('C', 20);
    RunTavrel(kernel, "x /N:C:\\JOB.EXE");
    EXPECT_EQ(kernel.FileContent(kLog), "old\r\n") << name;
    EXPECT_NE(kernel.screen().find("Returned from File :"), std::string::npos)
        << name;
    ASSERT_EQ(kernel.log_troubles().size(), 1u) << name;
    EXPECT_EQ(kernel.log_troubles()[0].kind, LogTrouble::Kind::kNotWritten);
    EXPECT_EQ(kernel.log_troubles()[0].reason, DosError::kDiskFull);
    EXPECT_EQ(kernel.log_troubles()[0].log_name, "tavrel.log");
    kernel.Close(other);
  }
}

// The user hears of a lost entry once: a log that cannot be opened, or
// one whose second block no longer fits (the first one stays).
TEST(LogChannelTest, ALostEntryIsReportedOnce) {
  FakeKernel kernel;
  kernel.AddDirectory("C:\\LOGS");
  RunTavrel(kernel, "x /O:C:\\MISSING\\X.LOG /O:C:\\LOGS\\ /E:3");
  ASSERT_EQ(kernel.log_troubles().size(), 2u);
  EXPECT_EQ(kernel.log_troubles()[0].kind, LogTrouble::Kind::kWordRefused);
  EXPECT_EQ(kernel.log_troubles()[0].word, "/O:C:\\MISSING\\X.LOG");
  EXPECT_EQ(kernel.log_troubles()[0].log_name, "tavrel.log");
  EXPECT_EQ(kernel.log_troubles()[1].kind, LogTrouble::Kind::kNotOpened);
  EXPECT_EQ(kernel.log_troubles()[1].log_name, "C:\\LOGS\\");

  FakeKernel rest;
  rest.AddFile(kLog, "old\r\n");
  rest.RegisterProgram("C:\\JOB.EXE", [](FakeKernel& k, std::string_view) {
    k.SetBytesLeft('C', 10);
    return 0;
  });
  RunTavrel(rest, "x /N:C:\\JOB.EXE /D:C:\\*.*");
  ASSERT_EQ(rest.log_troubles().size(), 1u);
  EXPECT_EQ(rest.log_troubles()[0].kind, LogTrouble::Kind::kRestNotWritten);
}

// Logs that cannot be read: a device or pipe is written as it is (no lock,
// no reading, no cut), and a file the user may write but not read is
// written after its last byte, Ctrl-Z or not.
TEST(LogChannelTest, LogsThatCannotBeReadAreWrittenAsTheyAre) {
  for (const bool device : {true, false}) {
    RecordingKernel kernel;
    FakeFileOptions options;
    options.device = device;
    options.readable = false;
    kernel.AddFile(kLog, "old\x1a", options);
    kernel.SetReadHook([] { ADD_FAILURE() << "the log was read"; });
    RunTavrel(kernel, "x");
    const std::string entry = kSeparator + kDate + "x\r\n";
    EXPECT_EQ(kernel.FileContent(kLog), "old\x1a" + entry);
    const std::vector<std::string> expected =
        device ? std::vector<std::string>{entry}
               : std::vector<std::string>{"lock", entry, "unlock"};
    EXPECT_EQ(kernel.calls, expected);
  }
}

// Where only an opened handle tells a device (DOS), the log is opened as a
// file and its handle asked: a device is then neither read, locked nor cut,
// and a file's end is read as everywhere else.
TEST(LogChannelTest, AKernelThatTellsTheKindByHandle) {
  for (const bool device : {true, false}) {
    RecordingKernel kernel;
    kernel.SetKindByHandleOnly(true);
    FakeFileOptions options;
    options.device = device;
    kernel.AddFile(kLog, "old\x1a", options);
    if (device) kernel.SetReadHook([] { ADD_FAILURE() << "the log was read"; });
    RunTavrel(kernel, "x");
    const std::string entry = kSeparator + kDate + "x\r\n";
    EXPECT_EQ(kernel.FileContent(kLog),
              (device ? "old\x1a" : "old\r\n") + entry);
    const std::vector<std::string> expected =
        device ? std::vector<std::string>{entry}
               : std::vector<std::string>{"lock", "\r\n" + entry, "unlock"};
    EXPECT_EQ(kernel.calls, expected);
  }
}

// A log that ends in anything but a Ctrl-Z is read no further than its
// last byte.
TEST(LogChannelTest, OnlyTheLastByteIsReadWhenItIsNoCtrlZ) {
  RecordingKernel kernel;
  const std::string old = std::string(5000, 'a') + "\x1a" + "b";
  kernel.AddFile(kLog, old);
  int reads = 0;
  kernel.SetReadHook([&reads] { ++reads; });
  RunTavrel(kernel, "x");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(kernel.FileContent(kLog),
            old + "\r\n" + kSeparator + kDate + "x\r\n");
}

// A FIFO shared by runs: locked like a file, and opened as a pipe others
// write to as well, so the kernel writes it in pieces of whole lines that
// the pipe never mixes with another writer's.
TEST(LogChannelTest, APipeIsOpenedSharedAndLocked) {
  class PipeKernel : public RecordingKernel {
   public:
    DosResult<Handle> Open(std::string_view path, OpenMode mode) override {
      if (mode.shared_pipe) calls.push_back("open shared pipe");
      return RecordingKernel::Open(path, mode);
    }
  };
  PipeKernel kernel;
  FakeFileOptions options;
  options.device = true;
  options.pipe = true;
  options.readable = false;
  kernel.AddFile(kLog, "", options);
  RunTavrel(kernel, "x");
  EXPECT_EQ(kernel.calls,
            (std::vector<std::string>{"open shared pipe", "lock",
                                      kSeparator + kDate + "x\r\n", "unlock"}));
}

// A FIFO whose name lies on a share: a held lock is waited for, then its
// pieces go without it, as a pipe's writes are atomic wherever it lies.
TEST(LogChannelTest, APipeOnAShareIsWrittenAfterAHeldLock) {
  FakeKernel kernel;
  kernel.SetAppendsAtomic(false);
  FakeFileOptions options;
  options.device = true;
  options.pipe = true;
  options.readable = false;
  kernel.AddFile(kLog, "", options);
  const Handle other =
      kernel.Open(kLog, {.write = true, .append = true, .write_only = true})
          .value;
  ASSERT_EQ(kernel.LockRange(other, kLogLockOffset, kLogLockLength),
            DosError::kNone);
  RunTavrel(kernel, "x");
  EXPECT_GE(kernel.MonotonicMilliseconds(), kLogLockWaitMilliseconds);
  EXPECT_EQ(kernel.FileContent(kLog), kSeparator + kDate + "x\r\n");
  EXPECT_TRUE(kernel.log_troubles().empty());
  kernel.Close(other);
}

// A block open for more than a second is written out at its next line, so
// a run stopped in a slow service leaves the lines before it.
TEST(LogChannelTest, ABlockOpenForOverASecondIsWrittenOut) {
  RecordingKernel kernel;
  kernel.AddFile("C:\\A.TXT", "a");
  kernel.SetFindFirstHook([&kernel](int) { kernel.Pause(600); });
  RunTavrel(kernel, "x /D:C:\\*.TXT /E:2");
  const std::string first = kSeparator + kDate +
                            "x /D:C:\\*.TXT /E:2\r\n"
                            "Files matching :C:\\*.TXT\r\n"
                            "A.TXT               1 06-14-91 12:00p\r\n";
  EXPECT_EQ(kernel.calls, (std::vector<std::string>{
                              "lock", first, "unlock", "lock",
                              "ERRORLEVEL set on exit is:  2 \r\n", "unlock"}));
}

// A search too slow to wait for: the head of the entry is in the log a
// second after it was formed, while the first search still runs, and the
// listing's lines follow a second later, formed in the second search,
// shown on the screen before the log gets them.
TEST(LogChannelTest, ASlowSearchLetsTheLinesBeforeItOut) {
  RecordingKernel kernel;
  for (int i = 0; i < 1000; ++i) {
    kernel.AddFile("C:\\DATA\\F" + std::to_string(1000 + i) + ".TXT", "x");
  }
  int searches = 0;
  int entries = 0;
  std::string log_in_first_search;
  std::size_t screen_at_first_listing_write = 0;
  kernel.SetFindFirstHook([&](int number) { searches = number; });
  kernel.SetFindNextHook([&] {
    kernel.Pause(5);  // 5 s for each search of 1000 entries
    ++entries;
    if (searches == 1 && entries == 999) {
      log_in_first_search = kernel.FileContent(kLog).value_or("");
    }
    const std::string log = kernel.FileContent(kLog).value_or("");
    if (searches == 2 && screen_at_first_listing_write == 0 &&
        log.find("F1000.TXT") != std::string::npos) {
      screen_at_first_listing_write = kernel.screen().size();
    }
  });
  RunTavrel(kernel, "slow /D:C:\\DATA\\*.TXT");
  EXPECT_EQ(log_in_first_search,
            kSeparator + kDate + "slow /D:C:\\DATA\\*.TXT\r\n");
  ASSERT_NE(screen_at_first_listing_write, 0u);
  // Everything the log had then, the screen had shown already.
  const std::string log = kernel.FileContent(kLog).value_or("");
  const std::string screen = kernel.screen();
  const std::size_t banner = screen.find("\r\n") + 2;
  EXPECT_EQ(screen.substr(banner), log);
  EXPECT_GE(screen_at_first_listing_write - banner, log.find("F1000.TXT") + 9);
  EXPECT_EQ(kernel.changes_with_signals_let_through(), 0);
}

// A listing of over 1 MiB goes out while it is formed, in blocks of whole
// lines of at most 1 MiB, each one write under a hold of the lock of its
// own; the log is the screen's entry, whole.
TEST(LogChannelTest, AListingOfOverAMebibyteGoesInBlocksOfAtMostThat) {
  RecordingKernel kernel;
  constexpr int kFiles = 6000;
  const std::string long_name(200, 'N');
  for (int i = 0; i < kFiles; ++i) {
    kernel.AddFile("C:\\DATA\\" + std::to_string(1000 + i) + long_name, "x");
  }
  int listed = 0;
  int listed_at_first_write = -1;
  kernel.SetFindFirstHook([&](int number) { listed = number == 2 ? 0 : -1; });
  kernel.SetFindNextHook([&] {
    if (listed >= 0) ++listed;
    if (listed_at_first_write < 0 && kernel.FileContent(kLog) != "") {
      listed_at_first_write = listed;
    }
  });
  RunTavrel(kernel, "big /D:C:\\DATA\\*.*");
  const std::string log = kernel.FileContent(kLog).value_or("");
  ASSERT_GT(log.size(), std::size_t{1} << 20);
  EXPECT_GT(listed_at_first_write, 0);
  EXPECT_LT(listed_at_first_write, kFiles) << "written during the search";
  std::string joined;
  bool locked = false;
  int blocks = 0;
  for (const std::string& call : kernel.calls) {
    if (call == "lock" || call == "unlock") {
      locked = call == "lock";
      continue;
    }
    ++blocks;
    EXPECT_TRUE(locked);
    EXPECT_LE(call.size(), std::size_t{1} << 20);
    EXPECT_EQ(call.back(), '\n');
    joined += call;
  }
  EXPECT_GE(blocks, 2);
  EXPECT_EQ(joined, log);
  const std::string screen = kernel.screen();
  EXPECT_EQ(screen.substr(screen.find("\r\n") + 2), log);
}

// Every change to the log, its write, its take-back and its close, is made
// with the signals held, and the hold is let go once the run is over: the
// run can be stopped between two of them only.
TEST(LogChannelTest, TheLogIsChangedOnlyWithTheSignalsHeld) {
  const char* const kTails[] = {"plain /E:3", "night /N:C:\\JOB.EXE",
                                "list /D:C:\\*.TXT /N:C:\\JOB.EXE"};
  for (const char* tail : kTails) {
    for (const bool full : {false, true}) {
      SCOPED_TRACE(std::string(tail) + (full ? ", a full disk" : ""));
      FakeKernel kernel;
      kernel.AddFile("C:\\A.TXT", "a");
      kernel.RegisterProgram("C:\\JOB.EXE",
                             [](FakeKernel&, std::string_view) { return 0; });
      kernel.AddFile(kLog, "old\r\n\x1a");
      // Room for part of the first block: it is cut short and taken back.
      if (full) kernel.SetBytesLeft('C', 40);
      RunTavrel(kernel, tail);
      EXPECT_EQ(kernel.changes_with_signals_let_through(), 0);
      EXPECT_FALSE(kernel.signals_held());
    }
  }
}

// A close that fails (a share that reports a write error only then) is a
// write that failed: the user is told; the exit code stays.
TEST(LogChannelTest, ACloseThatFailsIsTold) {
  class FailingClose : public FakeKernel {
   public:
    DosError Close(Handle handle) override {
      FakeKernel::Close(handle);
      return DosError::kDiskFull;
    }
  } kernel;
  EXPECT_EQ(RunTavrel(kernel, "closed /E:4"), 4);
  ASSERT_EQ(kernel.log_troubles().size(), 1u);
  EXPECT_EQ(kernel.log_troubles()[0].kind, LogTrouble::Kind::kRestNotWritten);
  EXPECT_EQ(kernel.log_troubles()[0].reason, DosError::kDiskFull);
}

// A log whose disk meets a critical error (a write-protected diskette, a
// device that fails) at its open, at its first block or at its close: the
// system never asks the user, the screen keeps every line, the exit level
// holds, and a log that failed once is written no more.
class CriticalLogKernel : public FakeKernel {
 public:
  enum class FailAt { kOpen, kWrite, kClose };
  explicit CriticalLogKernel(FailAt at) : at_(at) {}

  DosResult<Handle> Open(std::string_view path, OpenMode mode) override {
    if (at_ == FailAt::kOpen) return Critical<Handle>();
    return FakeKernel::Open(path, mode);
  }
  // A log that does not exist yet is created at once, without an Open.
  DosResult<Handle> CreateNew(std::string_view path, OpenMode mode) override {
    if (at_ == FailAt::kOpen) return Critical<Handle>();
    return FakeKernel::CreateNew(path, mode);
  }
  DosResult<std::size_t> Write(Handle handle, std::string_view bytes) override {
    if (handle == kStandardOutput) return FakeKernel::Write(handle, bytes);
    ++log_writes;
    if (at_ == FailAt::kWrite) return Critical<std::size_t>();
    return FakeKernel::Write(handle, bytes);
  }
  DosError Close(Handle handle) override {
    FakeKernel::Close(handle);
    return at_ == FailAt::kClose ? Critical<int>().error : DosError::kNone;
  }

  int log_writes = 0;
  int unguarded = 0;

 private:
  // What DOS does: the installed handler hears of the error (none installed:
  // the system would ask the user), and the call fails.
  template <typename T>
  DosResult<T> Critical() {
    const CriticalErrorVector vector = GetCriticalErrorVector();
    if (vector.handler == nullptr) {
      ++unguarded;
    } else {
      vector.handler(vector.context);
    }
    return {DosError::kFailOnCriticalError, {}};
  }

  FailAt at_;
};

TEST(LogChannelTest, ACriticalErrorOfTheLogIsGuardedAndEndsTheLogCopies) {
  using FailAt = CriticalLogKernel::FailAt;
  for (const FailAt at : {FailAt::kOpen, FailAt::kWrite, FailAt::kClose}) {
    CriticalLogKernel kernel(at);
    kernel.RegisterProgram("C:\\JOB.EXE",
                           [](FakeKernel&, std::string_view) { return 0; });
    EXPECT_EQ(RunTavrel(kernel, "guarded /E:7 /N:C:\\JOB.EXE"), 7);
    EXPECT_EQ(kernel.unguarded, 0);
    EXPECT_NE(kernel.screen().find(
                  "Returned from File :C:\\JOB.EXE with ERRORCODE  0 \r\n"
                  "ERRORLEVEL set on exit is:  7 \r\n"),
              std::string::npos);
    // Not opened, or the first block's write failed: no second block.
    EXPECT_EQ(kernel.log_writes, at == FailAt::kOpen    ? 0
                                 : at == FailAt::kWrite ? 1
                                                        : 2);
  }
}

}  // namespace
}  // namespace tavrel
