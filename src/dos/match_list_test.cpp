#include "dos/match_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {
namespace {

// An entry of `width` characters (37 or more) that names its slot.
std::string EntryFor(std::uint32_t slot, std::size_t width) {
  std::string entry = "#" + std::to_string(slot) + "-";
  entry.resize(width, static_cast<char>('a' + slot % 26));
  return entry;
}

TEST(MatchListTest, SlotsReadBackAsWrittenAcrossBlocks) {
  constexpr std::uint32_t kCount = 20000;
  MatchList list;
  list.Make("C:\\*.*", kCount);
  ASSERT_EQ(list.SlotCount(), kCount);
  EXPECT_EQ(list.Spec(), "C:\\*.*");
  // Mostly DOS-width entries, some far wider, as on a host.
  auto width = [](std::uint32_t slot) -> std::size_t {
    return slot % 7 == 0 ? 37 + slot % 300 : 37;
  };
  for (std::uint32_t slot = 1; slot < kCount; ++slot) {
    ASSERT_TRUE(list.WriteNext(EntryFor(slot, width(slot)))) << slot;
  }
  for (std::uint32_t slot = 1; slot < kCount; ++slot) {
    ASSERT_EQ(list.Slot(slot), EntryFor(slot, width(slot))) << slot;
  }
  EXPECT_EQ(list.Slot(kCount), kBlankSlot) << "not written";
  EXPECT_EQ(list.Slot(0), "");
  EXPECT_EQ(list.Slot(kCount + 1), "");
  ASSERT_TRUE(list.WriteNext(EntryFor(kCount, 37)));
  EXPECT_FALSE(list.WriteNext(EntryFor(kCount + 1, 37))) << "no slot left";
  EXPECT_EQ(list.SlotCount(), kCount);

  list.Make("again", 1);
  EXPECT_EQ(list.WrittenCount(), 0u);
  EXPECT_EQ(list.Slot(1), kBlankSlot);
}

TEST(MatchListTest, CostsLittleMoreThanItsText) {
  // A budget of the text and a 4-byte offset per entry, and one block of
  // slack, holds a whole listing of DOS-width entries.
  constexpr std::uint32_t kCount = 100000;
  MatchList list(kCount * (kMatchEntryWidth + 4) + (32 << 10));
  list.Make("*.*", kCount);
  ASSERT_EQ(list.SlotCount(), kCount);
  for (std::uint32_t slot = 1; slot <= kCount; ++slot) {
    ASSERT_TRUE(list.WriteNext(EntryFor(slot, kMatchEntryWidth))) << slot;
  }
}

TEST(MatchListTest, ABudgetTooSmallEndsTheListWithTheEntriesThatFit) {
  // Room for ten DOS-width slots: a larger count gets ten slots.
  MatchList list(10 * (kMatchEntryWidth + 4));
  list.Make("*.*", 1000);
  ASSERT_EQ(list.SlotCount(), 10u);
  // Wide entries use the room up before the tenth slot.
  std::uint32_t written = 0;
  while (list.WriteNext(EntryFor(written + 1, 100))) ++written;
  EXPECT_LT(written, 10u);
  EXPECT_GT(written, 0u);
  EXPECT_EQ(list.SlotCount(), written) << "nothing after the last entry";
  EXPECT_EQ(list.Slot(written), EntryFor(written, 100));
  EXPECT_FALSE(list.WriteNext(EntryFor(written + 1, 37)));
}

}  // namespace
}  // namespace tavrel
