// The drive and directory services on the Linux host.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/linux/linux_kernel.hpp"
#include "services/drive_services.hpp"
#include "services/free_space.hpp"
#include "testing/linux/in_directory.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

// Other processes may write while a test reads: figures taken a moment
// apart may differ by this much.
constexpr std::int64_t kSlack = 64 << 20;

std::int64_t AvailableBytes(const char* path) {
  struct statvfs file_system {};
  if (::statvfs(path, &file_system) != 0) return -1;
  return static_cast<std::int64_t>(file_system.f_bavail * file_system.f_frsize);
}

std::string DosForm(std::string host_path) {
  std::replace(host_path.begin(), host_path.end(), '/', '\\');
  return host_path;
}

class LinuxDrivesTest : public ::testing::Test {
 protected:
  // Expects `measure` to give the free bytes of `path` as statvfs gives
  // them around it.
  template <typename Measure>
  void ExpectFreeSpaceOf(const char* path, Measure measure) {
    const std::int64_t before = AvailableBytes(path);
    const std::int64_t measured = measure();
    const std::int64_t after = AvailableBytes(path);
    ASSERT_GE(before, 0);
    EXPECT_GE(measured, std::min(before, after) - kSlack) << path;
    EXPECT_LE(measured, std::max(before, after) + kSlack) << path;
  }

  LinuxKernel kernel_;
  ServiceLayer services_{kernel_.Roles()};
  TempDir dir_;
};

TEST_F(LinuxDrivesTest, CurrentDirectoryOfCIsTheWorkingDirectory) {
  dir_.MakeDirectory("sub");
  InDirectory in(dir_.Path("sub"));
  const std::string expected = DosForm(dir_.Path("sub"));
  EXPECT_EQ(GetCurrentDirectory(services_, "C"), expected);
  EXPECT_EQ(GetCurrentDirectory(services_, "c:"), expected);
  EXPECT_EQ(GetCurrentDirectory(services_, ""), expected);
  EXPECT_EQ(GetCurrentDirectory(services_, "D"), "");
  EXPECT_EQ(GetCurrentDrive(services_), 'C');
  EXPECT_TRUE(DriveExists(services_, "c"));
  EXPECT_FALSE(DriveExists(services_, "D"));
}

TEST_F(LinuxDrivesTest, CurrentDirectoryAtTheHostRootIsTheRoot) {
  InDirectory in("/");
  EXPECT_EQ(GetCurrentDirectory(services_, "C"), "\\");
}

TEST_F(LinuxDrivesTest, FreeSpaceIsWhatAnUnprivilegedUserMayUse) {
  ExpectFreeSpaceOf("/", [&] { return GetFreeSpace(services_, "C"); });
  ExpectFreeSpaceOf("/", [&] { return GetFreeSpace(services_, "/"); });
  InDirectory in(dir_.path());
  // The current drive is where the working directory lives.
  ExpectFreeSpaceOf(".", [&] { return GetFreeSpace(services_, ""); });
  ExpectFreeSpaceOf(dir_.path().c_str(),
                    [&] { return GetFreeSpace(services_, dir_.path()); });
}

TEST_F(LinuxDrivesTest, NoFreeSpaceWhereThereIsNoDriveOrPath) {
  EXPECT_EQ(GetFreeSpace(services_, "Q"), 0);
  EXPECT_EQ(GetFreeSpace(services_, "D:\\"), 0);
  EXPECT_EQ(GetFreeSpace(services_, "1"), 0);
  EXPECT_EQ(GetFreeSpace(services_, "/no/such/path"), 0);
  EXPECT_EQ(kernel_.GetFreeSpaceOfPath("/no/such/path").error,
            DosError::kFileNotFound);
  EXPECT_FALSE(kernel_.GetDiskFreeSpace(4).available_bytes.has_value());
}

TEST_F(LinuxDrivesTest, FreeSpaceOverTwoGibibytesIsWhole) {
  const std::int64_t available = AvailableBytes("/");
  if (available <= (std::int64_t{1} << 31) + kSlack) {
    GTEST_SKIP() << "the root file system has only " << available
                 << " bytes free";
  }
  EXPECT_GT(GetFreeSpace(services_, "C"), std::int64_t{1} << 31);
}

TEST_F(LinuxDrivesTest, CountDirectoriesOnAHostTree) {
  dir_.MakeDirectory("alpha");
  dir_.MakeDirectory("Beta");
  dir_.MakeDirectory(".hidden");
  dir_.WriteFile("file.txt", "x");
  ASSERT_EQ(::symlink("alpha", dir_.Path("link").c_str()), 0);
  const std::string tree = "C:" + DosForm(dir_.path());
  struct Case {
    std::string path;
    int count;
  };
  const Case cases[] = {
      {tree + "\\*.*", 4},  // alpha, Beta, .hidden and the link to alpha
      {tree + "\\alpha", 1},
      {tree + "\\BETA", 1},  // letters match without regard to case
      {tree + "\\.hidden", 1},
      {"C:" + dir_.path() + "/alpha", 1},
      {dir_.path() + "/alpha", 1},
      {tree + "\\alpha\\*.*", 0},  // "." and ".." are not counted
      {tree + "\\file.txt", 0},
      {tree + "\\missing", 0},
      {tree + "\\missing\\*.*", 0},
      {tree + "\\alpha\\", 0},
      {"D:\\*.*", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CountDirectories(services_, c.path), c.count);
  }
}

}  // namespace
}  // namespace tavrel
