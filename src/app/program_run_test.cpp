#include "app/program_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/log_channel.hpp"
#include "testing/banner.hpp"
#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

const std::string kBanner = BannerLine();
const std::string kSeparator = std::string(79, '=') + "\r\n";
const std::string kUsage =
    "\r\n"
    "Usage: TAVREL [any text string for log] [/switch] [/switch] [...]\r\n"
    "/A:x Shows available space drive. x is any valid drive letter.\r\n"
    "/D:filename.ext Shows file(s) meeting spec. Full path/wildcards "
    "allowed.\r\n"
    "/O:filename.exe Change Tavrel.log to filename.ext. Full path allowed.\r\n"
    "/E:# ERRORLEVEL Set on exit of Tavrel. Valid range of #: 1 to 255\r\n"
    "/R:filename.exe Run filename.exe, log and exit with child error code.\r\n"
    "/N:filename.exe Run filename.exe, log error code, exit w/ 0 code.\r\n"
    "\r\n"
    "Example: TAVREL Toss the Fido Echomail /r:tossmail.com -100 -a\r\n";

// Host words of a made-up host.
const HostWords kHostWords{.version = "name 1\nsecond line\n",
                           .switch_form = "form\n",
                           .help = "more help\n"};
const HostWords* const kHost = &kHostWords;
const HostWords* const kDos = nullptr;
const std::string kHostHelp = "\r\nform\r\nmore help\r\n";

class ProgramRunTest : public ::testing::Test {
 protected:
  ProgramRunTest() {
    kernel_.SetCurrentDirectory('C', "\\WORK");
    kernel_.SetClock({1992, 2, 3, 9, 5, 7});
  }

  std::string Log() const {
    return kernel_.FileContent("C:\\WORK\\TAVREL.LOG").value_or("<none>");
  }

  FakeKernel kernel_;
};

TEST_F(ProgramRunTest, NoWordsShowsUsageOnScreenAndLogsAnEmptyTail) {
  EXPECT_EQ(RunTavrel(kernel_, " \t "), 0);
  const std::string entry = kSeparator + "02-03-1992 09:05:07\r\n\r\n";
  EXPECT_EQ(kernel_.screen(), kBanner + kUsage + entry);
  EXPECT_EQ(Log(), entry);
}

TEST_F(ProgramRunTest, WordsGiveTheEntryWithTheTailAsTyped) {
  EXPECT_EQ(RunTavrel(kernel_, "  Toss the Fido Echomail  "), 0);
  const std::string entry =
      kSeparator + "02-03-1992 09:05:07\r\nToss the Fido Echomail  \r\n";
  EXPECT_EQ(kernel_.screen(), kBanner + entry);
  EXPECT_EQ(Log(), entry);
}

TEST_F(ProgramRunTest, HelpAndVersionAloneAreAnsweredWithoutTouchingTheLog) {
  const struct {
    const char* tail;
    const HostWords* host_words;
    std::string screen;
  } cases[] = {
      {"--help", kHost, kBanner + kUsage + kHostHelp},
      {" --help\t ", kHost, kBanner + kUsage + kHostHelp},
      // The version alone, without the banner, as its first line is read
      // by programs.
      {"--version", kHost, "name 1\r\nsecond line\r\n"},
      {"\t--version ", kHost, "name 1\r\nsecond line\r\n"},
      // The help switch of DOS and Windows, on every host.
      {"/?", kHost, kBanner + kUsage + kHostHelp},
      {"/?", kDos, kBanner + kUsage},
      {" \t/? \t", kDos, kBanner + kUsage},
  };
  for (const auto& c : cases) {
    FakeKernel kernel;
    kernel.AddFile("C:\\TAVREL.LOG", "old\r\n");
    EXPECT_EQ(RunTavrel(kernel, c.tail, c.host_words), 0) << c.tail;
    EXPECT_EQ(kernel.screen(), c.screen) << c.tail;
    for (const auto& write : kernel.writes()) {
      EXPECT_EQ(write.destination, "screen") << c.tail;
    }
    EXPECT_EQ(kernel.FileContent("C:\\TAVREL.LOG"), "old\r\n") << c.tail;
    EXPECT_EQ(kernel.open_files(), 0) << c.tail;
  }
}

