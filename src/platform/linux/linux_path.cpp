#include "platform/linux/linux_path.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "kernel/dos_path.hpp"

namespace tavrel {

std::optional<std::string> ToHostPath(std::string_view dos_path) {
  if (const std::optional<std::uint8_t> drive = DriveIndexOf(dos_path)) {
    if (*drive != 'C' - 'A') return std::nullopt;
    dos_path.remove_prefix(2);
    // "C:" names the current directory of drive C.
    if (dos_path.empty()) return std::string(".");
  }
  std::string host(dos_path);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

std::string HostPathShown(std::string_view dos_path) {
  return ToHostPath(dos_path).value_or(std::string(dos_path));
}

std::string ToDosDirectory(std::string_view host_cwd) {
  std::string dos;
  bool pending_separator = false;
  for (char c : host_cwd) {
    if (c == '/') {
      // Only a separator between two names is written: none at the start,
      // none at the end, one for a run.
      pending_separator = !dos.empty();
      continue;
    }
    if (pending_separator) dos += '\\';
    pending_separator = false;
    dos += c;
  }
  return dos;
}

}  // namespace tavrel
