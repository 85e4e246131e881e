// Letter case as the program folds it wherever case does not count: in
// switch keys, in names matched without regard to case, in the extensions
// that say what a program file is.
#pragma once

namespace tavrel {

// `c` with an ASCII lower-case letter made upper case; every other byte,
// bytes of 0x80 and above included, as it is (no locale). Drive letters
// fold by a rule of their own (FoldDriveLetter, dos_path.hpp).
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace tavrel