TEST_F(ProgramRunTest, HelpWordsAmongOtherWordsOrOnDosAreLogged) {
  const struct {
    const char* tail;
    const HostWords* host_words;
    std::string logged;
    int exit_code;
  } cases[] = {
      {"--help", kDos, "--help", 0},
      {"--version", kDos, "--version", 0},
      {"--help x", kHost, "--help x", 0},
      {"x --help", kHost, "x --help", 0},
      {"--version /E:5", kHost, "--version /E:5", 5},
      {"--HELP", kHost, "--HELP", 0},
      {"-help", kHost, "-help", 0},
      {"x /?", kDos, "x /?", 0},
      {"/? /E:4", kDos, "/? /E:4", 4},
      {"/?/?", kHost, "/?/?", 0},
      {"\"/?\"", kHost, "\"/?\"", 0},
      {"/h", kDos, "/h", 0},
  };
  for (const auto& c : cases) {
    FakeKernel kernel;
    kernel.SetCurrentDirectory('C', "\\WORK");
    kernel.SetClock({1992, 2, 3, 9, 5, 7});
    EXPECT_EQ(RunTavrel(kernel, c.tail, c.host_words), c.exit_code) << c.tail;
    EXPECT_THAT(kernel.FileContent("C:\\WORK\\TAVREL.LOG").value_or(""),
                ::testing::StartsWith(kSeparator + "02-03-1992 09:05:07\r\n" +
                                      c.logged + "\r\n"))
        << c.tail;
  }
}

// Each line is one write to the screen, at once; the log copies of an
// entry without a child are one write at the end, so runs sharing a log
// never mix their entries.
TEST_F(ProgramRunTest, EachLineIsOneScreenWriteAndTheEntryOneLogWrite) {
  RunTavrel(kernel_, "x");
  std::vector<std::string> order;
  for (const auto& write : kernel_.writes()) {
    order.push_back(write.destination + ":" + write.bytes);
  }
  const std::vector<std::string> expected = {
      "screen:" + kBanner,
      "screen:" + kSeparator,
      "screen:02-03-1992 09:05:07\r\n",
      "screen:x\r\n",
      "TAVREL.LOG:" + kSeparator + "02-03-1992 09:05:07\r\nx\r\n",
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(kernel_.open_files(), 0);
}

TEST_F(ProgramRunTest, ScreenAndLogTakeTheirOwnClockReadings) {
  kernel_.SetClockStep(1);
  RunTavrel(kernel_, "x");
  EXPECT_NE(kernel_.screen().find("02-03-1992 09:05:07\r\n"),
            std::string::npos);
  EXPECT_NE(Log().find("02-03-1992 09:05:08\r\n"), std::string::npos);
}

TEST_F(ProgramRunTest, TwoRunsAppendTwoEntries) {
  kernel_.AddFile("C:\\WORK\\TAVREL.LOG", "earlier\r\n");
  RunTavrel(kernel_, "one");
  RunTavrel(kernel_, "two");
  EXPECT_EQ(Log(), "earlier\r\n" + kSeparator +
                       "02-03-1992 09:05:07\r\none\r\n" + kSeparator +
                       "02-03-1992 09:05:07\r\ntwo\r\n");
}

TEST_F(ProgramRunTest, TrailingCtrlZBytesAreWrittenOver) {
  const std::string entry = kSeparator + "02-03-1992 09:05:07\r\nx\r\n";
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"one", "old\r\n\x1a", "old\r\n" + entry},
      {"several", "old\r\n\x1a\x1a\x1a", "old\r\n" + entry},
      {"only Ctrl-Z", "\x1a\x1a", entry},
      {"none", "old\r\n", "old\r\n" + entry},
      {"empty file", "", entry},
      {"more than one piece of the end", "old\r\n" + std::string(5000, '\x1a'),
       "old\r\n" + entry},
      // An entry never glues onto a line left unfinished.
      {"inside the file",
       "a\x1a"
       "b",
       "a\x1a"
       "b\r\n" +
           entry},
      {"unfinished line before Ctrl-Z", "old\x1a\x1a", "old\r\n" + entry},
  };
  // The same where the system refuses to lock (DOS without SHARE): the
  // cut is made without the lock.
  for (const bool locks : {true, false}) {
    for (const auto& c : cases) {
      FakeKernel kernel;
      kernel.SetLocksUnsupported(!locks);
      kernel.SetClock({1992, 2, 3, 9, 5, 7});
      kernel.AddFile("C:\\TAVREL.LOG", c.before);
      RunTavrel(kernel, "x");
      EXPECT_EQ(kernel.FileContent("C:\\TAVREL.LOG"), c.after)
          << c.name << (locks ? "" : " (no locks)");
    }
  }
}

