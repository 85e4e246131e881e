// libFuzzer target: the number conversion of exit-level words on arbitrary
// text. Besides the sanitizers' findings it checks that the integer
// conversion and rounding give the same bits and the same exit level as the
// double code they replaced, that a plain run of up to 15 digits converts
// exactly, that the result is never NaN, and that the exit level taken from
// a number is that number rounded, within 0 to 255.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "actions/parse_number.hpp"
#include "testing/parse_number_reference.hpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The value of a text made only of 1 to 15 decimal digits.
std::optional<double> PlainDigits(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return static_cast<double>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tavrel::DoubleBits bits = tavrel::ParseNumber(text);
  const std::optional<int> level = tavrel::ExitLevelFromNumber(bits);
  const double reference = tavrel::double_reference::ParseNumber(text);
  Check(bits == std::bit_cast<std::uint64_t>(reference));
  Check(level == tavrel::double_reference::ExitLevelFromNumber(reference));

  const double value = std::bit_cast<double>(bits);
  Check(!std::isnan(value));
  if (const std::optional<double> exact = PlainDigits(text)) {
    Check(value == *exact);
  }
  if (level) {
    Check(*level >= 0 && *level <= 255);
    Check(std::fabs(value - *level) <= 0.5);
  } else {
    Check(!(value > -0.5 && value < 254.5));
  }
  return 0;
}
