#include <memory>
#include <string>
#include <utility>

#include "kernel/dos_date.hpp"
#include "kernel/dos_path.hpp"
#include "platform/host/wildcard.hpp"
#include "platform/win32/win32_kernel.hpp"
#include "platform/win32/win32_system.hpp"

namespace tavrel {
namespace {

constexpr std::uint8_t kDosAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

class Win32Search : public SearchState {
 public:
  ~Win32Search() override { Finish(); }
  void Finish() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    handle = INVALID_HANDLE_VALUE;
  }

  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string pattern;
  std::uint8_t attributes = 0;
};

// The entry's name in the code page's bytes, a character it lacks as
// kUnmappedCharacter (shown as "?", and never matched by a name).
bool Qualifies(const WIN32_FIND_DATAW& entry, const Win32Search& search,
               std::string& name) {
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return false;
  const std::uint8_t attributes =
      static_cast<std::uint8_t>(entry.dwFileAttributes & kDosAttributes);
  if (!SearchFinds(attributes, search.attributes)) return false;
  name = AnsiFromWide(entry.cFileName);
  return MatchesWildcard(search.pattern, name);
}

void FillRecord(const WIN32_FIND_DATAW& entry, std::string& name,
                SearchRecord& record) {
  record.attribute =
      static_cast<std::uint8_t>(entry.dwFileAttributes & kDosAttributes);
  record.size =
      (record.attribute & kAttrDirectory) != 0
          ? 0
          : static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) |
                entry.nFileSizeLow);
  record.name = std::move(name);
  // The local time with the offset in force at the file's own date (summer
  // time or not), as a local clock showed it then; FileTimeToLocalFileTime
  // would apply today's offset instead.
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&entry.ftLastWriteTime, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    SetEntryDateTime(record, std::nullopt);
    return;
  }
  SetEntryDateTime(record, DateTimeOf(local));
}

}  // namespace

DosError Win32Kernel::FindFirst(std::string_view spec, std::uint8_t attributes,
                                SearchRecord& record) {
  record.state.reset();
  // The directory part keeps its drive and its last separator, so "D:*.TXT"
  // lists "D:*" (the current directory of D) and "\*.*" lists "\*".
  std::size_t cut = spec.find_last_of("\\/");
  cut = cut == std::string_view::npos ? 0 : cut + 1;
  if (cut == 0 && StartsWithDrive(spec)) cut = 2;
  auto search = std::make_unique<Win32Search>();
  search->pattern.assign(spec.substr(cut));
  search->attributes = attributes;
  // The entries are the files and directories; no volume label is known.
  if (search->pattern.empty() || attributes == kAttrVolumeLabel) {
    return DosError::kNoMoreFiles;
  }
  // A name with a character the code page lacks matches no entry, and a
  // directory with one is not there: no look-alike is ever found.
  if (spec.find(kUnmappedCharacter) != std::string_view::npos) {
    return DosError::kFileNotFound;
  }
  const std::wstring listing = WideFromAnsi(spec.substr(0, cut)) + L"*";
  WIN32_FIND_DATAW entry;
  search->handle = FindFirstFileExW(listing.c_str(), FindExInfoBasic, &entry,
                                    FindExSearchNameMatch, nullptr, 0);
  if (search->handle == INVALID_HANDLE_VALUE) {
    return FailedCall(GetLastError());
  }
  std::string name;
  while (!Qualifies(entry, *search, name)) {
    if (!FindNextFileW(search->handle, &entry)) {
      const DWORD error = GetLastError();
      return error == ERROR_NO_MORE_FILES ? DosError::kFileNotFound
                                          : FailedCall(error);
    }
  }
  FillRecord(entry, name, record);
  record.state = std::move(search);
  return DosError::kNone;
}

DosError Win32Kernel::FindNext(SearchRecord& record) {
  // Every search state in a record this kernel filled is its own kind.
  auto* search = static_cast<Win32Search*>(record.state.get());
  if (search == nullptr || search->handle == INVALID_HANDLE_VALUE) {
    return DosError::kNoMoreFiles;
  }
  WIN32_FIND_DATAW entry;
  std::string name;
  do {
    if (!FindNextFileW(search->handle, &entry)) {
      const DWORD error = GetLastError();
      search->Finish();
      return error == ERROR_NO_MORE_FILES ? DosError::kNoMoreFiles
                                          : FailedCall(error);
    }
  } while (!Qualifies(entry, *search, name));
  FillRecord(entry, name, record);
  return DosError::kNone;
}

}  // namespace tavrel