TEST_F(ProgramRunTest, ALogThatCannotBeOpenedLosesOnlyTheLogCopies) {
  const std::string screen =
      kBanner + kSeparator + "02-03-1992 09:05:07\r\nNightly run\r\n";
  const struct {
    const char* name;
    std::function<void(FakeKernel&)> setup;
  } cases[] = {
      {"read-only log",
       [](FakeKernel& k) {
         k.AddFile("C:\\WORK\\TAVREL.LOG", "kept",
                   {.attributes = kAttrReadOnly});
       }},
      {"log is a directory",
       [](FakeKernel& k) { k.AddDirectory("C:\\WORK\\TAVREL.LOG"); }},
      {"no file handle left", [](FakeKernel& k) { k.SetMaxOpenFiles(0); }},
      {"current directory removed",
       [](FakeKernel& k) { k.Remove("C:\\WORK"); }},
  };
  for (const auto& c : cases) {
    FakeKernel kernel;
    kernel.SetCurrentDirectory('C', "\\WORK");
    kernel.SetClock({1992, 2, 3, 9, 5, 7});
    c.setup(kernel);
    EXPECT_EQ(RunTavrel(kernel, "Nightly run"), 0) << c.name;
    EXPECT_EQ(kernel.screen(), screen) << c.name;
    const auto log = kernel.FileContent("C:\\WORK\\TAVREL.LOG");
    EXPECT_TRUE(!log || *log == "kept") << c.name;
  }
}

TEST_F(ProgramRunTest, AnEntryTheDiskTakesInPartIsTakenBack) {
  kernel_.AddFile("C:\\WORK\\TAVREL.LOG", "old\r\n");
  kernel_.SetBytesLeft('C', 79 + 2 + 5);
  EXPECT_EQ(RunTavrel(kernel_, "Nightly run"), 0);
  EXPECT_EQ(Log(), "old\r\n");
  EXPECT_EQ(kernel_.screen(),
            kBanner + kSeparator + "02-03-1992 09:05:07\r\nNightly run\r\n");
}

TEST_F(ProgramRunTest, AFailingScreenLeavesTheLogComplete) {
  kernel_.SetStandardOutputFails(true);
  EXPECT_EQ(RunTavrel(kernel_, "Nightly run"), 0);
  EXPECT_EQ(kernel_.screen(), "");
  EXPECT_EQ(Log(), kSeparator + "02-03-1992 09:05:07\r\nNightly run\r\n");
}

TEST_F(ProgramRunTest, LogNameIsCutAtTheSystemLimitOnly) {
  // Under DOS limits the log is opened by the first 79 characters of its
  // name; a host without that limit uses the whole name.
  const std::string name =
      "C:\\" + std::string(72, 'D').substr(0, 8) + "\\" + std::string(80, 'N');
  kernel_.AddDirectory("C:\\DDDDDDDD");
  LogChannel dos_log(kernel_.Roles(), kernel_.trouble_record());
  dos_log.OpenLog(name);
  ASSERT_TRUE(dos_log.is_open());
  dos_log.CloseLog();
  EXPECT_TRUE(kernel_.Exists(name.substr(0, 79)));

  KernelLimits host;
  host.log_name = KernelLimits::kNoLimit;
  kernel_.SetLimits(host);
  LogChannel host_log(kernel_.Roles(), kernel_.trouble_record());
  host_log.OpenLog(name);
  host_log.CloseLog();
  EXPECT_TRUE(kernel_.Exists(name));
}

