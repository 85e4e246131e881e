// The text form of numbers in lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrel {

// A sign place ("-" or a blank), the decimal digits of the magnitude without
// leading zeros, and one blank: 5 gives " 5 ", -3 gives "-3 ", 0 gives " 0 ".
// 16- and 32-bit values widen with their sign; the most negative values are
// written in full.
std::string FormatNumber(std::int64_t value);

// Appends the decimal digits of `value` (with "-" in front when negative),
// nothing else.
void AppendDecimal(std::string& out, std::int64_t value);

// The longest text WriteDecimal writes.
inline constexpr std::size_t kLongestDecimal = 20;
// Writes what AppendDecimal appends to `out`; gives where it ends.
char* WriteDecimal(std::int64_t value, char* out);

// The longest text WriteNumberText writes.
inline constexpr std::size_t kLongestNumberText = kLongestDecimal + 1;
// Writes what FormatNumber gives to `out`; gives where it ends.
char* WriteNumberText(std::int64_t value, char* out);

// Appends the last two decimal digits of `value`, tens first: 7 gives "07".
void AppendTwoDigits(std::string& out, unsigned value);

}  // namespace tavrel
