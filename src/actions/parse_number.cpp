// The decimal conversion of exit-level numbers, computed bit for bit as an x87
// coprocessor with 64-bit precision does it, but in plain integer arithmetic:
// no platform's `long double` or rounding mode can change the result, and the
// DOS program needs no coprocessor and no floating-point library routine.
// Every value is an integer here: a double as its bit pattern (DoubleBits),
// and between the products of the scaling a 64-bit significand with a binary
// exponent (Extended). Each rounding looks at every bit it drops (the round
// bit and all below it), so it is exact: the result is the one that rounding
// the exact value would give, step by step as the x87 does.
#include "actions/parse_number.hpp"

#include <cstddef>
#include <cstdint>

namespace tavrel {
namespace {

constexpr DoubleBits kSignBit = DoubleBits{1} << 63;
constexpr DoubleBits kImplicitBit = DoubleBits{1} << 52;
constexpr DoubleBits kFractionMask = kImplicitBit - 1;
constexpr DoubleBits kInfinity = DoubleBits{0x7FF} << 52;

// `value` divided by 2^shift (1 to 64), rounded to the nearest integer, a
// tie to the even one: the rule that rounds a 64-bit significand to a
// double and a double to a whole number. Kept out of line: 64-bit shifts
// are long in 16-bit code, and one copy serves both callers.
[[gnu::noinline]] std::uint64_t ShiftRightRoundingToEven(std::uint64_t value,
                                                         int shift) {
  std::uint64_t kept = shift < 64 ? value >> shift : 0;
  // The bits shifted out, moved to the top so that one half is bit 63.
  const std::uint64_t dropped = value << (64 - shift);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (dropped > kHalf || (dropped == kHalf && (kept & 1) != 0)) ++kept;
  return kept;
}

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
Product128 Multiply64(std::uint64_t a, std::uint64_t b) {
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

Extended FromInteger(std::uint64_t value) {
  // value != 0; the 18 gathered digits always fit, so this is exact.
  Extended result{value, 0};
  while ((result.significand >> 63) == 0) {
    result.significand <<= 1;
    --result.exponent;
  }
  return result;
}

// Widens a positive normal double exactly, as the x87 loads it.
Extended FromDoubleBits(DoubleBits bits) {
  return {((bits & kFractionMask) | kImplicitBit) << 11,
          static_cast<int>(bits >> 52) - 1075 - 11};
}

// The product rounded to a 64-bit significand, nearest, ties to even.
Extended Multiply(Extended a, Extended b) {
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
DoubleBits ToDoubleBits(Extended value, bool negative) {
  const DoubleBits sign = negative ? kSignBit : 0;
  // The value lies in [2^e, 2^(e+1)) for e = exponent + 63.
  int biased_exponent = value.exponent + 63 + 1023;
  // The double keeps the top 53 bits of a normal value; a subnormal one
  // loses one more bit for each step its exponent lies below the smallest,
  // and is then built like a normal number of the smallest exponent.
  int shift = 11;
  if (biased_exponent < 1) {
    shift += 1 - biased_exponent;
    biased_exponent = 1;
  }
  if (biased_exponent >= 0x7FF) return sign | kInfinity;
  // Below half the smallest subnormal: rounds to zero.
  if (shift > 64) return sign;
  // The kept bits include the implicit leading 1, so adding them to the
  // exponent field one below the true one sets the field right; a rounding
  // up to 2^53 (the next binade) or, for a subnormal, to 2^52 (the smallest
  // normal number) carries into the field by itself, and one to infinity
  // as well.
  const DoubleBits magnitude =
      (static_cast<DoubleBits>(biased_exponent - 1) << 52) +
      ShiftRightRoundingToEven(value.significand, shift);
  return sign | magnitude;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The double constants 10^256, 10^128, ... 10^1 and 10^-256, ... 10^-1 as
// bit patterns, one for each bit of the decimal exponent's magnitude from 256
// down to 1. As doubles they are rounded values (from 10^32 up, and every
// negative power); the scaling multiplies by these rounded values, as an x87
// program multiplying by double constants does.
constexpr DoubleBits kPowersOfTen[] = {
    0x75154FDD7F73BF3C, 0x5A827748F9301D32, 0x4D384F03E93FF9F5,
    0x4693B8B5B5056E17, 0x4341C37937E08000, 0x4197D78400000000,
    0x40C3880000000000, 0x4059000000000000, 0x4024000000000000};
constexpr DoubleBits kPowersOfTenth[] = {
    0x0AC8062864AC6F43, 0x255BBA08CF8C979D, 0x32A50FFD44F4A73D,
    0x3949F623D5A8A733, 0x3C9CD2B297D889BC, 0x3E45798EE2308C3A,
    0x3F1A36E2EB1C432D, 0x3F847AE147AE147B, 0x3FB999999999999A};

constexpr int kMaxGatheredDigits = 18;
// Exponent digits are taken only while the exponent so far is below this.
constexpr std::int32_t kExponentDigitLimit = 3276;
constexpr std::int32_t kMaxDecimalExponent = 308;
// Digits left out of the value raise the exponent by one each; counting
// stops here, far beyond anything an exponent part could bring back into
// range, so a huge text cannot overflow the count.
constexpr std::int32_t kDroppedDigitCap = 1000000;

}  // namespace

DoubleBits ParseNumber(std::string_view text) {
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

  if (digit_count == 0) return 0;
  if (value == 0) return negative ? kSignBit : 0;

  Extended scaled = FromInteger(value);
  if (decimal_exponent >= -kMaxDecimalExponent &&
      decimal_exponent <= kMaxDecimalExponent) {
    const DoubleBits* powers =
        decimal_exponent < 0 ? kPowersOfTenth : kPowersOfTen;
    const std::int32_t magnitude =
        decimal_exponent < 0 ? -decimal_exponent : decimal_exponent;
    for (int i = 0; i < 9; ++i) {
      if ((magnitude & (std::int32_t{256} >> i)) != 0) {
        scaled = Multiply(scaled, FromDoubleBits(powers[i]));
      }
    }
  }
  return ToDoubleBits(scaled, negative);
}

std::optional<int> ExitLevelFromNumber(DoubleBits value) {
  const int biased_exponent = static_cast<int>((value >> 52) & 0x7FF);
  // Below 0.5 in magnitude (zero and the subnormals included) every value
  // rounds to 0, whatever its sign.
  if (biased_exponent < 1022) return 0;
  // From 256 up, the infinities and NaN: out of range for either sign.
  if (biased_exponent > 1030) return std::nullopt;
  // The magnitude is the 53-bit significand times 2^(biased_exponent -
  // 1075), so its nearest integer is the significand shifted right by 45 to
  // 53 bits, rounded on the bits shifted out. Exact: no bit is lost before
  // the one rounding.
  const std::uint64_t rounded = ShiftRightRoundingToEven(
      (value & kFractionMask) | kImplicitBit, 1075 - biased_exponent);
  // A negative value that rounds to 0 (down to -0.5, the tie going to the
  // even 0) is 0; any other is out of range.
  if (rounded == 0) return 0;
  if ((value & kSignBit) != 0 || rounded > 255) return std::nullopt;
  return static_cast<int>(rounded);
}

}  // namespace tavrel
