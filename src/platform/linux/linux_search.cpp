// Directory searches on the Linux host.
//
// A search names a directory and a wildcard pattern for the last part of the
// path, as DOS find first does. The directory is read lazily with readdir,
// one entry per find next, in the host's own order, so a directory of any
// size costs one open directory and one entry at a time. Each entry is
// described as DOS would describe it:
// - only regular files and directories are found, through symbolic links (a
//   link to a directory is a directory, a link to a file is a file, a link
//   that leads nowhere is skipped); FIFOs, sockets and devices are skipped;
// - a name that begins with "." is hidden, except "." and "..", which are
//   plain directory entries as on DOS, and are not listed in the root;
// - read-only when the owner's write bit is clear (the owner's view, as a
//   file server shows it to DOS clients; no per-caller access check);
// - no file is a system file and there is no volume label;
// - date and time are the local time of the last modification; a year that
//   the date word cannot hold goes to `host_year`;
// - sizes are 64-bit; names are whole.
// A hidden or directory entry is found only when its bit is in the mask.
// A device error (EIO and the like) raises the critical-error hook and
// fails the call.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kernel/dos_date.hpp"
#include "kernel/dos_path.hpp"
#include "platform/host/wildcard.hpp"
#include "platform/linux/linux_kernel.hpp"
#include "platform/linux/linux_path.hpp"
#include "platform/linux/linux_system_calls.hpp"

namespace tavrel {
namespace {

// One running search: the open directory, what to look for in it, and
// whether it is the root (where DOS has no "." and ".." entries).
class LinuxSearch : public SearchState {
 public:
  LinuxSearch(DIR* directory, std::string pattern, std::uint8_t mask,
              bool is_root)
      : directory_(directory),
        pattern_(std::move(pattern)),
        mask_(mask),
        is_root_(is_root) {}
  ~LinuxSearch() override { ::closedir(directory_); }
  LinuxSearch(const LinuxSearch&) = delete;
  LinuxSearch& operator=(const LinuxSearch&) = delete;

  DIR* directory() const { return directory_; }
  const std::string& pattern() const { return pattern_; }
  std::uint8_t mask() const { return mask_; }
  bool is_root() const { return is_root_; }

 private:
  DIR* directory_;
  std::string pattern_;
  std::uint8_t mask_;
  bool is_root_;
};

// A modification time as the local clock showed it; nothing when the host
// cannot say.
std::optional<DateTime> LocalTimeOf(time_t modified) {
  struct tm local {};
  if (::localtime_r(&modified, &local) == nullptr) return std::nullopt;
  // A leap second (60) stays: the time word holds it, as 30.
  DateTime moment = DateTimeOf(local);
  // The listing shows the year's last two digits; a year that does not
  // fit 16 bits (far from any real file) is pinned to the nearest end.
  const int year = local.tm_year + 1900;
  moment.year = static_cast<std::uint16_t>(
      year < 0 ? 0 : (year > 0xFFFF ? 0xFFFF : year));
  return moment;
}

// What one directory entry gives the search.
enum class EntryOutcome { kFound, kSkipped, kDeviceError };

EntryOutcome DescribeEntry(const LinuxSearch& search, const dirent& entry,
                           SearchRecord& record) {
  const char* name = entry.d_name;
  const std::string_view name_view(name);
  if (search.is_root() && IsSelfOrParent(name_view)) {
    return EntryOutcome::kSkipped;
  }
  // The name first: it costs no system call, and most entries of a large
  // directory fail it.
  if (!MatchesWildcard(search.pattern(), name_view)) {
    return EntryOutcome::kSkipped;
  }
  const bool hidden = name_view.front() == '.' && !IsSelfOrParent(name_view);
  // A count needs only whether the entry is found, and for a regular file
  // or a directory the directory read already says so (the read-only bit
  // never decides it); links and unknown kinds are looked at as usual.
  if (record.count_only && (entry.d_type == DT_REG || entry.d_type == DT_DIR)) {
    std::uint8_t attribute = hidden ? kAttrHidden : 0;
    if (entry.d_type == DT_DIR) attribute |= kAttrDirectory;
    if (!SearchFinds(attribute, search.mask())) return EntryOutcome::kSkipped;
    record.attribute = attribute;
    record.name.assign(name_view);
    return EntryOutcome::kFound;
  }
  struct stat status {};
  // Follows symbolic links; one that leads nowhere (or an entry removed
  // since it was read) is no entry at all.
  if (system_calls.fstatat(::dirfd(search.directory()), name, &status, 0) !=
      0) {
    return IsDeviceError(errno) ? EntryOutcome::kDeviceError
                                : EntryOutcome::kSkipped;
  }
  std::uint8_t attribute = 0;
  if (S_ISDIR(status.st_mode)) {
    attribute |= kAttrDirectory;
  } else if (!S_ISREG(status.st_mode)) {
    return EntryOutcome::kSkipped;
  }
  if (hidden) attribute |= kAttrHidden;
  if ((status.st_mode & S_IWUSR) == 0) attribute |= kAttrReadOnly;
  if (!SearchFinds(attribute, search.mask())) return EntryOutcome::kSkipped;
  record.attribute = attribute;
  record.size =
      S_ISDIR(status.st_mode) ? 0 : static_cast<std::int64_t>(status.st_size);
  record.name.assign(name_view);
  SetEntryDateTime(record, LocalTimeOf(status.st_mtime));
  return EntryOutcome::kFound;
}

// The directory part of a host path and the pattern after it: "/a/b*" gives
// "/a" and "b*", "/x" gives "/" and "x", "x*" gives "." and "x*", "/a/"
// gives "/a" and "" (a pattern no name matches).
void SplitSearchPath(const std::string& path, std::string& directory,
                     std::string& pattern) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory = ".";
    pattern = path;
    return;
  }
  directory = slash == 0 ? "/" : path.substr(0, slash);
  pattern = path.substr(slash + 1);
}