// Control characters from the tail show as "?" in every line that holds
// outside text, so no text can end a line early and forge an entry; the
// child still gets its arguments byte for byte.
TEST_F(ProgramRunTest, OutsideTextNeverEndsALine) {
  kernel_.SetFreeSpace('C', 2, 512, 1000);
  std::string child_arguments;
  kernel_.RegisterProgram("C:\\WORK\\PROG.EXE",
                          [&](FakeKernel&, std::string_view arguments) {
                            child_arguments = arguments;
                            return 3;
                          });
  const std::string forged =
      "x\r\n" + std::string(79, '=') + "\r\n01-01-2020 00:00:00\r\nforged";
  const std::string tail =
      forged + " /A:C\rD /D:*.\nX\x1b /R:PROG.EXE a\rb\x7f\tc";
  EXPECT_EQ(RunTavrel(kernel_, tail), 3);
  const std::string shown_forged =
      "x??" + std::string(79, '=') + "??01-01-2020 00:00:00??forged";
  const std::string entry =
      kSeparator + "02-03-1992 09:05:07\r\n" + shown_forged +
      " /A:C?D /D:*.?X? /R:PROG.EXE a?b?\tc\r\n"
      "Disk space : 1024000  bytes available on drive C?D\r\n"
      "Files matching :*.?X?\r\n"
      "Execute File :PROG.EXE a?b?\tc\r\n"
      "Returned from File :PROG.EXE a?b?\tc with ERRORCODE  3 \r\n"
      "ERRORLEVEL set on exit is:  3 \r\n";
  EXPECT_EQ(Log(), entry);
  EXPECT_EQ(kernel_.screen(), kBanner + entry);
  EXPECT_EQ(child_arguments, "a\rb\x7f\tc");
}

TEST_F(ProgramRunTest, ClosingAClosedLogIsHarmless) {
  LogChannel log(kernel_.Roles(), kernel_.trouble_record());
  log.CloseLog();
  log.Append("lost\r\n");
  EXPECT_FALSE(log.is_open());
  EXPECT_EQ(kernel_.writes().size(), 0u);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A machine whose end of the process shows the log as it stands, so that
// a death test can see what the run left in it.
class LogShowingKernel : public FakeKernel {
 public:
  [[noreturn]] void EndProcess(std::uint8_t status) override {
    const std::string log = FileContent("C:\\TAVREL.LOG").value_or("<none>");
    std::fwrite(log.data(), 1, log.size(), stderr);
    std::_Exit(status);
  }
};

// Memory refused for the run's own work ends it at once with exit code
// 255, and the lines handed to the log so far are in it.
TEST(ProgramRunDeathTest, RefusedMemoryEndsTheRunWith255KeepingTheLog) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator reports a huge request itself";
#endif
  EXPECT_EXIT(
      {
        LogShowingKernel kernel;
        kernel.RegisterProgram(
            "C:\\JOB.EXE", [](FakeKernel&, std::string_view) {
              // What no machine can give; kept where the compiler cannot
              // leave the request out.
              static void* volatile kept = nullptr;
              static volatile std::size_t huge = std::size_t{1} << 62;
              kept = ::operator new(huge);
              return kept == nullptr ? 1 : 2;
            });
        RunTavrel(kernel, "night /R:C:\\JOB.EXE");
      },
      ::testing::ExitedWithCode(255), "Execute File :C:.JOB.EXE\r\n$");
}

// A machine on which the user presses Ctrl-C while the given screen write
// is under way (the first is the banner's).
class StoppedKernel : public LogShowingKernel {
 public:
  explicit StoppedKernel(int stop_at_write) : stop_at_write_(stop_at_write) {}
  DosResult<std::size_t> Write(Handle handle, std::string_view bytes) override {
    if (handle == kStandardOutput) ++screen_writes_;
    return FakeKernel::Write(handle, bytes);
  }
  bool BreakRequested() override { return screen_writes_ >= stop_at_write_; }

 private:
  int stop_at_write_;
  int screen_writes_ = 0;
};

// Ctrl-C ends the run at the next line boundary with exit code 130: the log
// holds the entry's lines up to there, whole, and nothing after them (here
// the listing's lines are formed before the stop is seen; the free space
// and the exit level that come after are not).
TEST(ProgramRunDeathTest, CtrlCEndsTheRunAtALineBoundaryKeepingTheLog) {
  EXPECT_EXIT(
      {
        StoppedKernel kernel(5);
        kernel.AddFile("C:\\A.TXT", "a");
        kernel.AddFile("C:\\B.TXT", "bb");
        RunTavrel(kernel, "stop /D:C:\\*.TXT /A:C /E:3");
      },
      ::testing::ExitedWithCode(130),
      "^=+\r\n\\S+ \\S+\r\nstop /D:C:.\\*.TXT /A:C /E:3\r\n"
      "Files matching :C:.\\*.TXT\r\n"
      "A.TXT +1 \\S+ \\S+\r\nB.TXT +2 \\S+ \\S+\r\n$");
}

}  // namespace
}  // namespace tavrel
