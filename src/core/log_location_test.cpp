#include "core/log_location.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/program_run.hpp"
#include "core/command_line.hpp"
#include "core/log_channel.hpp"
#include "core/output.hpp"
#include "services/drive_services.hpp"
#include "testing/fake_kernel.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

std::string WithSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string WithBackslashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// C: current at \WORK, with \LOGS and \WORK\LOGS; D: with \LOGS and \DATA.
struct Machine {
  Machine() {
    kernel.SetCurrentDirectory('C', "\\WORK");
    kernel.AddDirectory("C:\\LOGS");
    kernel.AddDirectory("C:\\WORK\\LOGS");
    kernel.AddDirectory("D:\\LOGS");
    kernel.SetCurrentDirectory('D', "\\DATA");
  }

  // The log file name after the /O words of the tail, from the start name.
  std::string Apply(std::string_view tail) {
    RunState state;
    const KernelRoles roles = kernel.Roles();
    LogChannel log(roles, kernel.trouble_record());
    Output output(kernel, kernel, log);
    ServiceLayer services(roles);
    RunContext run{roles, kernel.trouble_record(), output, services, state};
    state.CommandTail = tail;
    SplitCommandLine(state.CommandTail, state.ArgumentList, state.MaxArgs,
                     state.ArgCount);
    ApplyLogLocation(run);
    location = state.LogLocation;
    return state.LogFileName;
  }

  FakeKernel kernel;
  LogLocation location;
};

class LogLocationTest : public ::testing::Test, public Machine {};

struct LocationCase {
  const char* what;
  const char* word;
  const char* log_file_name;
  std::function<void(FakeKernel&)> setup = nullptr;
};

