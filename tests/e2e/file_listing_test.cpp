// The /D listing of the built program on the host's own directories.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run_binary.hpp"
#include "testing/temp_dir.hpp"
#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Replaces each slash with a backslash and, on request, puts "C:" in front, so "/tmp/x" becomes
// "C:\tmp\x". The drive is joined on as it stands, so the path has to be absolute for the result
// to name a place below the root.
std::string DosForm(std::string path, bool with_drive) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return with_drive ? "C:" + path : path;
}

// The listed files sit in "files", below the directory the program runs
// in (which gets its log).
class FileListingEndToEnd : public ::testing::Test {
 protected:
  // Runs before each test body, so AddFile can write into "files" at once.
  FileListingEndToEnd() { dir_.MakeDirectory("files"); }

  // Writes a file of the given number of bytes and then sets its local modification time. The time
  // has to come last, since writing would change it. The host path is returned for tests that go
  // on to alter the file.
  std::string AddFile(const std::string& name, std::size_t size, int year,
                      int month, int day, int hour, int minute) {
    const std::string path =
        dir_.WriteFile("files/" + name, std::string(size, 'x'));
    // The program runs in the same time zone as the test.
    EXPECT_TRUE(SetLocalModificationTime(path, year, month, day, hour, minute));
    return path;
  }

  // The heading and entry lines of a run with the one switch word.
  std::vector<std::string> Listing(const std::string& word) {
    ::unlink(dir_.Path("tavrel.log").c_str());  // one entry per run
    const RunResult result =
        RunBinary(TavrelBinary(), {word}, InDirectory(dir_.path()));
    EXPECT_EQ(result.exit_code, 0);
    std::vector<std::string> lines = SplitLines(result.output);
    // Four lines come before the heading, so a usable listing has at least five. Leaving here
    // keeps the indexing and the erase below within bounds.
    if (lines.size() < 5) {
      ADD_FAILURE() << "no listing in [" << result.output << "]";
      return {};
    }
    // The log holds the same lines as the screen after the banner.
    EXPECT_EQ(dir_.ReadFile("tavrel.log"),
              result.output.substr(result.output.find("\r\n") + 2));
    EXPECT_EQ(lines[3], word);
    // Drops everything up to and including the echoed switch word, which leaves the heading at
    // index 0 for Entries.
    lines.erase(lines.begin(), lines.begin() + 4);
    return lines;
  }

  // The entries alone, the heading checked.
  std::vector<std::string> Entries(const std::string& word) {
    std::vector<std::string> lines = Listing(word);
    // Listing has already recorded the failure when it returns nothing; going on would read a
    // heading that isn't there.
    if (lines.empty()) return {};
    EXPECT_EQ(lines[0], "Files matching :" + word.substr(3));
    lines.erase(lines.begin());
    return lines;
  }

  TempDir dir_;
};

// The expected lines fix the columns: the name is padded to 12, then come a space and the size
// right-aligned in 8. The times cover both ends of the 12-hour clock: 12:00 is 12:00p, 0:45 is
// 12:45a and 23:05 is 11:05p.
TEST_F(FileListingEndToEnd, ExactEntryLinesMatchedWithoutRegardToCase) {
  AddFile("NIGHTLY.BAT", 87, 1991, 5, 2, 12, 0);
  AddFile("backup.bat", 1234, 1991, 6, 14, 23, 5);
  AddFile("CleanUp.Bat", 15872, 1990, 11, 30, 0, 45);
  AddFile("notes.txt", 5, 2024, 2, 29, 9, 30);
  AddFile("old.txt", 0, 1975, 3, 4, 13, 15);
  EXPECT_THAT(Entries("/D:files/*.BAT"),
              UnorderedElementsAre("NIGHTLY.BAT        87 05-02-91 12:00p",
                                   "backup.bat       1234 06-14-91 11:05p",
                                   "CleanUp.Bat     15872 11-30-90 12:45a"));
  EXPECT_THAT(Entries("/d:FILES/?OTES.*"), ElementsAre())
      << "paths are the host's";
  EXPECT_THAT(Entries("/d:files/?OTES.*"),
              ElementsAre("notes.txt           5 02-29-24 09:30a"));
  EXPECT_THAT(Entries("/D:files/OLD.TXT"),
              ElementsAre("old.txt             0 03-04-75 01:15p"));
}

