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

}  // namespace
}  // namespace tavrel
