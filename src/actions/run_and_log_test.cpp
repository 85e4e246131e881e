#include "actions/run_and_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Lines = std::vector<std::string>;

// The programs a machine offers and the codes they end with.
struct Program {
  std::string path;
  std::int64_t code;
};

void AddPrograms(FakeKernel& kernel, const std::vector<Program>& programs) {
  for (const Program& program : programs) {
    kernel.RegisterProgram(
        program.path,
        [code = program.code](FakeKernel&, std::string_view) { return code; });
  }
}

// The command as the kernel was asked to run it: name, one blank, arguments.
std::vector<std::string> CommandsRun(const FakeKernel& kernel) {
  std::vector<std::string> commands;
  for (const FakeKernel::ExecCall& call : kernel.exec_calls()) {
    commands.push_back(call.program_name + "|" + call.argument_text);
  }
  return commands;
}

struct FormCase {
  std::string key;  // "/R:", "/n:", ...
  std::int64_t code;
  int exit_code;
  Lines closing;  // the exit-level line, when there is one
};

TEST(RunAndLogTest, BothFormsLogTheCommandAndTheCode) {
  const FormCase cases[] = {
      {"/r:", 3, 3, {"ERRORLEVEL set on exit is:  3 "}},
      {"/R:", 200, 200, {"ERRORLEVEL set on exit is:  200 "}},
      {"/R:", 0, 0, {}},
      {"/n:", 3, 0, {}},
      {"/N:", 200, 0, {}},
      {"/N:", 0, 0, {}},
      // Host codes wider than a byte (Windows) still read as failure.
      {"/R:", 256, 255, {"ERRORLEVEL set on exit is:  255 "}},
      {"/R:", 0xC0000005, 255, {"ERRORLEVEL set on exit is:  255 "}},
      {"/N:", 256, 0, {}},
  };
  for (const FormCase& c : cases) {
    const std::string tail =
        "Toss the Fido Echomail " + c.key + "tossmail.com -100 -a";
    SCOPED_TRACE(tail + " / " + std::to_string(c.code));
    FakeKernel kernel;
    AddPrograms(kernel, {{"C:\\TOSSMAIL.COM", c.code}});
    const WholeRun run = RunWhole(kernel, tail);
    Lines expected = {"Execute File :tossmail.com -100 -a",
                      "Returned from File :tossmail.com -100 -a with "
                      "ERRORCODE  " +
                          std::to_string(c.code) + " "};
    expected.insert(expected.end(), c.closing.begin(), c.closing.end());
    EXPECT_EQ(run.log, expected);
    EXPECT_EQ(run.screen, expected);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_THAT(CommandsRun(kernel), ElementsAre("tossmail.com|-100 -a"));
  }
}

struct RunCase {
  std::string tail;
  Lines log;  // after the header
  int exit_code;
  Lines commands_run;
};

