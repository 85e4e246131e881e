#include "support/format_number.hpp"

namespace tavrel {

namespace {

// The last decimal digit of `value`, which is divided by ten: in 16-bit
// steps, so that no 64-bit division is called (the 16-bit DOS program has
// none on its plain path).
char TakeLastDigit(std::uint64_t& value) {
  std::uint32_t rest = 0;
  std::uint64_t quotient = 0;
  for (int shift = 48; shift >= 0; shift -= 16) {
    const std::uint32_t part =
        rest << 16 | static_cast<std::uint32_t>(value >> shift & 0xFFFF);
    quotient |= std::uint64_t{part / 10} << shift;
    rest = part % 10;
  }
  value = quotient;
  return static_cast<char>('0' + rest);
}

}  // namespace

char* WriteDecimal(std::int64_t value, char* out) {
  // Work on the unsigned magnitude so that the most negative value, which
  // has no positive counterpart, is written in full.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = ~magnitude + 1;
  }
  char digits[kLongestDecimal];
  int count = 0;
  do {
    digits[count++] = TakeLastDigit(magnitude);
  } while (magnitude != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

void AppendDecimal(std::string& out, std::int64_t value) {
  char text[kLongestDecimal];
  out.append(text, WriteDecimal(value, text));
}

void AppendTwoDigits(std::string& out, unsigned value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

char* WriteNumberText(std::int64_t value, char* out) {
  if (value >= 0) *out++ = ' ';
  out = WriteDecimal(value, out);
  *out++ = ' ';
  return out;
}

std::string FormatNumber(std::int64_t value) {
  char text[kLongestNumberText];
  return std::string(text, WriteNumberText(value, text));
}

}  // namespace tavrel
