#include "services/free_space.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "testing/fake_kernel.hpp"

namespace tavrel {
namespace {

class FreeSpaceTest : public ::testing::Test {
 protected:
  FreeSpaceTest() {
    kernel_.SetFreeSpace('C', 2, 512, 1000);    // 1,024,000
    kernel_.SetFreeSpace('D', 64, 512, 65535);  // 2,147,450,880
  }

  FakeKernel kernel_;
  ServiceLayer services_{kernel_.Roles()};
};

TEST_F(FreeSpaceTest, FirstCharacterNamesTheDrive) {
  struct Case {
    const char* text;
    std::int64_t free;
  };
  const Case cases[] = {
      {"C", 1024000},    {"c", 1024000},
      {"C:", 1024000},   {"Cdrive", 1024000},
      {"", 1024000},   // the current drive
      {"@", 1024000},  // code 64: the current drive
      {"D", 2147450880}, {"d:\\", 2147450880},
      {"Q", 0},          {"1", 0},  // drive 241
      {"A", 0},                     // no medium
      {"/DOS", 0},  // no host paths here, and "/" names no drive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GetFreeSpace(services_, c.text), c.free);
  }
  kernel_.SetCurrentDrive('D');
  EXPECT_EQ(GetFreeSpace(services_, ""), 2147450880);
  EXPECT_EQ(kernel_.system_prompts(), 0);
}

TEST_F(FreeSpaceTest, ClusterArithmetic) {
  struct Case {
    const char* what;
    std::uint16_t sectors_per_cluster;
    std::uint16_t bytes_per_sector;
    std::uint16_t available_clusters;
    std::int64_t free;
  };
  const Case cases[] = {
      {"nothing free", 8, 512, 0, 0},
      // Bytes per cluster fits 16 bits; the 32-bit product is no count of
      // bytes to be read as negative.
      {"product past 2^31", 80, 512, 65535, 2684313600},
      // 64 KiB clusters do not fit 16 bits: the true product.
      {"64 KiB clusters", 128, 512, 1000, 65536000},
      {"invalid drive", 0xFFFF, 512, 1000, 0},
      {"top bit set", 0x8001, 512, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kernel_.SetFreeSpace('C', c.sectors_per_cluster, c.bytes_per_sector,
                         c.available_clusters);
    EXPECT_EQ(GetFreeSpace(services_, "C"), c.free);
  }
}

TEST_F(FreeSpaceTest, AByteCountFromTheSystemIsTakenWhole) {
  kernel_.SetFreeBytes('C', 5'000'000'000);
  EXPECT_EQ(GetFreeSpace(services_, "C"), 5'000'000'000);
  kernel_.SetFreeBytes('C', UINT64_MAX);
  EXPECT_EQ(GetFreeSpace(services_, "C"), INT64_MAX);
}

}  // namespace
}  // namespace tavrel
