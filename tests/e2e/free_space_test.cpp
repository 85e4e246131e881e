// The /A switch with the real binary on the host.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>

#include "run_binary.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

// Other processes may write between two readings.
constexpr std::int64_t kSlack = 64 << 20;

// Multiplies the blocks open to unprivileged users by the fragment size, the unit statvfs counts
// them in. Returns -1 on failure, which can't be mistaken for a full file system's 0.
std::int64_t AvailableBytes(const std::string& path) {
  struct statvfs file_system {};
  if (::statvfs(path.c_str(), &file_system) != 0) return -1;
  return static_cast<std::int64_t>(file_system.f_bavail * file_system.f_frsize);
}

// The -1 marks a report whose line was not found, since 0 is a real answer for a missing drive.
struct Report {
  std::int64_t free = -1;
  std::string drive_text;
};

// Runs one /A word and reads the figure from the line it logged; the
// screen shows the same line.
Report RunReport(const TempDir& dir, const std::string& word) {
  const RunResult run =
      RunBinary(TavrelBinary(), {word}, InDirectory(dir.path()));
  const std::string log = dir.ReadFile("tavrel.log");
  // The dot matches neither carriage return nor line feed, so the captured drive text can't run
  // past its own line.
  static const std::regex kLine(
      "Disk space : ([0-9]+)  bytes available on drive (.*)\r\n$");
  std::smatch match;
  Report report;
  // The match holds iterators into the log string, which therefore has to stay alive and unchanged
  // until the captures are read.
  if (!std::regex_search(log, match, kLine)) {
    ADD_FAILURE() << log;
    return report;
  }
  EXPECT_TRUE(run.output.ends_with(match.str(0))) << run.output;
  report.free = std::stoll(match.str(1));
  report.drive_text = match.str(2);
  return report;
}

// Takes a reading on either side of the run and accepts a figure between them, widened by the
// slack. With 1000 MiB before and 990 MiB after, 926 to 1064 MiB passes.
void ExpectFreeSpaceOf(const TempDir& dir, const std::string& word,
                       const std::string& path) {
  SCOPED_TRACE(word);
  const std::int64_t before = AvailableBytes(path);
  const Report report = RunReport(dir, word);
  const std::int64_t after = AvailableBytes(path);
  // A failed first reading of -1 would make the lower bound meaningless.
  ASSERT_GE(before, 0);
  EXPECT_GE(report.free, std::min(before, after) - kSlack);
  EXPECT_LE(report.free, std::max(before, after) + kSlack);
}

TEST(FreeSpaceEndToEnd, DriveCIsTheFileSystemAtTheRoot) {
  TempDir dir;
  ExpectFreeSpaceOf(dir, "/A:C", "/");
  ExpectFreeSpaceOf(dir, "/a:c:\\", "/");
  ExpectFreeSpaceOf(dir, "/A:/", "/");
  // Without a path the switch reports on the directory the program runs in.
  ExpectFreeSpaceOf(dir, "/A", dir.path());
  ExpectFreeSpaceOf(dir, "/A:" + dir.path(), dir.path());
}

TEST(FreeSpaceEndToEnd, FreeSpaceOverTwoGibibytesIsWrittenWhole) {
  TempDir dir;
  // The slack on top of 2 GiB leaves room for the free space to shrink between this check and the
  // run.
  if (AvailableBytes("/") <= (std::int64_t{1} << 31) + kSlack) {
    GTEST_SKIP() << "the root file system has less than 2 GiB free";
  }
  // The bound is 2147483648, one more than a signed 32-bit integer can hold, so a figure capped at
  // that type's maximum fails.
  EXPECT_GT(RunReport(dir, "/A:C").free, std::int64_t{1} << 31);
}

TEST(FreeSpaceEndToEnd, NoDriveOrNoPathGivesZero) {
  TempDir dir;
  for (const std::string drive : {"Q", "D:", "/no/such/path"}) {
    const Report report = RunReport(dir, "/A:" + drive);
    EXPECT_EQ(report.free, 0) << drive;
    // The text comes back as typed: "Q" gains no colon and "D:" keeps its own.
    EXPECT_EQ(report.drive_text, drive);
  }
}

}  // namespace
}  // namespace tavrel
