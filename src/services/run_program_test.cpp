#include "services/run_program.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/fake_kernel.hpp"

namespace tavrel {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

struct SplitCase {
  std::string command_text;
  std::string program_name;
  std::string argument_text;
};

TEST(SplitChildCommandTest, NameUpToTheFirstBlankAndTheRestUnchanged) {
  const SplitCase cases[] = {
      {"prog.exe", "prog.exe", ""},
      {"tossmail.com -100 -a", "tossmail.com", "-100 -a"},
      {"prog.exe  x", "prog.exe", " x"},
      {"prog.exe ", "prog.exe", ""},
      {" prog.exe", "", "prog.exe"},
      {"prog.exe a  b \"c d\" ", "prog.exe", "a  b \"c d\" "},
      // Only the blank separates: a tab belongs to the name.
      {"prog.exe\tx y", "prog.exe\tx", "y"},
      {"C:\\TOOLS\\Prog.Exe /q", "C:\\TOOLS\\Prog.Exe", "/q"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.command_text);
    const ChildCommand command = SplitChildCommand(c.command_text);
    EXPECT_EQ(command.ProgramName, c.program_name);
    EXPECT_EQ(command.ArgumentText, c.argument_text);
  }
}

class RunProgramTest : public ::testing::Test {
 protected:
  // Registers a program that ends with `code` and notes what it was given.
  void AddProgram(const std::string& path, std::int64_t code) {
    kernel_.RegisterProgram(
        path, [this, code](FakeKernel&, std::string_view arguments) {
          received_ = std::string(arguments);
          return code;
        });
  }

  // RunProgram on this machine, with its limits.
  std::int64_t Run(std::string_view command_text) {
    return RunProgram(kernel_, kernel_.Limits(), command_text);
  }

  FakeKernel kernel_;
  std::string received_ = "<not run>";
};

TEST_F(RunProgramTest, GivesTheChildsExitCode) {
  AddProgram("C:\\PROG.EXE", 200);
  AddProgram("C:\\ZERO.EXE", 0);
  EXPECT_EQ(Run("prog.exe  x y"), 200);
  EXPECT_EQ(received_, " x y");
  EXPECT_EQ(Run("ZERO.EXE"), 0);
  EXPECT_EQ(received_, "");
}

TEST_F(RunProgramTest, EmptyTextRunsNothing) {
  EXPECT_EQ(Run(""), -1);
  EXPECT_THAT(kernel_.exec_calls(), IsEmpty());
}

TEST_F(RunProgramTest, RefusalsGiveMinus256PlusTheDosError) {
  AddProgram("C:\\PROG.EXE", 0);
  kernel_.SetExecError("C:\\BIG.EXE", DosError::kNotEnoughMemory);
  EXPECT_EQ(Run("nosuch.exe"), -254);
  // No default extension is tried.
  EXPECT_EQ(Run("prog"), -254);
  EXPECT_EQ(Run(" prog.exe"), -254);
  EXPECT_EQ(Run("C:\\NODIR\\prog.exe"), -253);
  EXPECT_EQ(Run("big.exe"), -248);
  EXPECT_EQ(received_, "<not run>");
}

// Past the DOS buffers nothing is cut: the command is refused before the
// system sees it.
TEST_F(RunProgramTest, TextsPastTheDosLimitsAreRefusedWhole) {
  const std::string dir = "C:\\" + std::string(50, 'D') + "\\";
  const std::string name64 = dir + std::string(64 - dir.size(), 'P');
  AddProgram(name64, 7);
  AddProgram(name64 + "X", 7);
  const std::string args79(79, 'a');

  EXPECT_EQ(Run(name64 + " " + args79), 7);
  EXPECT_EQ(received_, args79);
  ASSERT_THAT(kernel_.exec_calls(), SizeIs(1));

  EXPECT_EQ(Run(name64 + "X"), -256 + 3);
  EXPECT_EQ(Run(name64 + " " + args79 + "a"), -256 + 13);
  EXPECT_THAT(kernel_.exec_calls(), SizeIs(1));

  // A host without such buffers runs both.
  constexpr std::size_t kNone = KernelLimits::kNoLimit;
  kernel_.SetLimits(KernelLimits{kNone, kNone, kNone, kNone, kNone});
  EXPECT_EQ(Run(name64 + "X " + args79 + "a"), 7);
  EXPECT_EQ(received_, args79 + "a");
}

}  // namespace
}  // namespace tavrel