const LocationCase kLocationCases[] = {
    {"file in the current directory", "/O:MY.LOG", "C:\\WORK\\MY.LOG"},
    {"lower-case key", "/o:my.log", "C:\\WORK\\my.log"},
    {"existing directory", "/O:C:\\LOGS\\RUN.LOG", "C:\\LOGS\\RUN.LOG"},
    {"missing directory", "/O:C:\\LOGS\\RUN.LOG", "tavrel.log",
     [](FakeKernel& k) { k.Remove("C:\\LOGS"); }},
    {"directory that is a file", "/O:C:\\LOGS\\RUN.LOG", "tavrel.log",
     [](FakeKernel& k) {
       k.Remove("C:\\LOGS");
       k.AddFile("C:\\LOGS", "x");
     }},
    {"relative directory", "/O:LOGS\\RUN.LOG", "C:LOGS\\RUN.LOG"},
    {"relative directory missing", "/O:NONE\\RUN.LOG", "tavrel.log"},
    {"root of the current drive", "/O:\\RUN.LOG", "C:\\RUN.LOG"},
    {"absolute directory, no drive", "/O:\\LOGS\\RUN.LOG", "C:\\LOGS\\RUN.LOG"},
    {"directory after a drive", "/O:D:LOGS\\RUN.LOG", "D:\\LOGS\\RUN.LOG"},
    {"other drive: its root", "/O:D:RUN.LOG", "D:\\RUN.LOG"},
    {"other drive with no subdirectory in its root", "/O:D:RUN.LOG",
     "tavrel.log",
     [](FakeKernel& k) {
       k.SetCurrentDirectory('D', "\\");
       k.Remove("D:\\LOGS");
       k.Remove("D:\\DATA");
       k.AddFile("D:\\README.TXT");
     }},
    {"current drive D: its current directory", "/O:D:RUN.LOG",
     "D:\\DATA\\RUN.LOG", [](FakeKernel& k) { k.SetCurrentDrive('D'); }},
    // The letter's case does not matter: "c:" is the current drive C.
    {"lower-case letter of the current drive", "/O:d:RUN.LOG",
     "d:\\DATA\\RUN.LOG", [](FakeKernel& k) { k.SetCurrentDrive('D'); }},
    {"lower-case letter of the current drive, nothing at the root",
     "/o:c:run.log", "c:\\WORK\\run.log",
     [](FakeKernel& k) {
       k.Remove("C:\\LOGS");
       k.AddFile("C:\\ROOT.TXT");
     }},
    {"root given for the current drive", "/O:C:\\RUN.LOG", "C:\\WORK\\RUN.LOG"},
    {"current directory at the root", "/O:MY.LOG", "C:\\MY.LOG",
     [](FakeKernel& k) { k.SetCurrentDirectory('C', "\\"); }},
    {"no location", "/O", "tavrel.log"},
    {"empty location", "/O:", "tavrel.log"},
    {"no file name", "/O:C:\\LOGS\\", "C:\\LOGS\\"},
    {"drive that does not exist", "/O:Q:\\RUN.LOG", "tavrel.log"},
    {"drive with no medium", "/O:A:\\RUN.LOG", "tavrel.log"},
    // A current directory that is gone is not the root.
    {"current directory removed", "/O:MY.LOG", "tavrel.log",
     [](FakeKernel& k) { k.Remove("C:\\WORK"); }},
    {"current directory removed, the word names its own", "/O:C:\\LOGS\\R.LOG",
     "C:\\LOGS\\R.LOG", [](FakeKernel& k) { k.Remove("C:\\WORK"); }},
    // A search would match these; the open would not take them.
    {"wildcard in the directory", "/O:L*\\RUN.LOG", "tavrel.log"},
    {"wildcard after a drive", "/O:C:\\L?GS\\RUN.LOG", "tavrel.log"},
    {"wildcard in an upper directory", "/O:\\W*\\LOGS\\RUN.LOG", "tavrel.log"},
    {"colon inside the name where names hold none", "/O:LOGS\\RUN-12:00.LOG",
     "tavrel.log"},
    {"colon inside the name where names may hold one", "/O:LOGS\\RUN-12:00.LOG",
     "C:LOGS\\RUN-12:00.LOG",
     [](FakeKernel& k) {
       KernelLimits limits;
       limits.colon_in_names = true;
       k.SetLimits(limits);
     }},
    // A character of the command line that the code page lacks stands as
    // a control character: no such name is ever opened.
    {"control character where names hold none", "/O:C:\\R\x1aN.LOG",
     "tavrel.log"},
    {"control character where names may hold one", "/O:C:\\R\x1aN.LOG",
     "C:\\WORK\\R\x1aN.LOG",
     [](FakeKernel& k) {
       KernelLimits limits;
       limits.control_characters_in_names = true;
       k.SetLimits(limits);
     }},
    // The root has no entry that a search finds; reached through "..",
    // it is checked by its contents, as the open will reach it.
    {"parent directory that is the root", "/O:..\\R.LOG", "C:..\\R.LOG"},
    {"two levels up to the root", "/O:..\\..\\Z.LOG", "C:..\\..\\Z.LOG",
     [](FakeKernel& k) { k.SetCurrentDirectory('C', "\\WORK\\LOGS"); }},
    {"this directory at the root", "/O:.\\R.LOG", "C:.\\R.LOG",
     [](FakeKernel& k) { k.SetCurrentDirectory('C', "\\"); }},
    {"parent directory that is no root", "/O:..\\R.LOG", "C:..\\R.LOG",
     [](FakeKernel& k) { k.SetCurrentDirectory('C', "\\WORK\\LOGS"); }},
    {"up to a root with no subdirectory", "/O:C:\\NONE\\..\\R.LOG",
     "tavrel.log",
     [](FakeKernel& k) {
       k.SetCurrentDirectory('C', "\\");
       k.Remove("C:\\LOGS");
       k.Remove("C:\\WORK");
       k.AddFile("C:\\ROOT.TXT");
     }},
    {"directory named in another case", "/O:C:\\logs\\RUN.LOG",
     "C:\\logs\\RUN.LOG"},
    {"directory named in another case where case counts",
     "/O:C:\\logs\\RUN.LOG", "tavrel.log",
     [](FakeKernel& k) {
       KernelLimits limits;
       limits.names_keep_case = true;
       k.SetLimits(limits);
     }},
};

TEST_F(LogLocationTest, ComposesTheNameOrKeepsThePreviousOne) {
  for (const LocationCase& c : kLocationCases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.word);
    Machine fresh;
    if (c.setup) c.setup(fresh.kernel);
    EXPECT_EQ(fresh.Apply(std::string("x ") + c.word), c.log_file_name);
    EXPECT_EQ(fresh.kernel.system_prompts(), 0);
  }
}

TEST_F(LogLocationTest, SlashSeparatesLikeBackslash) {
  for (const LocationCase& c : kLocationCases) {
    const std::string word = "/O" + WithSlashes(std::string(c.word).substr(2));
    SCOPED_TRACE(std::string(c.what) + ": " + word);
    Machine fresh;
    if (c.setup) c.setup(fresh.kernel);
    // The name may mix the two; the system takes both alike.
    EXPECT_EQ(WithBackslashes(fresh.Apply(word)),
              WithBackslashes(c.log_file_name));
  }
  EXPECT_EQ(Apply("/O:/LOGS/RUN.LOG"), "C:/LOGS\\RUN.LOG");
}

