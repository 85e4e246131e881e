#include "platform/posix_kernel.hpp"

namespace tavrel {

DosError PosixKernel::FindFirst(std::string_view spec, std::uint8_t attributes,
                                SearchRecord& record) {
  static_cast<void>(spec);
  static_cast<void>(attributes);
  static_cast<void>(record);
  return DosError::kFileNotFound;
}

DosError PosixKernel::FindNext(SearchRecord& record) {
  static_cast<void>(record);
  return DosError::kNoMoreFiles;
}

}  // namespace tavrel
