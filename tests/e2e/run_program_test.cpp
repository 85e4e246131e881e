// The /R and /N switches with real child programs on the host.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/argument_text.hpp"
#include "run_binary.hpp"
#include "testing/temp_dir.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Lines = std::vector<std::string>;

// The line pair of one run and, for /R with a code that is not 0, the
// closing exit-level line.
Lines RunLines(const std::string& command, const std::string& code,
               const Lines& child_output = {}, bool closing = false) {
  Lines lines = {"Execute File :" + command};
  lines.insert(lines.end(), child_output.begin(), child_output.end());
  lines.push_back("Returned from File :" + command + " with ERRORCODE " + code);
  if (closing) lines.push_back("ERRORLEVEL set on exit is: " + code);
  return lines;
}

struct CodeCase {
  std::vector<std::string> arguments;
  int exit_code;
  Lines lines;  // on the screen and in the log
};

// Runs tavrel in a fresh directory that holds links to the helper programs,
// so they can be named without a directory.
class RunProgramEndToEnd : public ::testing::Test {
 protected:
  RunProgramEndToEnd() {
    for (const char* helper :
         {"exit_with", "print_args", "kill_self", "child_state", "interrupt"}) {
      if (::symlink(HelperPath(helper).c_str(), dir_.Path(helper).c_str()) !=
          0) {
        ::abort();
      }
    }
  }

  // Runs tavrel; gives the screen and the log after their header lines.
  struct Outcome {
    int exit_code;
    Lines screen;
    Lines log;
  };
  // `in_child` runs in the child just before tavrel starts.
  Outcome Run(const std::vector<std::string>& arguments,
              std::function<void()> in_child = nullptr) {
    RunOptions options = InDirectory(dir_.path());
    options.in_child = std::move(in_child);
    const RunResult result = RunBinary(TavrelBinary(), arguments, options);
    EXPECT_EQ(result.signal, 0);
    const auto after = [](Lines lines, std::size_t header) {
      EXPECT_GE(lines.size(), header);
      lines.erase(lines.begin(),
                  lines.begin() + static_cast<std::ptrdiff_t>(
                                      std::min(header, lines.size())));
      return lines;
    };
    // The screen starts with the banner, the log entry with its header.
    return {result.exit_code, after(SplitLines(result.output), 4),
            after(SplitLines(dir_.ReadFile("tavrel.log")), 3)};
  }

  // One run with a fresh log: its exit status and its lines.
  void Check(const CodeCase& c) {
    SCOPED_TRACE(JoinArguments({c.arguments.begin(), c.arguments.end()}));
    ::unlink(dir_.Path("tavrel.log").c_str());
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.screen, c.lines);
    EXPECT_EQ(outcome.log, c.lines);
  }

  TempDir dir_;
};

TEST_F(RunProgramEndToEnd, ExitCodesAndStartFailures) {
  dir_.WriteFile("notexec", "not a program\n");
  dir_.MakeDirectory("somedir");
  // Executable text without "#!": the system cannot load it, and no shell
  // is asked to try.
  dir_.WriteFile("script", "touch ran_by_a_shell\n");
  ::chmod(dir_.Path("script").c_str(), 0755);
  dir_.WriteFile("orphan", "#!/nonexistent/interpreter\n");
  ::chmod(dir_.Path("orphan").c_str(), 0755);
  const std::string absolute = HelperPath("exit_with");
  std::string dos_form = "C:" + absolute;
  ASSERT_EQ(::symlink(absolute.c_str(), dir_.Path("q\"uote").c_str()), 0);
  for (char& c : dos_form) c = c == '/' ? '\\' : c;

  const CodeCase cases[] = {
      {{"/R:exit_with", "0"}, 0, RunLines("exit_with 0", " 0 ")},
      {{"/R:exit_with", "3"}, 3, RunLines("exit_with 3", " 3 ", {}, true)},
      {{"/R:exit_with", "200"},
       200,
       RunLines("exit_with 200", " 200 ", {}, true)},
      {{"/r:exit_with", "255"},
       255,
       RunLines("exit_with 255", " 255 ", {}, true)},
      {{"/N:exit_with", "3"}, 0, RunLines("exit_with 3", " 3 ")},
      {{"/E:4", "/n:exit_with", "200"},
       4,
       [] {
         Lines lines = RunLines("exit_with 200", " 200 ");
         lines.push_back("ERRORLEVEL set on exit is:  4 ");
         return lines;
       }()},
      {{"/R:" + absolute, "7"}, 7, RunLines(absolute + " 7", " 7 ", {}, true)},
      {{"/R:" + dos_form, "8"}, 8, RunLines(dos_form + " 8", " 8 ", {}, true)},
      // A one-word switch with a quote in it is a switch: the tail holds
      // the quote as \", outside any quoted span, and the child's name is
      // read back from it.
      {{R"(/R:./q"uote)", "4"}, 4, RunLines(R"(./q\"uote 4)", " 4 ", {}, true)},
      // What follows the switch is the child's: /E here is its argument.
      {{"/R:exit_with", "6", "/E:9"},
       6,
       RunLines("exit_with 6 /E:9", " 6 ", {}, true)},
      // Start failures: -256 + the DOS error, exit status its low byte.
      {{"/R:nosuch"}, 2, RunLines("nosuch", "-254 ", {}, true)},
      {{"/R:true"}, 2, RunLines("true", "-254 ", {}, true)},  // no PATH
      {{"/R:nodir/exit_with"},
       3,
       RunLines("nodir/exit_with", "-253 ", {}, true)},
      {{"/R:notexec/x"}, 3, RunLines("notexec/x", "-253 ", {}, true)},
      {{"/R:D:\\x.exe"}, 3, RunLines("D:\\x.exe", "-253 ", {}, true)},
      {{"/R:notexec"}, 5, RunLines("notexec", "-251 ", {}, true)},
      {{"/R:somedir"}, 5, RunLines("somedir", "-251 ", {}, true)},
      {{"/R:script"}, 11, RunLines("script", "-245 ", {}, true)},
      {{"/R:orphan"}, 11, RunLines("orphan", "-245 ", {}, true)},
      {{"/N:nosuch"}, 0, RunLines("nosuch", "-254 ")},
      {{"/R:"}, 255, RunLines("", "-1 ", {}, true)},
  };
  for (const CodeCase& c : cases) Check(c);
  EXPECT_EQ(dir_.ReadFile("ran_by_a_shell"), "<missing>");
}

