#include "actions/switch_dispatch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

using ::testing::IsEmpty;

// Gives the machine one program, C:\PROG.EXE, that ends with exit code 3.
void AddProgram(FakeKernel& kernel) {
  kernel.RegisterProgram("C:\\PROG.EXE",
                         [](FakeKernel&, std::string_view) { return 3; });
}

TEST(SwitchDispatchTest, WordsWithoutAKnownKeyRunNothing) {
  const char* const tails[] = {"/x",
                               "/Q:1",
                               "-a",
                               "a",
                               "x/a",
                               "/",
                               "x/r:prog.exe",
                               "-R:prog.exe",
                               "//",
                               "/O:x.log",
                               "R/:prog",
                               "\\R:prog.exe",
                               "/x /Q:1 -a x/a /"};
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    FakeKernel kernel;
    AddProgram(kernel);
    const WholeRun run = RunWhole(kernel, tail);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.log, IsEmpty());
    EXPECT_THAT(run.screen, IsEmpty());
    EXPECT_THAT(kernel.exec_calls(), IsEmpty());
  }
}

std::string Repeat(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

struct DispatchCase {
  std::string tail;
  int exit_code;
  std::vector<std::string> programs_run;  // in the order they ran
};

// Both spellings of each key are routed, in word order; the words after the
// first /R or /N word are the child's and are never dispatched.
TEST(SwitchDispatchTest, RoutesKeysInWordOrderAndStopsAtTheFirstRun) {
  const DispatchCase cases[] = {
      {"/R:prog.exe", 3, {"prog.exe"}},
      {"/r:prog.exe", 3, {"prog.exe"}},
      {"/N:prog.exe", 0, {"prog.exe"}},
      {"/n:prog.exe", 0, {"prog.exe"}},
      {"/E:9 /N:prog.exe", 9, {"prog.exe"}},
      {"/E:9 /R:prog.exe", 3, {"prog.exe"}},
      {"/R:prog.exe /E:9", 3, {"prog.exe"}},
      {"/N:prog.exe /E:9", 0, {"prog.exe"}},
      {"/N:prog.exe /R:prog.exe", 0, {"prog.exe"}},
      {"/R:prog.exe /N:prog.exe /R:prog.exe", 3, {"prog.exe"}},
      {"/E:1 /x /e:2 -E:3", 2, {}},
      // Word 40 is the last word of the run; what follows is dropped.
      {Repeat("w ", 39) + "/E:4 /R:prog.exe", 4, {}},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeKernel kernel;
    AddProgram(kernel);
    const WholeRun run = RunWhole(kernel, c.tail);
    EXPECT_EQ(run.exit_code, c.exit_code);
    std::vector<std::string> programs_run;
    for (const FakeKernel::ExecCall& call : kernel.exec_calls()) {
      programs_run.push_back(call.program_name);
    }
    EXPECT_EQ(programs_run, c.programs_run);
  }
}

// A word that starts inside a quoted span is text, as the C runtime reads
// the quotes: it is logged with the tail and never runs anything.
TEST(SwitchDispatchTest, QuotedWordsAreNeverSwitches) {
  const std::vector<std::string> ran = {
      "Execute File :prog.exe",
      "Returned from File :prog.exe with ERRORCODE  3 ",
      "ERRORLEVEL set on exit is:  3 "};
  const struct {
    std::string tail;
    std::vector<std::string> log;
  } cases[] = {
      {"\"Processing upload of report.pdf /R:prog.exe\"", {}},
      {"\"/R:prog.exe\"", {}},
      {"\"note /E:5 /A:C /D:*.*\"", {}},
      // An escaped quote does not end the span; "" inside it is one quote.
      {"\"say \\\" /R:prog.exe\"", {}},
      {"\"say \"\" /R:prog.exe\"", {}},
      {"\"unclosed /R:prog.exe", {}},
      {"a\"b /R:prog.exe", {}},
      // Outside the span the words are switches again.
      {"\"a b\" /R:prog.exe", ran},
      {"\\\"a /R:prog.exe", ran},
      {"\"a \\\\\" /R:prog.exe", ran},
      {"\"\" /R:prog.exe", ran},
      {"\"x /E:5\" /E:6", {"ERRORLEVEL set on exit is:  6 "}},
      // The command comes from the word that is a switch, not from the
      // first "/R:" of the tail.
      {"\"x /R:evil.exe\" /R:prog.exe",
       {"Execute File :prog.exe",
        "Returned from File :prog.exe with ERRORCODE  3 ",
        "ERRORLEVEL set on exit is:  3 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeKernel kernel;
    AddProgram(kernel);
    kernel.RegisterProgram("C:\\EVIL.EXE",
                           [](FakeKernel&, std::string_view) { return 66; });
    kernel.SetFreeSpace('C', 2, 512, 1000);
    const WholeRun run = RunWhole(kernel, c.tail);
    EXPECT_EQ(run.log, c.log);
    EXPECT_EQ(kernel.exec_calls().size(), c.log.size() == 3 ? 1u : 0u);
  }
}

// Where paths begin with "/", only the colon form and the key alone are
// switches: the same words that act on DOS are logged as text there, and
// the exit status stays 0.
TEST(SwitchDispatchTest, WherePathsBeginWithASlashOnlyTheColonFormActs) {
  const struct {
    const char* tail;
    int dos_exit_code;  // the same tail with DOS's reading of switches
  } cases[] = {
      {"Copied to /root/backup ok", 3},  // "oot/backup" is not found
      {"/Ex12", 12},
      {"/E5 /e=200", 200},
      {"/Rprog.exe", 3},
      {"/rprog.exe", 3},
      {"/N:prog.exe /Ex12", 0},
      {"/Abc /D=C:\\*.* /Oother.log", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeKernel dos;
    AddProgram(dos);
    const WholeRun dos_run = RunWhole(dos, c.tail);
    EXPECT_EQ(dos_run.exit_code, c.dos_exit_code);

    FakeKernel posix;
    AddProgram(posix);
    KernelLimits limits;
    limits.paths_begin_with_slash = true;
    posix.SetLimits(limits);
    const WholeRun run = RunWhole(posix, c.tail);
    const bool runs_a_child = c.tail[1] == 'N';
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(posix.exec_calls().size(), runs_a_child ? 1u : 0u);
    if (!runs_a_child) {
      EXPECT_THAT(run.log, IsEmpty());
      EXPECT_THAT(run.screen, IsEmpty());
    }
  }
}

// The 40-word list is a DOS buffer: a host keeps every word, so a switch at
// the end of a long tail still acts.
TEST(SwitchDispatchTest, OnAHostNoWordIsDropped) {
  const std::string tail = Repeat("w ", 45) + "/E:4 /R:prog.exe";
  for (const bool dos : {true, false}) {
    SCOPED_TRACE(dos ? "DOS limits" : "host limits");
    FakeKernel kernel;
    AddProgram(kernel);
    if (!dos) {
      KernelLimits limits;
      limits.word_list = KernelLimits::kNoLimit;
      kernel.SetLimits(limits);
    }
    const WholeRun run = RunWhole(kernel, tail);
    EXPECT_EQ(run.exit_code, dos ? 0 : 3);
    EXPECT_EQ(kernel.exec_calls().size(), dos ? 0u : 1u);
  }
}

}  // namespace
}  // namespace tavrel