bool IsHostRoot(int directory_fd) {
  struct stat directory {};
  struct stat root {};
  return ::fstat(directory_fd, &directory) == 0 && ::stat("/", &root) == 0 &&
         directory.st_dev == root.st_dev && directory.st_ino == root.st_ino;
}

}  // namespace

DosError LinuxKernel::FindFirst(std::string_view spec, std::uint8_t attributes,
                                SearchRecord& record) {
  // A new search ends the one the record held.
  record.state.reset();
  const std::optional<std::string> host = ToHostPath(spec);
  if (!host) return DosError::kInvalidDrive;
  std::string directory_path;
  std::string pattern;
  SplitSearchPath(*host, directory_path, pattern);
  directory_path = OpenablePath(std::move(directory_path));

  int fd;
  do {
    fd = system_calls.open(directory_path.c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (IsDeviceError(error)) RaiseCriticalError();
    // A directory part that is missing is DOS's "path not found".
    return error == ENOENT ? DosError::kPathNotFound : DosErrorFromErrno(error);
  }
  const bool is_root = IsHostRoot(fd);
  DIR* directory = ::fdopendir(fd);
  if (directory == nullptr) {
    const int error = errno;
    ::close(fd);
    return DosErrorFromErrno(error);
  }
  record.state = std::make_unique<LinuxSearch>(directory, std::move(pattern),
                                               attributes, is_root);
  const DosError first = FindNext(record);
  return first == DosError::kNoMoreFiles ? DosError::kFileNotFound : first;
}

DosError LinuxKernel::FindNext(SearchRecord& record) {
  // Only this kernel's FindFirst puts a state in the record it hands here.
  auto* search = static_cast<LinuxSearch*>(record.state.get());
  if (search == nullptr) return DosError::kNoMoreFiles;
  while (true) {
    errno = 0;
    const struct dirent* entry = system_calls.readdir(search->directory());
    if (entry == nullptr) {
      const int error = errno;
      // The search is over either way: let the directory go now rather
      // than when the record is next used.
      record.state.reset();
      if (error == 0) return DosError::kNoMoreFiles;
      if (IsDeviceError(error)) RaiseCriticalError();
      return DosErrorFromErrno(error);
    }
    switch (DescribeEntry(*search, *entry, record)) {
      case EntryOutcome::kFound:
        return DosError::kNone;
      case EntryOutcome::kSkipped:
        continue;
      case EntryOutcome::kDeviceError: {
        const int error = errno;
        record.state.reset();
        RaiseCriticalError();
        return DosErrorFromErrno(error);
      }
    }
  }
}

}  // namespace tavrel