// A child ended by signal N ends with 128 + N, never as a success.
TEST_F(RunProgramEndToEnd, ChildKilledBySignal) {
  const CodeCase cases[] = {
      {{"/R:kill_self", "9"}, 137, RunLines("kill_self 9", " 137 ", {}, true)},
      {{"/R:kill_self", "15"},
       143,
       RunLines("kill_self 15", " 143 ", {}, true)},
      {{"/R:kill_self", "13"},
       141,
       RunLines("kill_self 13", " 141 ", {}, true)},
      {{"/N:kill_self", "9"}, 0, RunLines("kill_self 9", " 137 ")},
      // An interrupt key meant for the child does not end tavrel before it
      // has logged how the child ended.
      {{"/R:interrupt", "x"}, 130, RunLines("interrupt x", " 130 ", {}, true)},
  };
  for (const CodeCase& c : cases) Check(c);
}

// Every argument reaches the child byte for byte: the command tail is
// split back by the rules it was joined by, and no shell sees it.
TEST_F(RunProgramEndToEnd, ArgumentsSurviveUnchanged) {
  const std::vector<std::string> child_arguments = {"a b",
                                                    "x\"y",
                                                    R"(back\slash)",
                                                    R"(trail\)",
                                                    R"(q\")",
                                                    "",
                                                    "  two  ",
                                                    "tab\there",
                                                    ";",
                                                    "a;b",
                                                    "$(touch made_by_shell)",
                                                    "`id`",
                                                    "*",
                                                    "'single'",
                                                    "|",
                                                    ">out",
                                                    "\xE9t\xE9",
                                                    R"(\\server\share\)"};
  std::vector<std::string> arguments = {"log", "text", "/N:print_args"};
  arguments.insert(arguments.end(), child_arguments.begin(),
                   child_arguments.end());
  const Outcome outcome = Run(arguments);

  const std::string command =
      "print_args " +
      JoinArguments({child_arguments.begin(), child_arguments.end()});
  Lines printed;
  for (const std::string& argument : child_arguments) {
    printed.push_back("[" + argument + "]");
  }
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.screen, RunLines(command, " 0 ", printed));
  // The child's output is its own: the log holds only the two lines.
  EXPECT_EQ(outcome.log, RunLines(command, " 0 "));
  EXPECT_EQ(dir_.ReadFile("made_by_shell"), "<missing>");
  EXPECT_EQ(dir_.ReadFile("out"), "<missing>");
}

// The child inherits the environment, the working directory and the
// standard handles, but not the log, and gets the signal actions and mask
// the caller gave tavrel, although tavrel blocks SIGPIPE and SIGXFSZ (and,
// while it waits, SIGINT and SIGQUIT, passes SIGTERM and SIGHUP on, and
// gives SIGCHLD its default action) itself: default actions stay default,
// ignored ones stay ignored.
TEST_F(RunProgramEndToEnd, ChildInheritsTheCallersSetting) {
  // What this process passes on to tavrel, which must pass it on unchanged
  // and add nothing of its own (its log above all).
  std::string descriptors = "descriptors";
  for (int fd = 3; fd < 256; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
      descriptors += ' ';
      descriptors += std::to_string(fd);
    }
  }
  ::setenv("TAVREL_PROBE", "seen", 1);
  sigset_t blocked;
  sigset_t saved;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &blocked, &saved);
  static constexpr int kSignals[] = {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT,
                                     SIGTERM, SIGHUP,  SIGCHLD};
  static constexpr const char* kNames[] = {"SIGPIPE", "SIGXFSZ", "SIGINT",
                                           "SIGQUIT", "SIGTERM", "SIGHUP",
                                           "SIGCHLD"};
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "caller ignores the signals" : "caller's defaults");
    const Outcome outcome = Run({"/R:child_state"}, [ignored] {
      for (const int number : kSignals) {
        ::signal(number, ignored ? SIG_IGN : SIG_DFL);
      }
    });
    Lines expected;
    for (const char* name : kNames) {
      expected.push_back(std::string(name) +
                         (ignored ? " ignored" : " default"));
    }
    // The caller's mask exactly: its SIGUSR1, none of tavrel's own.
    expected.insert(expected.end(),
                    {"mask " + std::to_string(SIGUSR1), descriptors, "env seen",
                     "cwd " + dir_.path()});
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_THAT(outcome.screen,
                ElementsAreArray(RunLines("child_state", " 0 ", expected)));
  }
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
  ::unsetenv("TAVREL_PROBE");
}

}  // namespace
}  // namespace tavrel