// The command text comes from the word that named the switch; the words
// after it are the child's arguments and run nothing in this program.
TEST(RunAndLogTest, CommandTextAndExitLevel) {
  const std::vector<Program> programs = {
      {"C:\\A", 1},     {"C:\\B", 2},         {"C:\\PROG", 3},
      {"C:\\OTHER", 4}, {"C:\\XCOPY.EXE", 4}, {"C:\\PROG.EXE", 0}};
  const RunCase cases[] = {
      {"/R:a /R:b",
       {"Execute File :a /R:b", "Returned from File :a /R:b with ERRORCODE  1 ",
        "ERRORLEVEL set on exit is:  1 "},
       1,
       {"a|/R:b"}},
      {"/r:a /R:b",
       {"Execute File :a /R:b", "Returned from File :a /R:b with ERRORCODE  1 ",
        "ERRORLEVEL set on exit is:  1 "},
       1,
       {"a|/R:b"}},
      {"/R:prog /N:other",
       {"Execute File :prog /N:other",
        "Returned from File :prog /N:other with ERRORCODE  3 ",
        "ERRORLEVEL set on exit is:  3 "},
       3,
       {"prog|/N:other"}},
      // The copy's own /S and /E are its arguments: its code stands.
      {"/R:XCOPY.EXE A:\\ C:\\ /S /E",
       {"Execute File :XCOPY.EXE A:\\ C:\\ /S /E",
        "Returned from File :XCOPY.EXE A:\\ C:\\ /S /E with ERRORCODE  4 ",
        "ERRORLEVEL set on exit is:  4 "},
       4,
       {"XCOPY.EXE|A:\\ C:\\ /S /E"}},
      // Without ":" the text starts at the word's third character; only one
      // ":" is skipped.
      {"/Rprog",
       {"Execute File :prog", "Returned from File :prog with ERRORCODE  3 ",
        "ERRORLEVEL set on exit is:  3 "},
       3,
       {"prog|"}},
      {"/R::prog",
       {"Execute File ::prog", "Returned from File ::prog with ERRORCODE -254 ",
        "ERRORLEVEL set on exit is: -254 "},
       2,
       {":prog|"}},
      // Blanks inside the command text are kept as typed.
      {"log /N:prog  x   y",
       {"Execute File :prog  x   y",
        "Returned from File :prog  x   y with ERRORCODE  3 "},
       0,
       {"prog| x   y"}},
      // A program that cannot be started, and one whose text is empty.
      {"/R:nosuch.exe",
       {"Execute File :nosuch.exe",
        "Returned from File :nosuch.exe with ERRORCODE -254 ",
        "ERRORLEVEL set on exit is: -254 "},
       2,
       {"nosuch.exe|"}},
      {"/R:C:\\NODIR\\prog.exe",
       {"Execute File :C:\\NODIR\\prog.exe",
        "Returned from File :C:\\NODIR\\prog.exe with ERRORCODE -253 ",
        "ERRORLEVEL set on exit is: -253 "},
       3,
       {"C:\\NODIR\\prog.exe|"}},
      {"/R: prog.exe",
       {"Execute File : prog.exe",
        "Returned from File : prog.exe with ERRORCODE -254 ",
        "ERRORLEVEL set on exit is: -254 "},
       2,
       {"|prog.exe"}},
      {"text /R:",
       {"Execute File :", "Returned from File : with ERRORCODE -1 ",
        "ERRORLEVEL set on exit is: -1 "},
       255,
       {}},
      {"/R",
       {"Execute File :", "Returned from File : with ERRORCODE -1 ",
        "ERRORLEVEL set on exit is: -1 "},
       255,
       {}},
      {"/E:7 /N:",
       {"Execute File :", "Returned from File : with ERRORCODE -1 ",
        "ERRORLEVEL set on exit is:  7 "},
       7,
       {}},
      // /R replaces the level of an earlier /E; /N never touches it.
      {"/E:5 /R:prog.exe",
       {"Execute File :prog.exe",
        "Returned from File :prog.exe with ERRORCODE  0 "},
       0,
       {"prog.exe|"}},
      {"/E:5 /N:nosuch.exe",
       {"Execute File :nosuch.exe",
        "Returned from File :nosuch.exe with ERRORCODE -254 ",
        "ERRORLEVEL set on exit is:  5 "},
       5,
       {"nosuch.exe|"}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeKernel kernel;
    AddPrograms(kernel, programs);
    const WholeRun run = RunWhole(kernel, c.tail);
    EXPECT_EQ(run.log, c.log);
    EXPECT_EQ(run.screen, c.log);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(CommandsRun(kernel), c.commands_run);
  }
}

TEST(RunAndLogTest, ChildScreenOutputComesBetweenTheTwoLines) {
  FakeKernel kernel;
  kernel.RegisterProgram("C:\\TALK.EXE",
                         [](FakeKernel& machine, std::string_view arguments) {
                           machine.Write(kStandardOutput, "child: ");
                           machine.Write(kStandardOutput, arguments);
                           machine.Write(kStandardOutput, "\r\n");
                           return 0;
                         });
  const WholeRun run = RunWhole(kernel, "/N:talk.exe hello there");
  EXPECT_THAT(
      run.screen,
      ElementsAre("Execute File :talk.exe hello there", "child: hello there",
                  "Returned from File :talk.exe hello there with "
                  "ERRORCODE  0 "));
  // The child's output is its own: none of it goes into the log.
  EXPECT_THAT(run.log, ElementsAre("Execute File :talk.exe hello there",
                                   "Returned from File :talk.exe hello there "
                                   "with ERRORCODE  0 "));
}

TEST(RunAndLogTest, ExecuteLineIsLoggedBeforeTheChildStarts) {
  FakeKernel kernel;
  std::string log_at_start = "<not run>";
  kernel.RegisterProgram(
      "C:\\PEEK.EXE", [&log_at_start](FakeKernel& machine, std::string_view) {
        log_at_start = machine.FileContent("C:\\TAVREL.LOG").value();
        return 0;
      });
  RunWhole(kernel, "/R:peek.exe");
  EXPECT_EQ(SplitLines(log_at_start).back(), "Execute File :peek.exe");
  EXPECT_THAT(log_at_start, ::testing::EndsWith("\r\n"));
}

// A child gets all the memory the run had for its lines, a listing's
// included: on DOS a block held meanwhile would be memory the child lacks.
TEST(RunAndLogTest, TheChildStartsWithNoMemoryBlockHeld) {
  FakeKernel kernel;
  for (int i = 0; i < 200; ++i) {
    kernel.AddFile("C:\\F" + std::to_string(i) + ".TXT", "x");
  }
  std::size_t held_at_start = 1;
  kernel.RegisterProgram(
      "C:\\PEEK.EXE", [&held_at_start](FakeKernel& machine, std::string_view) {
        held_at_start = machine.block_bytes_held();
        return 0;
      });
  RunWhole(kernel, "/D:C:\\*.TXT /R:peek.exe");
  EXPECT_EQ(held_at_start, 0u);
}

// The kernel gets the end line's start as the log will hold it (control
// characters shown as "?"), without its line end, for a kernel that must
// write the line itself when the run cannot go on after the child.
TEST(RunAndLogTest, TheKernelGetsTheEndLineStartAsLogged) {
  FakeKernel kernel;
  AddPrograms(kernel, {{"C:\\JOB.EXE", 4}});
  RunWhole(kernel, "x /N:JOB.EXE a\tb\x1b");
  ASSERT_EQ(kernel.exec_calls().size(), 1u);
  EXPECT_EQ(kernel.exec_calls()[0].end_line_start,
            "Returned from File :JOB.EXE a\tb? with ERRORCODE ");
}

}  // namespace
}  // namespace tavrel
