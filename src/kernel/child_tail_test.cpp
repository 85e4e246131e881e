#include "kernel/child_tail.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tavrel {
namespace {

using ::testing::SizeIs;

TEST(ChildTailTest, CountBlankArgumentsCarriageReturn) {
  EXPECT_EQ(ChildTail(""), std::string("\x01 \r", 3));
  EXPECT_EQ(ChildTail("-100 -a"), std::string("\x08 -100 -a\r"));
  EXPECT_EQ(ChildTail(" x"), std::string("\x03  x\r"));
  const std::string longest(79, 'a');
  const std::string tail = ChildTail(longest);
  ASSERT_THAT(tail, SizeIs(82));
  EXPECT_EQ(static_cast<unsigned char>(tail[0]), 80);
  EXPECT_EQ(tail.back(), '\r');
  // The DOS kernel's buffer holds the tail of the longest argument text.
  EXPECT_EQ(kLongestChildTail, tail.size());
}

}  // namespace
}  // namespace tavrel