// "*.*" has to match names without an extension too, such as "to-file". That link shows the size
// and date of plain.dat, while the fifo, the directory, the link to it and the dangling link stay
// out.
TEST_F(FileListingEndToEnd, OnlyFilesAreListedFollowingLinks) {
  AddFile("plain.dat", 3, 2001, 2, 3, 4, 5);
  AddFile(".hidden", 1, 2001, 2, 3, 4, 5);
  dir_.MakeDirectory("files/sub");
  ASSERT_EQ(::mkfifo(dir_.Path("files/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("plain.dat", dir_.Path("files/to-file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", dir_.Path("files/to-dir").c_str()), 0);
  ASSERT_EQ(::symlink("none", dir_.Path("files/dangling").c_str()), 0);
  EXPECT_THAT(Entries("/D:" + dir_.Path("files/*.*")),
              UnorderedElementsAre("plain.dat           3 02-03-01 04:05a",
                                   ".hidden             1 02-03-01 04:05a",
                                   "to-file             3 02-03-01 04:05a"));
  // Entries still checks the exit code and the heading here, so an empty result means a proper
  // listing with no entries.
  EXPECT_THAT(Entries("/D:" + dir_.Path("files")), ElementsAre())
      << "a directory named without a file part";
  EXPECT_THAT(Entries("/D:files/sub"), ElementsAre());
}

TEST_F(FileListingEndToEnd, LongNamesAndLargeSizesAreWrittenWhole) {
  AddFile("a-long-host-file-name.txt", 12, 2010, 10, 10, 10, 10);
  // Created empty and grown below, which avoids building a string of 5 GiB in memory.
  const std::string big = AddFile("big.img", 0, 2010, 10, 10, 22, 10);
  const int fd = ::open(big.c_str(), O_WRONLY);
  // Extends the file to 5368709120 bytes without writing data. The 64-bit operand is needed
  // because 5 << 30 doesn't fit in a 32-bit int. A failed open is caught here as well, since the
  // call fails on descriptor -1.
  ASSERT_EQ(::ftruncate(fd, std::int64_t{5} << 30), 0);
  ::close(fd);
  // Changing the length updated the modification time, so it is set a second time.
  EXPECT_TRUE(SetLocalModificationTime(big, 2010, 10, 10, 22, 10));
  // Twelve characters just fill the name column; the thirteenth in the next name pushes the rest
  // of its line one place right instead of being cut.
  AddFile("twelve.chars", 123, 2010, 10, 10, 10, 10);
  AddFile("thirteen.char", 123, 2010, 10, 10, 10, 10);
  EXPECT_THAT(
      Entries("/D:files/*"),
      UnorderedElementsAre("a-long-host-file-name.txt       12 10-10-10 10:10a",
                           "big.img      5368709120 10-10-10 10:10p",
                           "twelve.chars      123 10-10-10 10:10a",
                           "thirteen.char      123 10-10-10 10:10a"));
}

TEST_F(FileListingEndToEnd, HostAndDosPathFormsListTheSameFiles) {
  AddFile("ONE.BAT", 1, 1999, 12, 31, 23, 59);
  AddFile("TWO.BAT", 22, 2000, 1, 1, 0, 0);
  const std::vector<std::string> entries = {
      "ONE.BAT             1 12-31-99 11:59p",
      "TWO.BAT            22 01-01-00 12:00a"};
  // The lower-case pattern against upper-case names keeps case-blind matching in play for the path
  // forms built from it.
  const std::string absolute = dir_.Path("files/*.bat");
  // "C:" with a leading backslash starts at the host's root, while "C:files\*.bat" has no leading
  // backslash and is taken from the directory the program runs in.
  for (const std::string& spec :
       {absolute, DosForm(absolute, true), DosForm(absolute, false),
        std::string("C:files\\*.bat"), std::string("files\\*.bat"),
        std::string("./files/../files/*.BAT")}) {
    EXPECT_THAT(Entries("/D:" + spec), UnorderedElementsAreArray(entries))
        << spec;
  }
  EXPECT_THAT(Entries("/D:D:\\*.*"), ElementsAre()) << "no drive D:";
  EXPECT_THAT(Entries("/D:files/missing/*.*"), ElementsAre());
}

}  // namespace
}  // namespace tavrel
