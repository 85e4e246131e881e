#include "services/drive_services.hpp"

#include <limits>

#include "kernel/dos_path.hpp"

namespace tavrel {
namespace {

// Directories, hidden and read-only entries besides ordinary files; system
// entries and the volume label stay out.
constexpr std::uint8_t kDirectorySearch =
    kAttrDirectory | kAttrHidden | kAttrReadOnly;

}  // namespace

std::uint8_t FoldedDriveCode(std::string_view drive_text) {
  return drive_text.empty() ? 0 : FoldDriveLetter(drive_text.front());
}

std::uint8_t DriveNumberOf(std::string_view drive_text) {
  return drive_text.empty() ? 0 : DriveNumberOfLetter(drive_text.front());
}

std::uint16_t GetCurrentDrive(ServiceLayer& services) {
  return static_cast<std::uint16_t>('A' + services.drives.CurrentDriveIndex());
}

bool DriveExists(ServiceLayer& services, std::string_view drive_text) {
  Drives& drives = services.drives;
  const std::uint8_t remembered = drives.CurrentDriveIndex();
  if (drive_text.empty()) return false;
  const std::uint8_t wanted = DriveIndexOfLetter(drive_text.front());
  // Selecting a drive reads no disk; the system keeps the current drive
  // when it does not accept the number, so reading it back tells.
  drives.SelectDrive(wanted);
  const bool exists = drives.CurrentDriveIndex() == wanted;
  drives.SelectDrive(remembered);
  return exists;
}

std::string GetCurrentDirectory(ServiceLayer& services,
                                std::string_view drive_text) {
  ServiceGuard guard(services);
  const std::uint8_t drive = DriveNumberOf(drive_text);
  const auto answer = guard.GuardedDosCall(
      [&] { return services.drives.GetCurrentDirectory(drive); });
  if (!answer || !answer->ok()) return {};
  std::string& directory = services.PathBuffer;
  directory.assign(1, '\\');
  directory.append(answer->value);
  return directory;
}

std::uint16_t CountDirectories(ServiceLayer& services, std::string_view path) {
  std::uint16_t count = 0;
  auto count_directory = [&count](const SearchRecord& record) {
    // Only "." and ".." are left out: on a host where a leading "." merely
    // hides a name, a hidden directory is still a directory. A count that
    // cannot grow any more still says "there are some".
    if ((record.attribute & kAttrDirectory) != 0 &&
        !IsSelfOrParent(record.name) &&
        count < std::numeric_limits<std::uint16_t>::max()) {
      ++count;
    }
    return true;
  };
  const bool finished = ForEachEntry(services, path, kDirectorySearch,
                                     /*count_only=*/false, count_directory);
  // A critical error anywhere in the search leaves nothing to count on.
  return finished ? count : 0;
}

bool NamedDirectoryExists(ServiceLayer& services, std::string_view path) {
  if (path.find_first_of("*?") != std::string_view::npos) return false;
  const std::string_view last = LastPathPart(path);
  const bool exact = services.limits.names_keep_case;
  bool found = false;
  auto is_the_directory = [&](const SearchRecord& record) {
    found = (record.attribute & kAttrDirectory) != 0 &&
            (!exact || record.name == last);
    return !found;
  };
  ForEachEntry(services, path, kDirectorySearch, /*count_only=*/false,
               is_the_directory);
  return found;
}

}  // namespace tavrel
