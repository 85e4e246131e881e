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

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// The FAT date and time words for a modification time, with the year aside
// when the date word has no room for it.
void SetDateAndTime(time_t modified, SearchRecord& record) {
  record.date = 0;
  record.time = 0;
  record.host_year.reset();
  struct tm local {};
  if (::localtime_r(&modified, &local) == nullptr) return;
  const int year = local.tm_year + 1900;
  const int month = local.tm_mon + 1;
  std::uint16_t year_bits = 0;
  if (year >= 1980 && year <= 2107) {
    year_bits = static_cast<std::uint16_t>(year - 1980);
  } else {
    // The listing shows the year's last two digits; a year that does not
    // fit 16 bits (far from any real file) is pinned to the nearest end.
    record.host_year = static_cast<std::uint16_t>(
        year < 0 ? 0 : (year > 0xFFFF ? 0xFFFF : year));
  }
  record.date = static_cast<std::uint16_t>((year_bits << 9) | (month << 5) |
                                           local.tm_mday);
  // A leap second (60) still fits the 5-bit field as 30.
  record.time = static_cast<std::uint16_t>(
      (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// What one directory entry gives the search.
enum class EntryOutcome { kFound, kSkipped, kDeviceError };

EntryOutcome DescribeEntry(const LinuxSearch& search, const dirent& entry,
                           SearchRecord& record) {
  const char* name = entry.d_name;
  const std::string_view name_view(name);
  if (search.is_root() && IsDotEntry(name_view)) return EntryOutcome::kSkipped;
  // The name first: it costs no system call, and most entries of a large
  // directory fail it.
  if (!MatchesWildcard(search.pattern(), name_view)) {
    return EntryOutcome::kSkipped;
  }
  const bool hidden = name_view.front() == '.' && !IsDotEntry(name_view);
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
  SetDateAndTime(status.st_mtime, record);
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
