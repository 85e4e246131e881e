#include "support/format_number.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/output.hpp"

namespace tavrel {
namespace {

TEST(FormatNumber, SignPlaceDigitsAndOneBlank) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {5, " 5 "},
      {-3, "-3 "},
      {0, " 0 "},
      {1234567, " 1234567 "},
      {-254, "-254 "},
      {std::numeric_limits<std::int16_t>::min(), "-32768 "},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648 "},
      {std::numeric_limits<std::int32_t>::max(), " 2147483647 "},
      {5'000'000'000'000LL, " 5000000000000 "},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
  }
}

TEST(AppendDecimal, DigitsAndSignAfterWhatIsThere) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1234, "1234"},
      {-5, "-5"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendDecimal(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
  std::string line = "size ";
  AppendDecimal(line, 42);
  EXPECT_EQ(line, "size 42");
}

TEST(FormLine, ItemsThenCrLf) {
  EXPECT_EQ(FormLine({"ERRORLEVEL set on exit is: ", std::int16_t{5}}),
            "ERRORLEVEL set on exit is:  5 \r\n");
  EXPECT_EQ(FormLine({"ERRORLEVEL set on exit is: ", std::int16_t{-254}}),
            "ERRORLEVEL set on exit is: -254 \r\n");
  // A number followed by a text that begins with a blank: two blanks.
  EXPECT_EQ(FormLine({"Disk space :", std::int32_t{1024000},
                      " bytes available on drive"}),
            "Disk space : 1024000  bytes available on drive\r\n");
  EXPECT_EQ(FormLine({""}), "\r\n");
  EXPECT_EQ(FormLine({"", ""}), "\r\n");
  // Bytes are written as held: no newline or character-set translation.
  EXPECT_EQ(FormLine({std::string_view("a\nb\r\xE9\0z", 7)}),
            std::string("a\nb\r\xE9\0z\r\n", 9));
}

TEST(EndRun, LowEightBitsOfTheLevel) {
  EXPECT_EQ(EndRun(5), 5);
  EXPECT_EQ(EndRun(256), 0);
  EXPECT_EQ(EndRun(-1), 255);
  EXPECT_EQ(EndRun(-254), 2);
  EXPECT_EQ(EndRun(0), 0);
}

}  // namespace
}  // namespace tavrel