TEST_F(LogLocationTest, ChecksChangeNoCurrentDriveOrDirectory) {
  Apply("/O:D:RUN.LOG /O:A:\\X.LOG /O:LOGS\\R.LOG");
  ServiceLayer services(kernel.Roles());
  EXPECT_EQ(GetCurrentDrive(services), 'C');
  EXPECT_EQ(GetCurrentDirectory(services, "C"), "\\WORK");
  EXPECT_EQ(GetCurrentDirectory(services, "D"), "\\DATA");
}

TEST_F(LogLocationTest, EachWordStandsAloneAndTheLastGoodOneWins) {
  struct Case {
    const char* tail;
    const char* log_file_name;
  };
  const Case cases[] = {
      {"/O:C:\\LOGS\\A.LOG /O:MY.LOG", "C:\\WORK\\MY.LOG"},
      // The drive of the first word is not taken for the second.
      {"/O:D:RUN.LOG /O:LOGS\\B.LOG", "C:LOGS\\B.LOG"},
      {"/O:C:\\LOGS\\A.LOG /O:Q:\\B.LOG", "C:\\LOGS\\A.LOG"},
      {"/O:C:\\LOGS\\A.LOG /O:NONE\\B.LOG", "C:\\LOGS\\A.LOG"},
      {"/O:C:\\LOGS\\A.LOG /O", "C:\\LOGS\\A.LOG"},
      {"/O:Q:\\A.LOG /O:D:\\LOGS\\B.LOG", "D:\\LOGS\\B.LOG"},
      // Words after /R or /N are the child's arguments, not this run's.
      {"/O:MY.LOG /R:PROG.EXE /O:C:\\LOGS\\A.LOG", "C:\\WORK\\MY.LOG"},
      {"/n:PROG.EXE -v /o:MY.LOG", "tavrel.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(Apply(c.tail), c.log_file_name);
  }
  Apply("/O:C:\\LOGS\\A.LOG /O:MY.LOG");
  EXPECT_EQ(location.File, "MY.LOG");
  EXPECT_EQ(location.Dir, "\\WORK");
}

// Whole runs: where the entry goes, and the screen that shows it anyway.
class LogLocationRunTest : public LogLocationTest {
 protected:
  LogLocationRunTest() { kernel.SetClock({1992, 2, 3, 9, 5, 7}); }

  static std::string Entry(const std::string& tail) {
    return std::string(79, '=') + "\r\n02-03-1992 09:05:07\r\n" + tail + "\r\n";
  }
};

TEST_F(LogLocationRunTest, TheWholeEntryGoesToTheNamedFile) {
  kernel.SetFreeSpace('D', 2, 512, 1000);
  const std::string tail = "Nightly /O:C:\\LOGS\\RUN.LOG /A:D";
  RunTavrel(kernel, tail);
  const std::string entry =
      Entry(tail) + "Disk space : 1024000  bytes available on drive D\r\n";
  EXPECT_EQ(kernel.FileContent("C:\\LOGS\\RUN.LOG"), entry);
  EXPECT_FALSE(kernel.Exists("C:\\WORK\\TAVREL.LOG"));
  EXPECT_TRUE(kernel.screen().ends_with(entry));
}

TEST_F(LogLocationRunTest, ARejectedLocationLeavesTheEntryInTheDefaultLog) {
  const std::string tail = "x /O:C:\\NONE\\RUN.LOG";
  RunTavrel(kernel, tail);
  EXPECT_EQ(kernel.FileContent("C:\\WORK\\TAVREL.LOG"), Entry(tail));
  EXPECT_TRUE(kernel.screen().ends_with(Entry(tail)));
}

TEST_F(LogLocationRunTest, ANameWithoutFileLosesTheEntryButNotTheScreen) {
  const std::string tail = "x /O:C:\\LOGS\\";
  RunTavrel(kernel, tail);
  EXPECT_FALSE(kernel.Exists("C:\\WORK\\TAVREL.LOG"));
  EXPECT_EQ(kernel.open_files(), 0);
  EXPECT_TRUE(kernel.screen().ends_with(Entry(tail)));
}

}  // namespace
}  // namespace tavrel
