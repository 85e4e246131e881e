// The directory search role: find first and find next.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/dos_types.hpp"

namespace tavrel {

class DirectorySearch {
 public:
  // Find first matching entry (function 4Eh) for a path with wildcards in
  // its last part and an attribute mask (SearchFinds says which entries it
  // finds); fills the record.
  virtual DosError FindFirst(std::string_view spec, std::uint8_t attributes,
                             SearchRecord& record) = 0;
  // Find next (function 4Fh), going on with the search in the record.
  virtual DosError FindNext(SearchRecord& record) = 0;

 protected:
  ~DirectorySearch() = default;
};

}  // namespace tavrel
