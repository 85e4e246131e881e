// DOS paths on the Linux host.
//
// The host is a DOS machine with one drive, C:, rooted at "/"; its current
// directory is the process's working directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Maps a DOS path to the host path it names. A leading "C:" or "c:" is
// dropped; "\" and "/" both separate and come out as "/"; a path that starts
// with a separator starts at "/", any other is relative to the working
// directory. "C:" alone gives "." and "" gives "". All other bytes are kept
// as they are: no case change, no trimming, "." and ".." left in place.
// Returns nullopt when the path starts with an ASCII letter other than C and
// a colon: that drive does not exist (DOS "invalid drive"). A colon after any
// other first byte is part of the name.
std::optional<std::string> ToHostPath(std::string_view dos_path);

// The name a DOS path has on this host, for the user to read: its host
// path, or the text itself where it has none (a drive other than C).
std::string HostPathShown(std::string_view dos_path);

// The DOS form of the current directory (no drive, no leading or trailing
// separator, "\" between names) for an absolute host directory:
// "/home/ann/work" gives "home\ann\work" and "/" gives "". Runs of "/" count
// as one separator. A "\" inside a host name is kept: in the DOS form it
// cannot be told apart from a separator.
std::string ToDosDirectory(std::string_view host_cwd);

}  // namespace tavrel
