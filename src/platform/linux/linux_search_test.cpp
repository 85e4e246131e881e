#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/dos_date.hpp"
#include "platform/linux/linux_kernel.hpp"
#include "services/file_search.hpp"
#include "testing/fake_kernel.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

constexpr std::uint8_t kFileMask = 0x27;  // what a file listing asks for
constexpr std::uint8_t kEverything = 0x37;

struct Found {
  std::string name;
  std::uint8_t attribute = 0;
  std::int64_t size = 0;

  bool operator==(const Found&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << found.name << " attr " << int{found.attribute} << " size "
               << found.size;
  }
};

// The DOS form of a host directory: "C:" and "\" separators.
std::string DosForm(const std::string& host_path) {
  std::string dos = "C:" + host_path;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

int OpenDescriptors() {
  int count = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (::readdir(fds) != nullptr) ++count;
  ::closedir(fds);
  return count;
}

class LinuxSearchTest : public ::testing::Test {
 protected:
  // Every entry the search finds, in the host's order.
  std::vector<Found> Search(const std::string& spec, std::uint8_t mask) {
    std::vector<Found> found;
    SearchRecord record;
    DosError error = kernel_.FindFirst(spec, mask, record);
    while (error == DosError::kNone) {
      found.push_back({record.name, record.attribute, record.size});
      error = kernel_.FindNext(record);
    }
    return found;
  }
  std::vector<std::string> Names(const std::string& pattern,
                                 std::uint8_t mask = kFileMask) {
    std::vector<std::string> names;
    for (const Found& found : Search(dir_.Path(pattern), mask)) {
      names.push_back(found.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  LinuxKernel kernel_;
};

TEST_F(LinuxSearchTest, MatchesWholeNamesWithoutRegardToCase) {
  for (const char* name : {"Report.TXT", "notes.txt", "README", "a.b.c"}) {
    dir_.WriteFile(name, "x");
  }
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*.txt", {"Report.TXT", "notes.txt"}},
      {"*.*", {"README", "Report.TXT", "a.b.c", "notes.txt"}},
      {"*", {"README", "Report.TXT", "a.b.c", "notes.txt"}},
      {"r*", {"README", "Report.TXT"}},
      {"?OTES.TXT", {"notes.txt"}},
      {"NOTES.TXT", {"notes.txt"}},
      {"*.c", {"a.b.c"}},
      {"notes", {}},
      {"*.xyz", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(c.pattern), c.names) << "pattern " << c.pattern;
  }
}

TEST_F(LinuxSearchTest, FindsOnlyFilesAndDirectoriesFollowingLinks) {
  dir_.WriteFile("plain.dat", "12345");
  dir_.MakeDirectory("sub");
  ASSERT_EQ(::mkfifo(dir_.Path("pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("plain.dat", dir_.Path("to-file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", dir_.Path("to-dir").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir_.Path("dangling").c_str()), 0);

  EXPECT_THAT(Search(dir_.Path("*"), kFileMask),
              UnorderedElementsAreArray<Found>(
                  {{"plain.dat", 0, 5}, {"to-file", 0, 5}}));
  // With the directory bit, the directories come too, "." and ".." of a
  // subdirectory included, as plain (not hidden) entries.
  EXPECT_THAT(Search(dir_.Path("*"), kEverything),
              UnorderedElementsAreArray<Found>({{"plain.dat", 0, 5},
                                                {"to-file", 0, 5},
                                                {"sub", kAttrDirectory, 0},
                                                {"to-dir", kAttrDirectory, 0},
                                                {".", kAttrDirectory, 0},
                                                {"..", kAttrDirectory, 0}}));
  EXPECT_THAT(Search(DosForm(dir_.path()), kFileMask), IsEmpty())
      << "a path that names a directory and no file";
  EXPECT_THAT(Names("sub", kAttrDirectory), ElementsAre("sub"));
}

TEST_F(LinuxSearchTest, DotNamesAreHiddenAndFoundOnlyWhenAsked) {
  dir_.WriteFile(".profile", "");
  dir_.WriteFile("shown", "");
  EXPECT_THAT(Names("*", 0), ElementsAre("shown"));
  EXPECT_THAT(Search(dir_.Path(".p*"), kAttrHidden),
              ElementsAre(Found{".profile", kAttrHidden, 0}));
  // "." and ".." are directories, not hidden ones.
  EXPECT_THAT(Names(".*", kAttrDirectory), ElementsAre(".", ".."));
}

TEST_F(LinuxSearchTest, ReadOnlyWhenTheOwnerMayNotWrite) {
  ::chmod(dir_.WriteFile("locked", "").c_str(), 0444);
  ::chmod(dir_.WriteFile("open", "").c_str(), 0600);
  EXPECT_THAT(Search(dir_.Path("*"), kFileMask),
              UnorderedElementsAreArray<Found>(
                  {{"locked", kAttrReadOnly, 0}, {"open", 0, 0}}));
}

TEST_F(LinuxSearchTest, DateAndTimeAreTheLocalModificationTime) {
  struct Case {
    int year, month, day, hour, minute, second;
    std::uint16_t date;
    std::optional<std::uint16_t> host_year;
  };
  const Case cases[] = {
      {1991, 6, 14, 23, 5, 30, FatDate(1991, 6, 14), std::nullopt},
      {1980, 1, 1, 0, 0, 0, FatDate(1980, 1, 1), std::nullopt},
      {2107, 12, 31, 12, 0, 58, FatDate(2107, 12, 31), std::nullopt},
      // Years the date word cannot hold: month and day stay in the word.
      {1975, 3, 4, 9, 45, 0, FatDate(1980, 3, 4), 1975},
      {2110, 7, 8, 13, 1, 2, FatDate(1980, 7, 8), 2110},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.WriteFile("dated", "");
    ASSERT_TRUE(SetLocalModificationTime(path, c.year, c.month, c.day, c.hour,
                                         c.minute, c.second));
    SearchRecord record;
    ASSERT_EQ(kernel_.FindFirst(path, kFileMask, record), DosError::kNone);
    EXPECT_EQ(record.date, c.date) << c.year;
    EXPECT_EQ(record.time, FatTime(c.hour, c.minute, c.second)) << c.year;
    EXPECT_EQ(record.host_year, c.host_year) << c.year;
  }
}

TEST_F(LinuxSearchTest, SizesAre64Bit) {
  const std::string path = dir_.WriteFile("sparse.img", "");
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_EQ(::ftruncate(fd, std::int64_t{5} << 30), 0);
  ::close(fd);
  EXPECT_THAT(Search(path, kFileMask),
              ElementsAre(Found{"sparse.img", 0, std::int64_t{5} << 30}));
}

TEST_F(LinuxSearchTest, DosPathsAndFailures) {
  dir_.MakeDirectory("Sub");
  dir_.WriteFile("Sub/One.Txt", "1");
  EXPECT_THAT(Search(DosForm(dir_.Path("Sub")) + "\\*.TXT", kFileMask),
              ElementsAre(Found{"One.Txt", 0, 1}));

  SearchRecord record;
  EXPECT_EQ(kernel_.FindFirst("D:\\*.*", kFileMask, record),
            DosError::kInvalidDrive);
  EXPECT_EQ(kernel_.FindFirst(dir_.Path("missing/*.*"), kFileMask, record),
            DosError::kPathNotFound);
  EXPECT_EQ(kernel_.FindFirst(dir_.Path("Sub/One.Txt/*"), kFileMask, record),
            DosError::kPathNotFound);
  EXPECT_EQ(kernel_.FindFirst(dir_.Path("Sub/"), kEverything, record),
            DosError::kFileNotFound)
      << "a trailing separator leaves no name to match";
  EXPECT_EQ(kernel_.FindFirst(dir_.Path("*.none"), kFileMask, record),
            DosError::kFileNotFound);
  EXPECT_EQ(record.state, nullptr);
}

TEST_F(LinuxSearchTest, TheRootHasNoDotEntries) {
  for (const Found& found : Search("C:\\*.*", kEverything)) {
    EXPECT_NE(found.name, ".");
    EXPECT_NE(found.name, "..");
  }
}

TEST_F(LinuxSearchTest, ASearchHoldsOneDirectoryUntilItEnds) {
  dir_.WriteFile("a", "");
  dir_.WriteFile("b", "");
  const int before = OpenDescriptors();
  {
    SearchRecord abandoned;
    ASSERT_EQ(kernel_.FindFirst(dir_.Path("*"), kFileMask, abandoned),
              DosError::kNone);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    // A new search in the same record lets the first one go.
    ASSERT_EQ(kernel_.FindFirst(dir_.Path("*"), kFileMask, abandoned),
              DosError::kNone);
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);

  SearchRecord record;
  ASSERT_EQ(kernel_.FindFirst(dir_.Path("*"), kFileMask, record),
            DosError::kNone);
  ASSERT_EQ(kernel_.FindNext(record), DosError::kNone);
  EXPECT_EQ(kernel_.FindNext(record), DosError::kNoMoreFiles);
  EXPECT_EQ(OpenDescriptors(), before) << "released at the end";
  EXPECT_EQ(kernel_.FindNext(record), DosError::kNoMoreFiles);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A count that takes each entry's kind from the directory read finds
// exactly the entries the listing finds: files, hidden files and links to
// files; never directories, links to them or to nothing, nor FIFOs.
TEST(LinuxCountTest, TheCountFindsWhatTheListingFinds) {
  TempDir dir;
  dir.WriteFile("plain.txt", "p");
  dir.WriteFile(".hidden", "h");
  dir.MakeDirectory("sub");
  ASSERT_EQ(::symlink("plain.txt", dir.Path("to_file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", dir.Path("to_dir").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.Path("to_nothing").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  LinuxKernel kernel;
  ServiceLayer services(kernel.Roles());
  const std::string spec = dir.path() + "/*";
  const std::uint32_t count = CountMatches(services, spec);
  LineBlock lines(kernel, kernel, kernel);
  MatchList list(lines);
  list.Make(spec, count + 5);
  ListMatches(services, list);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(list.WrittenCount(), count);
}

}  // namespace
}  // namespace tavrel
