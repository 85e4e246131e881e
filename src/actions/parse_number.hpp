// The number of an exit-level word: the decimal conversion and the rule that
// turns the number into an exit level. Both work in integer arithmetic only,
// so that the DOS program needs neither a math coprocessor nor a library of
// floating-point routines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel {

// A double-precision number held as its IEEE 754 binary64 bit pattern: the
// sign in bit 63, the biased exponent in bits 62 to 52, the fraction in bits
// 51 to 0. The same bits as the host's `double`, but only ever handled as an
// integer.
using DoubleBits = std::uint64_t;

// Reads a decimal number from the front of `text` and ignores whatever
// follows it; never fails. Leading blanks, tabs and line feeds are skipped,
// then one optional sign, a mantissa of digits with at most one ".", and an
// optional exponent (E, e, D or d, an optional sign, digits). Only the first
// 18 mantissa digits count towards the value. A text without a mantissa digit
// gives 0, and a decimal exponent beyond +-308 is ignored (the digits are used
// unscaled). The scaling reproduces an x87 calculation exactly: the
// value is multiplied by the double constants 10^256 ... 10^1 (or 10^-256 ...
// 10^-1) with a 64-bit significand kept between the products, and the result
// is rounded once to a double. The result is the same on every platform.
DoubleBits ParseNumber(std::string_view text);

// Rounds `value` to the nearest integer, a halfway value to the even one, and
// gives it when it is from 0 to 255. Anything else, NaN and the infinities
// included, gives nullopt: a large value is never wrapped into range.
std::optional<int> ExitLevelFromNumber(DoubleBits value);

}  // namespace tavrel
