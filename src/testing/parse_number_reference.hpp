// Tests only: the exit-level number conversion as it was first built, with
// a double result and the rounding of the exit level done in double
// arithmetic. The integer code that replaced it must give the same bits on
// every input; this copy stays unchanged as the yardstick.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel::double_reference {
namespace detail {

// A positive binary floating value with a 64-bit significand, the x87
// extended format without its sign: significand * 2^exponent. The
// significand has its top bit set; a zero value never reaches this type.
struct Extended {
  std::uint64_t significand;
  int exponent;
};

struct Product128 {
  std::uint64_t high;
  std::uint64_t low;
};

// The full 128-bit product, from 32-bit halves so that no 128-bit integer
// type is needed.
inline Product128 Multiply64(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFFu;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // The middle column: the two cross products and the carry out of the low
  // word; at most 3 * (2^32 - 1), so it cannot overflow.
  const std::uint64_t middle =
      (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
  return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFFu)};
}

inline Extended FromInteger(std::uint64_t value) {
  // value != 0; the 18 gathered digits always fit, so this is exact.
  Extended result{value, 0};
  while ((result.significand >> 63) == 0) {
    result.significand <<= 1;
    --result.exponent;
  }
  return result;
}

// Widens a positive normal double exactly, as the x87 loads it.
inline Extended FromDouble(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  return {((std::uint64_t{1} << 52) | fraction) << 11,
          biased_exponent - 1075 - 11};
}

// The product rounded to a 64-bit significand, nearest, ties to even.
inline Extended Multiply(Extended a, Extended b) {
  Product128 product = Multiply64(a.significand, b.significand);
  int exponent = a.exponent + b.exponent + 64;
  // Both significands are at least 2^63, so the product is at least 2^126
  // and at most one shift is needed to bring its top bit to bit 127.
  if ((product.high >> 63) == 0) {
    product.high = (product.high << 1) | (product.low >> 63);
    product.low <<= 1;
    --exponent;
  }
  const bool round_bit = (product.low >> 63) != 0;
  const bool sticky = (product.low << 1) != 0;
  if (round_bit && (sticky || (product.high & 1) != 0)) {
    ++product.high;
    if (product.high == 0) {  // carried out of the significand
      product.high = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {product.high, exponent};
}

// Rounds to the nearest double, ties to even, as storing the x87 register
// to memory does: straight from the 64-bit significand to the double's
// precision, fewer bits for a subnormal result, infinity on overflow.
inline double ToDouble(Extended value, bool negative) {
  const std::uint64_t sign_bit = negative ? std::uint64_t{1} << 63 : 0;
  // The value lies in [2^e, 2^(e+1)) for e = exponent + 63.
  int biased_exponent = value.exponent + 63 + 1023;
  // The double keeps the top 53 bits of a normal value; a subnormal one
  // loses one more bit for each step its exponent lies below the smallest.
  const int shift = biased_exponent >= 1 ? 11 : 11 + 1 - biased_exponent;
  if (shift > 64) {
    // Below half the smallest subnormal: rounds to zero.
    return std::bit_cast<double>(sign_bit);
  }
  std::uint64_t kept = shift == 64 ? 0 : value.significand >> shift;
  const std::uint64_t dropped =
      shift == 64 ? value.significand
                  : value.significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (dropped > half || (dropped == half && (kept & 1) != 0)) ++kept;
  std::uint64_t bits;
  if (biased_exponent >= 1) {
    if (kept == (std::uint64_t{1} << 53)) {  // rounded up to the next binade
      kept >>= 1;
      ++biased_exponent;
    }
    if (biased_exponent >= 0x7FF) {
      bits = std::uint64_t{0x7FF} << 52;
    } else {
      bits = (static_cast<std::uint64_t>(biased_exponent) << 52) |
             (kept & ((std::uint64_t{1} << 52) - 1));
    }
  } else {
    // A subnormal has exponent field 0; rounding up into 2^52 gives the
    // smallest normal number's bits by itself.
    bits = kept;
  }
  return std::bit_cast<double>(sign_bit | bits);
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The double constants the scaling multiplies by, one for each bit of the
// decimal exponent's magnitude from 256 down to 1.
constexpr double kPowersOfTen[] = {1e256, 1e128, 1e64, 1e32, 1e16,
                                   1e8,   1e4,   1e2,  1e1};
constexpr double kPowersOfTenth[] = {1e-256, 1e-128, 1e-64, 1e-32, 1e-16,
                                     1e-8,   1e-4,   1e-2,  1e-1};

constexpr int kMaxGatheredDigits = 18;
// Exponent digits are taken only while the exponent so far is below this.
constexpr std::int32_t kExponentDigitLimit = 3276;
constexpr std::int32_t kMaxDecimalExponent = 308;
// Digits left out of the value raise the exponent by one each; counting
// stops here, far beyond anything an exponent part could bring back into
// range, so a huge text cannot overflow the count.
constexpr std::int32_t kDroppedDigitCap = 1000000;

}  // namespace detail

inline double ParseNumber(std::string_view text) {
  using namespace detail;
  std::size_t pos = 0;
  while (pos < text.size() &&
         (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }

  std::uint64_t value = 0;
  int digit_count = 0;
  std::int32_t decimal_exponent = 0;
  bool seen_point = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.') {
      if (seen_point) break;
      seen_point = true;
    } else if (IsDigit(c)) {
      if (digit_count < kMaxGatheredDigits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        ++digit_count;
        if (seen_point) --decimal_exponent;
      } else if (!seen_point && decimal_exponent < kDroppedDigitCap) {
        // Past the gathered digits only the magnitude counts: a digit
        // before the point is a factor of ten, one after it nothing.
        ++decimal_exponent;
      }
    } else {
      break;
    }
  }

  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e' ||
                            text[pos] == 'D' || text[pos] == 'd')) {
    ++pos;
    bool exponent_negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      exponent_negative = text[pos] == '-';
      ++pos;
    }
    std::int32_t exponent = 0;
    while (pos < text.size() && IsDigit(text[pos]) &&
           exponent < kExponentDigitLimit) {
      exponent = exponent * 10 + (text[pos] - '0');
      ++pos;
    }
    decimal_exponent += exponent_negative ? -exponent : exponent;
  }

  if (digit_count == 0) return 0.0;
  if (value == 0) return negative ? -0.0 : 0.0;

  Extended scaled = FromInteger(value);
  if (decimal_exponent >= -kMaxDecimalExponent &&
      decimal_exponent <= kMaxDecimalExponent) {
    const double* powers = decimal_exponent < 0 ? kPowersOfTenth : kPowersOfTen;
    const std::int32_t magnitude =
        decimal_exponent < 0 ? -decimal_exponent : decimal_exponent;
    for (int i = 0; i < 9; ++i) {
      if ((magnitude & (std::int32_t{256} >> i)) != 0) {
        scaled = Multiply(scaled, FromDouble(powers[i]));
      }
    }
  }
  return ToDouble(scaled, negative);
}

inline std::optional<int> ExitLevelFromNumber(double value) {
  // Every number that rounds into 0..255 lies in [-0.5, 255.5): -0.5 goes to
  // the even 0, 255.5 to the even 256. NaN fails both comparisons.
  if (!(value >= -0.5 && value < 255.5)) return std::nullopt;
  // Truncation towards zero: a value in [-0.5, 0) gives 0 and a negative
  // fraction, which rounds to that 0. The fraction is exact, since the
  // fractional part of a double below 256 is itself a double.
  const int whole = static_cast<int>(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0)) {
    return whole + 1;
  }
  return whole;
}

}  // namespace tavrel::double_reference
