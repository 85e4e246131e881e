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
  ServiceGuard guard(services);
  if (!ToPathText(services, path)) return 0;
  DirectorySearch& search = services.search;
  SearchRecord& record = services.SearchRecord;
  auto found = guard.GuardedDosCall([&] {
    return search.FindFirst(services.PathBuffer, kDirectorySearch, record);
  });
  std::uint16_t count = 0;
  while (found && *found == DosError::kNone) {
    // A count that cannot grow any more still says "there are some".
    if ((record.attribute & kAttrDirectory) != 0 &&
        !IsSelfOrParent(record.name) &&
        count < std::numeric_limits<std::uint16_t>::max()) {
      ++count;
    }
    found = guard.GuardedDosCall([&] { return search.FindNext(record); });
  }
  // A critical error anywhere in the search leaves nothing to count on.
  if (!found) return 0;
  return count;
}

bool NamedDirectoryExists(ServiceLayer& services, std::string_view path) {
  if (path.find_first_of("*?") != std::string_view::npos) return false;
  const std::string_view last = LastPathPart(path);
  const bool exact = services.limits.names_keep_case;
  ServiceGuard guard(services);
  if (!ToPathText(services, path)) return false;
  DirectorySearch& search = services.search;
  SearchRecord& record = services.SearchRecord;
  auto found = guard.GuardedDosCall([&] {
    return search.FindFirst(services.PathBuffer, kDirectorySearch, record);
  });
  while (found && *found == DosError::kNone) {
    if ((record.attribute & kAttrDirectory) != 0 &&
        (!exact || record.name == last)) {
      // Found before the end: a host kernel's open directory is let go
      // now, not held for the rest of the run.
      record.state.reset();
      return true;
    }
    found = guard.GuardedDosCall([&] { return search.FindNext(record); });
  }
  return false;
}

}  // namespace tavrel
