// DOS path text as every layer reads it, the services above the seam and
// the kernels below it alike: drive letters, separators, "." and "..",
// the last part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel {

// The code of a drive text's letter folded to upper case as DOS folds it:
// every code from 97 up loses 32 (not AsciiUpper: "{" folds to "[" too).
// No check that it is a letter; a byte that is none names no drive,
// folded or not.
constexpr std::uint8_t FoldDriveLetter(char letter) {
  const auto code = static_cast<std::uint8_t>(letter);
  return code >= 97 ? static_cast<std::uint8_t>(code - 32) : code;
}

// The drive index (0 for A, 25 for Z) of a drive letter in either case,
// modulo 256; no check that it is a letter.
constexpr std::uint8_t DriveIndexOfLetter(char letter) {
  return static_cast<std::uint8_t>(FoldDriveLetter(letter) - 'A');
}

// The drive number DOS takes for a drive letter (1 for A, 26 for Z; 0 is
// the current drive), modulo 256; no check that it is a letter: "@" gives
// 0, a digit a number DOS refuses.
constexpr std::uint8_t DriveNumberOfLetter(char letter) {
  return static_cast<std::uint8_t>(FoldDriveLetter(letter) - ('A' - 1));
}

// True for a drive letter, A to Z in either case.
constexpr bool IsDriveLetter(char letter) {
  return DriveIndexOfLetter(letter) <= 'Z' - 'A';
}

// True when the path starts with a drive: a character and ":" (whether the
// character is a letter is the reader's affair).
constexpr bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':';
}

// The drive (0 for A, 25 for Z) that a path starting "X:" names, either
// case; nothing when it starts otherwise or X is no letter.
constexpr std::optional<std::uint8_t> DriveIndexOf(std::string_view path) {
  if (!StartsWithDrive(path) || !IsDriveLetter(path[0])) return std::nullopt;
  return DriveIndexOfLetter(path[0]);
}

// DOS takes "/" for a directory separator as readily as "\", and on a
// POSIX host it is the only one.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The names a directory lists for itself and for its parent.
constexpr bool IsSelfOrParent(std::string_view name) {
  return name == "." || name == "..";
}

// The last part of a path (a file name, or the directory named last):
// what follows its last separator, or its drive when it has none after it.
constexpr std::string_view LastPathPart(std::string_view path) {
  const std::size_t names_from = StartsWithDrive(path) ? 2 : 0;
  std::size_t start = path.size();
  while (start > names_from && !IsPathSeparator(path[start - 1])) --start;
  return path.substr(start);
}

}  // namespace tavrel
