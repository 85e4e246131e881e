// The /O switch with the real binary on the host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "run_binary.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

std::string WithoutDateLine(const std::string& text) {
  return std::regex_replace(
      text, std::regex("\r\n[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9:]{8}\r\n"),
      "\r\n<date>\r\n");
}

std::string DosForm(std::string host_path) {
  std::replace(host_path.begin(), host_path.end(), '/', '\\');
  return "C:" + host_path;
}

// The location with "<dir>" standing for the directory's host path and
// "<dos>" for its DOS form.
std::string Expand(std::string location, const TempDir& dir) {
  for (const auto& [mark, path] :
       {std::pair{std::string("<dir>"), dir.path()},
        std::pair{std::string("<dos>"), DosForm(dir.path())}}) {
    const std::size_t at = location.find(mark);
    if (at != std::string::npos) location.replace(at, mark.size(), path);
  }
  return location;
}

struct Case {
  const char* what;
  std::string location;  // after "/O:"
  std::string log;       // where the entry lands, below the directory
};

TEST(LogLocationEndToEnd, EntryLandsInTheNamedFileOrInTavrelLog) {
  const std::vector<Case> cases = {
      {"name in the working directory", "my.log", "my.log"},
      {"relative directory", "logs/run.log", "logs/run.log"},
      {"relative directory with backslash", "logs\\run.log", "logs/run.log"},
      {"absolute path", "<dir>/logs/abs.log", "logs/abs.log"},
      {"DOS path", "<dos>\\logs\\dos.log", "logs/dos.log"},
      {"hidden directory", ".logs/run.log", ".logs/run.log"},
      {"missing directory", "nodir/x.log", "tavrel.log"},
      {"file named as a directory", "plain/x.log", "tavrel.log"},
      {"drive that does not exist", "D:\\x.log", "tavrel.log"},
      {"parent of a directory", "logs/../up.log", "up.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.MakeDirectory("logs");
    dir.MakeDirectory(".logs");
    dir.WriteFile("plain", "");
    const std::string word = "/O:" + Expand(c.location, dir);
    const RunResult run =
        RunBinary(TavrelBinary(), {"Nightly", word}, InDirectory(dir.path()));
    EXPECT_EQ(run.exit_code, 0);
    const std::string entry =
        std::string(79, '=') + "\r\n<date>\r\nNightly " + word + "\r\n";
    EXPECT_EQ(WithoutDateLine(dir.ReadFile(c.log)), entry) << word;
    if (c.log != "tavrel.log") {
      EXPECT_EQ(dir.ReadFile("tavrel.log"), "<missing>");
    }
    EXPECT_EQ(WithoutDateLine(run.output), BannerLine() + entry);
  }
}

TEST(LogLocationEndToEnd, TheLastWordThatChecksOutWins) {
  TempDir dir;
  dir.MakeDirectory("logs");
  const RunResult run =
      RunBinary(TavrelBinary(),
                {"/O:logs/first.log", "/O:second.log", "/O:nodir/third.log"},
                InDirectory(dir.path()));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(dir.ReadFile("second.log"), "<missing>");
  EXPECT_EQ(dir.ReadFile("logs/first.log"), "<missing>");
  EXPECT_EQ(dir.ReadFile("tavrel.log"), "<missing>");
}

// The current directory is asked for only when the word needs it, and a
// directory it cannot name truly (gone, or with a "\\" that its DOS form
// would read as a separator) fails the word: the entry stays in the
// previous log and never goes to another directory.
TEST(LogLocationEndToEnd, ACurrentDirectoryWithoutADosPathFailsTheWord) {
  TempDir dir;
  dir.MakeDirectory("logs");
  dir.MakeDirectory("a");
  dir.MakeDirectory("a/b");
  dir.MakeDirectory("a\\b");
  const RunResult run = RunBinary(TavrelBinary(), {"/O:x.log", "backslash"},
                                  InDirectory(dir.Path("a\\b")));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(dir.ReadFile("a\\b/tavrel.log"), "<missing>");
  EXPECT_EQ(dir.ReadFile("a/b/x.log"), "<missing>");
  EXPECT_EQ(dir.ReadFile("a\\b/x.log"), "<missing>");

  // A working directory removed under the run: the first word names its
  // own directory, the second needs the current one.
  dir.MakeDirectory("gone");
  const std::string stray =
      "/tavrel-e2e-" + std::to_string(::getpid()) + ".log";
  RunOptions options = InDirectory(dir.Path("gone"));
  const std::string gone = dir.Path("gone");
  options.in_child = [&gone] {
    if (::rmdir(gone.c_str()) != 0) ::_exit(99);
  };
  const std::string first = "/O:" + dir.Path("logs/first.log");
  const RunResult removed =
      RunBinary(TavrelBinary(), {first, "/O:" + stray.substr(1)}, options);
  EXPECT_EQ(removed.exit_code, 0);
  EXPECT_EQ(WithoutDateLine(dir.ReadFile("logs/first.log")),
            std::string(79, '=') + "\r\n<date>\r\n" + first +
                " /O:" + stray.substr(1) + "\r\n");
  EXPECT_EQ(ReadHostFile(stray), "<missing>");
}

// A chain of directories `step`/`step`/... under `top`, deeper than the
// system takes a name of, made and read and removed from the directories
// themselves (a whole name would be too long for the system's calls).
class DeepDirectory {
 public:
  static constexpr int kSteps = 25;  // 25 x 201 bytes

  DeepDirectory(const std::string& top, std::string step)
      : top_(top), step_(std::move(step)) {
    int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kSteps && fd >= 0; ++i) {
      ::mkdirat(fd, step_.c_str(), 0755);
      const int next = ::openat(fd, step_.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    if (fd >= 0) ::close(fd);
  }
  ~DeepDirectory() {
    for (int depth = kSteps; depth > 0; --depth) {
      const int fd = At(depth);
      for (const char* name : {"x.log", "y.log", "tavrel.log"}) {
        ::unlinkat(fd, name, 0);
      }
      ::close(fd);
      const int parent = At(depth - 1);
      ::unlinkat(parent, step_.c_str(), AT_REMOVEDIR);
      ::close(parent);
    }
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  // Options for a run whose working directory is the deepest one.
  RunOptions InIt() const {
    RunOptions options;
    options.in_child = [this] {
      if (::chdir(top_.c_str()) != 0) ::_exit(126);
      for (int i = 0; i < kSteps; ++i) {
        if (::chdir(step_.c_str()) != 0) ::_exit(126);
      }
    };
    return options;
  }

  // The file `name` in the directory `depth` steps down.
  std::string Read(const std::string& name, int depth) const {
    const int fd = At(depth);
    const int file = ::openat(fd, name.c_str(), O_RDONLY);
    ::close(fd);
    std::string text;
    char piece[4096];
    ssize_t count;
    while (file >= 0 && (count = ::read(file, piece, sizeof piece)) > 0) {
      text.append(piece, static_cast<std::size_t>(count));
    }
    if (file >= 0) ::close(file);
    return text;
  }

 private:
  int At(int depth) const {
    int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
      const int next = ::openat(fd, step_.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    return fd;
  }

  std::string top_;
  std::string step_;
};

// A working directory deeper than the system takes a name of (PATH_MAX):
// an /O name in it, one beside it and the default log are opened from the
// working directory, so each entry lands where it says, as in any other
// directory; nothing is refused.
TEST(LogLocationEndToEnd, ADeepWorkingDirectoryRefusesNoLogName) {
  TempDir dir;
  const DeepDirectory deep(dir.path(), std::string(200, 'd'));
  for (const std::string& word :
       {std::string("/O:x.log"), std::string("/O:../y.log"),
        std::string("plain")}) {
    const RunResult result =
        RunBinary(TavrelBinary(), {"deep", word}, deep.InIt());
    EXPECT_EQ(result.exit_code, 0) << word;
    EXPECT_EQ(result.error, "") << word;
  }
  const std::string separator = std::string(79, '=') + "\r\n";
  const int kSteps = DeepDirectory::kSteps;
  EXPECT_EQ(WithoutDateLine(deep.Read("x.log", kSteps)),
            separator + "<date>\r\ndeep /O:x.log\r\n");
  EXPECT_EQ(WithoutDateLine(deep.Read("y.log", kSteps - 1)),
            separator + "<date>\r\ndeep /O:../y.log\r\n");
  EXPECT_EQ(WithoutDateLine(deep.Read("tavrel.log", kSteps)),
            separator + "<date>\r\ndeep plain\r\n");
}

}  // namespace
}  // namespace tavrel
