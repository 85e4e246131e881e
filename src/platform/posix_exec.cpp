#include "platform/posix_kernel.hpp"

namespace tavrel {

DosResult<std::int64_t> PosixKernel::Exec(std::string_view program_name,
                                          std::string_view argument_text) {
  static_cast<void>(program_name);
  static_cast<void>(argument_text);
  return {DosError::kFileNotFound, 0};
}

}  // namespace tavrel
