#include "services/match_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/line_block.hpp"
#include "testing/block_lines.hpp"
#include "testing/fake_kernel.hpp"

namespace tavrel {
namespace {

// An entry of `width` characters (37 or more) that names its slot.
std::string EntryFor(std::uint32_t slot, std::size_t width) {
  std::string entry = "#";
  entry += std::to_string(slot);
  entry += '-';
  entry.resize(width, static_cast<char>('a' + slot % 26));
  return entry;
}

TEST(MatchListTest, SlotsAreLinesAfterWhatTheBlockHeld) {
  FakeKernel kernel;
  LineBlock lines(kernel, kernel, kernel);
  ASSERT_TRUE(lines.Append("heading\r\n"));
  MatchList list(lines);
  constexpr std::uint32_t kCount = 300;
  list.Make("C:\\*.*", kCount);
  EXPECT_EQ(list.Spec(), "C:\\*.*");
  // Mostly DOS-width entries, some far wider, as on a host.
  auto width = [](std::uint32_t slot) -> std::size_t {
    return slot % 7 == 0 ? 37 + slot % 300 : 37;
  };
  std::string expected = "heading\r\n";
  for (std::uint32_t slot = 1; slot < kCount; ++slot) {
    ASSERT_TRUE(list.WriteNext(EntryFor(slot, width(slot)))) << slot;
    expected += EntryFor(slot, width(slot)) + "\r\n";
  }
  EXPECT_EQ(list.Finish(), 0u);
  EXPECT_FALSE(list.WriteNext(EntryFor(kCount + 1, 37))) << "no slot left";
  expected += std::string(kBlankSlot) + "\r\n";
  EXPECT_EQ(lines.Text(0, lines.size()), expected);
}

TEST(MatchListTest, TheSlotTextAfterTheEntryStays) {
  FakeKernel kernel;
  LineBlock lines(kernel, kernel, kernel);
  MatchList list(lines);
  list.Make("*.*", 2, std::string(kBlankSlot) + "<tail>");
  ASSERT_TRUE(list.WriteNext(EntryFor(1, 37)));
  list.Finish();
  EXPECT_EQ(
      lines.Text(0, lines.size()),
      EntryFor(1, 37) + "<tail>\r\n" + std::string(kBlankSlot) + "<tail>\r\n");
}

// The kernel's memory budget decides how much of a listing is held: a
// whole listing costs little more than its lines, and one past the budget
// holds the whole lines that fitted, in order, and says how many it left
// out.
TEST(MatchListTest, TheBudgetHoldsWholeLinesThatFit) {
  struct Case {
    std::uint32_t count;
    std::size_t budget;
    bool whole;
  };
  constexpr std::uint32_t kLine = kMatchEntryWidth + 2;
  for (const Case& c : {Case{100000, 100000 * kLine + (8 << 10), true},
                        Case{1000, 300 * kLine, false}, Case{5, 0, false}}) {
    FakeKernel kernel;
    KernelLimits limits;
    limits.memory_budget = c.budget;
    kernel.SetLimits(limits);
    LineBlock lines(kernel, kernel, kernel);
    MatchList list(lines);
    list.Make("*.*", c.count);
    std::uint32_t written = 0;
    while (list.WriteNext(EntryFor(written + 1, kMatchEntryWidth))) ++written;
    const std::uint32_t left_out = list.Finish();
    EXPECT_EQ(written == c.count, c.whole) << c.count;
    EXPECT_EQ(left_out, c.count - written) << c.count;
    EXPECT_EQ(lines.size(), written * kLine) << "whole lines only";
    if (written > 0) {
      EXPECT_EQ(BlockLines(lines).back(), EntryFor(written, kMatchEntryWidth));
    }
    EXPECT_LE(kernel.block_bytes_held(), c.budget);
  }
}

}  // namespace
}  // namespace tavrel
