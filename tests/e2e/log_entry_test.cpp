// The log entry of a plain run, with the real binary on the host.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "run_binary.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

const std::string kSeparator = std::string(79, '=') + "\r\n";
const std::regex kEntry(
    "={79}\r\n[01][0-9]-[0-3][0-9]-[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]"
    "\r\n(.*)\r\n");

// The entry's lines with the date and time line taken out, since the real
// clock moves.
std::string WithoutDateLine(const std::string& text) {
  return std::regex_replace(
      text, std::regex("\r\n[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9:]{8}\r\n"),
      "\r\n<date>\r\n");
}

TEST(LogEntryEndToEnd, ScreenShowsTheBannerThenTheLoggedLines) {
  TempDir dir;
  const RunResult run =
      RunBinary(TavrelBinary(), {"Nightly", "backup", "started"},
                InDirectory(dir.path()));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.error, "") << "a run whose entry is logged says nothing";
  const std::string log = dir.ReadFile("tavrel.log");
  EXPECT_TRUE(std::regex_match(log, kEntry)) << log;
  EXPECT_EQ(WithoutDateLine(log),
            kSeparator + "<date>\r\nNightly backup started\r\n");
  ASSERT_EQ(run.output.substr(0, BannerLine().size()), BannerLine());
  EXPECT_EQ(WithoutDateLine(run.output.substr(BannerLine().size())),
            WithoutDateLine(log));
}

TEST(LogEntryEndToEnd, ArgumentsThatHoldBlanksOrQuotesAreLoggedQuoted) {
  TempDir dir;
  RunBinary(TavrelBinary(),
            {"a b", "", "say \"hi\"", "c:\\dir\\", "x\"y", "a\\\"b"},
            InDirectory(dir.path()));
  // A quote without a blank or tab around it is escaped, not quoted.
  EXPECT_EQ(WithoutDateLine(dir.ReadFile("tavrel.log")),
            kSeparator +
                "<date>\r\n\"a b\" \"\" \"say \\\"hi\\\"\" c:\\dir\\ x\\\"y "
                "a\\\\\\\"b\r\n");
}

// Every absolute path begins with "/" here, so a word is a switch only as
// "/X:" and its text or "/X" alone: a sentence that names a path is only
// logged, with exit status 0, and nothing runs or moves.
TEST(LogEntryEndToEnd, WordsThatBeginWithASlashAreSwitchesOnlyInTheirForm) {
  const std::string kEmptyCommand =
      "Execute File :\r\nReturned from File : with ERRORCODE -1 \r\n"
      "ERRORLEVEL set on exit is: -1 \r\n";
  const struct {
    std::vector<std::string> words;
    std::string lines;  // after the command tail
    int exit_code;
  } cases[] = {
      {{"Copied", "to", "/root/backup", "ok"}, "", 0},
      {{"Installed", "to", "/opt/app"}, "", 0},
      {{"Unpacked", "/data/x.tar", "to", "/Archive"}, "", 0},
      {{"/etc", "/dev/sda", "/net", "/Rjob.sh", "/Nx", "/Oother.log"}, "", 0},
      {{"/Ex12", "/E5", "/D=*.log", "/Abc", "/e=3"}, "", 0},
      // The colon form and the key alone, in either case.
      {{"/e:3"}, "ERRORLEVEL set on exit is:  3 \r\n", 3},
      {{"/E:7", "/E"}, "", 0},
      {{"/d:*.none"}, "Files matching :*.none\r\n", 0},
      {{"/R:"}, kEmptyCommand, 255},
      {{"/R"}, kEmptyCommand, 255},
      // A path after the run switch is the child's argument.
      {{"/N:/bin/true", "/root"},
       "Execute File :/bin/true /root\r\n"
       "Returned from File :/bin/true /root with ERRORCODE  0 \r\n",
       0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult run =
        RunBinary(TavrelBinary(), c.words, InDirectory(dir.path()));
    std::string tail;
    for (const std::string& word : c.words) {
      tail += (tail.empty() ? "" : " ") + word;
    }
    EXPECT_EQ(run.exit_code, c.exit_code) << tail;
    EXPECT_EQ(run.error, "") << tail;
    EXPECT_EQ(WithoutDateLine(dir.ReadFile("tavrel.log")),
              kSeparator + "<date>\r\n" + tail + "\r\n" + c.lines)
        << tail;
  }
}

TEST(LogEntryEndToEnd, NoArgumentsShowsUsageAndLogsAnEmptyTail) {
  TempDir dir;
  const RunResult run = RunBinary(TavrelBinary(), {}, InDirectory(dir.path()));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("\r\nUsage: TAVREL [any text string for log]"),
            std::string::npos);
  EXPECT_EQ(WithoutDateLine(dir.ReadFile("tavrel.log")),
            kSeparator + "<date>\r\n\r\n");
}

TEST(LogEntryEndToEnd, TwoRunsAppendTwoEntries) {
  TempDir dir;
  dir.WriteFile("tavrel.log", "before\r\n\x1a");
  RunBinary(TavrelBinary(), {"one"}, InDirectory(dir.path()));
  RunBinary(TavrelBinary(), {"two"}, InDirectory(dir.path()));
  EXPECT_EQ(WithoutDateLine(dir.ReadFile("tavrel.log")),
            "before\r\n" + kSeparator + "<date>\r\none\r\n" + kSeparator +
                "<date>\r\ntwo\r\n");
}

TEST(LogEntryEndToEnd, RedirectedScreenHoldsTheSameBytesAsTheLog) {
  TempDir dir;
  RunOptions options = InDirectory(dir.path());
  options.stdout_kind = StdoutKind::kFile;
  options.stdout_file = dir.Path("screen.txt");
  RunBinary(TavrelBinary(), {"same", "bytes"}, options);
  const std::string screen = dir.ReadFile("screen.txt");
  const std::string log = dir.ReadFile("tavrel.log");
  ASSERT_EQ(screen.substr(0, BannerLine().size()), BannerLine());
  // Each copy reads the clock for itself, so only the date lines may differ.
  EXPECT_EQ(WithoutDateLine(screen.substr(BannerLine().size())),
            WithoutDateLine(log));
}

TEST(LogEntryEndToEnd, AScreenThatCannotBeWrittenLeavesTheLogWhole) {
  for (StdoutKind kind : {StdoutKind::kBrokenPipe, StdoutKind::kClosed}) {
    TempDir dir;
    RunOptions options = InDirectory(dir.path());
    options.stdout_kind = kind;
    const RunResult run =
        RunBinary(TavrelBinary(), {"still", "logged"}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(WithoutDateLine(dir.ReadFile("tavrel.log")),
              kSeparator + "<date>\r\nstill logged\r\n");
  }
}

}  // namespace
}  // namespace tavrel
