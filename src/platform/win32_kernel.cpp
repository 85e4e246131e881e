#include "platform/win32_kernel.hpp"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The kernel's own member names, not the system's ANSI/wide switches.
#undef GetCurrentDirectory
#undef GetDiskFreeSpace

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/wildcard.hpp"

namespace tavrel {
namespace {

// Error codes of newer systems that the MinGW headers lack.
constexpr DWORD kErrorDeviceHardwareError = 483;
constexpr DWORD kErrorElevationRequired = 740;

// Handles 0 to 4 are the standard devices, as on DOS.
constexpr Handle kFirstFileHandle = 5;

// Other runs may append to the same log, and readers may look at it, while
// this run holds it open.
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;

// How long a write waits for a lock held by another run, which trims the
// end of a shared log for a moment, before it gives up (milliseconds).
constexpr ULONGLONG kLockWait = 1000;

constexpr std::uint8_t kDosAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char ToUpper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Fills a text through a system call that returns the length it wrote, or
// the size it needs (NUL included) when the buffer is too small, or 0 on
// failure (GetLastError then tells why).
template <typename Call>
std::optional<std::string> TextFromSystem(Call call) {
  std::string buffer(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return std::nullopt;
}

std::optional<std::string> ProcessDirectory() {
  return TextFromSystem([](char* buffer, DWORD size) {
    return GetCurrentDirectoryA(size, buffer);
  });
}

// "X:" as the system's path functions complete it: that drive's current
// directory, from the hidden "=X:" variable, or its root.
std::optional<std::string> DriveDirectory(std::uint8_t drive) {
  const char relative[] = {static_cast<char>('A' + drive), ':', '\0'};
  return TextFromSystem([&relative](char* buffer, DWORD size) {
    return GetFullPathNameA(relative, size, buffer, nullptr);
  });
}

// The drive (0 for A) that a full path starts with.
std::optional<std::uint8_t> DriveOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return std::nullopt;
  const char letter = ToUpper(path[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return static_cast<std::uint8_t>(letter - 'A');
}

bool DriveExists(std::uint8_t drive) {
  return drive < 26 && ((GetLogicalDrives() >> drive) & 1) != 0;
}

// Turns the system's critical-error popups off for its lifetime.
class PopupsOff {
 public:
  PopupsOff() : saved_(GetErrorMode()) {
    SetErrorMode(saved_ | SEM_FAILCRITICALERRORS);
  }
  ~PopupsOff() { SetErrorMode(saved_); }
  PopupsOff(const PopupsOff&) = delete;
  PopupsOff& operator=(const PopupsOff&) = delete;

 private:
  UINT saved_;
};

// While a child runs, Ctrl-C and Ctrl-Break are the child's affair: this
// process stays to log how the child ended. A handler routine, unlike the
// "ignore" flag, is not inherited by the child.
BOOL WINAPI KeepRunningOnBreak(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

class BreaksGoToChild {
 public:
  BreaksGoToChild() { SetConsoleCtrlHandler(&KeepRunningOnBreak, TRUE); }
  ~BreaksGoToChild() { SetConsoleCtrlHandler(&KeepRunningOnBreak, FALSE); }
  BreaksGoToChild(const BreaksGoToChild&) = delete;
  BreaksGoToChild& operator=(const BreaksGoToChild&) = delete;
};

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

bool Qualifies(const WIN32_FIND_DATAA& entry, const Win32Search& search) {
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return false;
  const std::uint8_t attributes =
      static_cast<std::uint8_t>(entry.dwFileAttributes & kDosAttributes);
  if (!SearchFinds(attributes, search.attributes)) return false;
  return MatchesWildcard(search.pattern, entry.cFileName);
}

void FillRecord(const WIN32_FIND_DATAA& entry, SearchRecord& record) {
  record.attribute =
      static_cast<std::uint8_t>(entry.dwFileAttributes & kDosAttributes);
  record.size =
      (record.attribute & kAttrDirectory) != 0
          ? 0
          : static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) |
                entry.nFileSizeLow);
  record.name = entry.cFileName;
  record.date = 0;
  record.time = 0;
  record.host_year.reset();
  // The local time with the offset in force at the file's own date (summer
  // time or not), as a local clock showed it then; FileTimeToLocalFileTime
  // would apply today's offset instead.
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&entry.ftLastWriteTime, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return;
  }
  std::uint16_t year_bits = 0;
  if (local.wYear >= 1980 && local.wYear <= 2107) {
    year_bits = static_cast<std::uint16_t>(local.wYear - 1980);
  } else {
    record.host_year = local.wYear;
  }
  record.date = static_cast<std::uint16_t>((year_bits << 9) |
                                           (local.wMonth << 5) | local.wDay);
  record.time = static_cast<std::uint16_t>(
      (local.wHour << 11) | (local.wMinute << 5) | (local.wSecond / 2));
}

}  // namespace

std::string_view CommandTailAfterProgramName(std::string_view command_line) {
  std::size_t position = 0;
  bool quoted = false;
  for (; position < command_line.size(); ++position) {
    const char c = command_line[position];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      break;
    }
  }
  std::string_view tail = command_line.substr(position);
  while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) {
    tail.remove_prefix(1);
  }
  return tail;
}

std::string ChildCommandLine(std::string_view program_name,
                             std::string_view argument_text) {
  std::string line;
  const bool quote = program_name.empty() ||
                     program_name.find_first_of(" \t") != std::string::npos;
  if (quote) line.push_back('"');
  line.append(program_name);
  if (quote) line.push_back('"');
  line.push_back(' ');
  line.append(argument_text);
  return line;
}

bool IsBatchFileName(std::string_view program_name) {
  // The system drops trailing dots and blanks of a file name, so "job.bat."
  // names job.bat.
  while (!program_name.empty() &&
         (program_name.back() == '.' || program_name.back() == ' ')) {
    program_name.remove_suffix(1);
  }
  const std::size_t dot = program_name.find_last_of(".\\/:");
  if (dot == std::string_view::npos || program_name[dot] != '.') return false;
  std::string extension;
  for (char c : program_name.substr(dot + 1)) extension.push_back(ToUpper(c));
  return extension == "BAT" || extension == "CMD";
}

DosError DosErrorFromWin32(std::uint32_t error) {
  switch (error) {
    case ERROR_SUCCESS:
      return DosError::kNone;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_NOT_SUPPORTED:
      return DosError::kInvalidFunction;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return DosError::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return DosError::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return DosError::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_CANNOT_MAKE:
    case kErrorElevationRequired:
      return DosError::kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return DosError::kInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
    case ERROR_NOT_ENOUGH_QUOTA:
      return DosError::kNotEnoughMemory;
    case ERROR_BAD_ENVIRONMENT:
      return DosError::kBadEnvironment;
    case ERROR_BAD_FORMAT:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_EXE_MARKED_INVALID:
      return DosError::kBadFormat;
    case ERROR_INVALID_ACCESS:
      return DosError::kInvalidAccess;
    case ERROR_INVALID_DRIVE:
      return DosError::kInvalidDrive;
    case ERROR_NO_MORE_FILES:
      return DosError::kNoMoreFiles;
    case ERROR_WRITE_PROTECT:
      return DosError::kWriteProtected;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_UNRECOGNIZED_MEDIA:
      return DosError::kNotReady;
    case ERROR_LOCK_VIOLATION:
      return DosError::kLockViolation;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return DosError::kFileExists;
    case ERROR_FAIL_I24:
      return DosError::kFailOnCriticalError;
    default:
      return DosError::kGeneralFailure;
  }
}

bool IsWin32DeviceError(std::uint32_t error) {
  // Errors 19 to 31 are the DOS critical-error codes 0 to 0Ch.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) return true;
  switch (error) {
    case ERROR_WRONG_DISK:
    case ERROR_MEDIA_CHANGED:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_UNRECOGNIZED_MEDIA:
    case kErrorDeviceHardwareError:
      return true;
    default:
      return false;
  }
}

Win32Kernel::~Win32Kernel() {
  for (void* file : files_) {
    if (file != nullptr) CloseHandle(file);
  }
  if (error_mode_saved_) SetErrorMode(saved_error_mode_);
}

void* Win32Kernel::SystemHandle(Handle handle) const {
  if (handle >= 0 && handle <= 2) {
    static constexpr DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                          STD_ERROR_HANDLE};
    HANDLE standard = GetStdHandle(kStandard[handle]);
    return standard == INVALID_HANDLE_VALUE ? nullptr : standard;
  }
  const std::size_t index = static_cast<std::size_t>(handle - kFirstFileHandle);
  if (handle < kFirstFileHandle || index >= files_.size()) return nullptr;
  return files_[index];
}

void Win32Kernel::RaiseCriticalError() {
  if (vector_.handler != nullptr) vector_.handler(vector_.context);
}

DosError Win32Kernel::FailedCall(std::uint32_t error) {
  if (IsWin32DeviceError(error)) RaiseCriticalError();
  return DosErrorFromWin32(error);
}

DosResult<std::size_t> Win32Kernel::Write(Handle handle,
                                          std::string_view bytes) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, 0};
  std::size_t written = 0;
  const ULONGLONG give_up = GetTickCount64() + kLockWait;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size() - written, 1u << 30));
    DWORD count = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &count, nullptr)) {
      const DWORD error = GetLastError();
      // Another run holds the log for a moment while it trims its end.
      if (error == ERROR_LOCK_VIOLATION && GetTickCount64() < give_up) {
        Sleep(1);
        continue;
      }
      // A full disk takes what fits and no more; that counts as done.
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;
      if (written > 0) break;
      return {FailedCall(error), 0};
    }
    if (count == 0) break;
    written += count;
  }
  return {DosError::kNone, written};
}

DosResult<Handle> Win32Kernel::OpenFile(std::string_view path, OpenMode mode,
                                        bool create_new) {
  const std::string name(path);
  DWORD access = GENERIC_READ;
  // Append data without write data: the system puts every write at the
  // end of the file as it stands at that moment, so runs that share a log
  // never overwrite each other's lines.
  if (mode.write) access |= mode.append ? FILE_APPEND_DATA : GENERIC_WRITE;
  // Not inheritable: a child program does not keep the log open.
  HANDLE file = CreateFileA(name.c_str(), access, kShareMode, nullptr,
                            create_new ? CREATE_NEW : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {FailedCall(GetLastError()), 0};
  auto free_slot = std::find(files_.begin(), files_.end(), nullptr);
  if (free_slot == files_.end())
    free_slot = files_.insert(files_.end(), nullptr);
  *free_slot = file;
  return {DosError::kNone,
          kFirstFileHandle + static_cast<Handle>(free_slot - files_.begin())};
}

DosResult<Handle> Win32Kernel::Open(std::string_view path, OpenMode mode) {
  return OpenFile(path, mode, false);
}

DosResult<Handle> Win32Kernel::CreateNew(std::string_view path, OpenMode mode) {
  return OpenFile(path, mode, true);
}

DosError Win32Kernel::Close(Handle handle) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr || handle < kFirstFileHandle) {
    return DosError::kInvalidHandle;
  }
  files_[static_cast<std::size_t>(handle - kFirstFileHandle)] = nullptr;
  return CloseHandle(file) ? DosError::kNone
                           : DosErrorFromWin32(GetLastError());
}

DosResult<std::size_t> Win32Kernel::Read(Handle handle, char* buffer,
                                         std::size_t size) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, 0};
  DWORD count = 0;
  const DWORD wanted =
      static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!ReadFile(file, buffer, wanted, &count, nullptr)) {
    const DWORD error = GetLastError();
    // The writing end of a pipe has gone: that is the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      return {DosError::kNone, 0};
    }
    return {FailedCall(error), 0};
  }
  return {DosError::kNone, count};
}

DosResult<std::uint64_t> Win32Kernel::Seek(Handle handle, std::int64_t offset,
                                           SeekOrigin origin) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, 0};
  const DWORD method = origin == SeekOrigin::kStart     ? FILE_BEGIN
                       : origin == SeekOrigin::kCurrent ? FILE_CURRENT
                                                        : FILE_END;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(file, distance, &position, method)) {
    return {FailedCall(GetLastError()), 0};
  }
  return {DosError::kNone, static_cast<std::uint64_t>(position.QuadPart)};
}

DosError Win32Kernel::Truncate(Handle handle, std::uint64_t size) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  // An append-only handle may not cut the file: a second handle with write
  // access to the same open file does it.
  HANDLE writer = ReOpenFile(file, GENERIC_WRITE, kShareMode, 0);
  HANDLE target = writer != INVALID_HANDLE_VALUE ? writer : file;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  DosError result = DosError::kNone;
  if (!SetFilePointerEx(target, end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(target)) {
    result = FailedCall(GetLastError());
  }
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  return result;
}

DosError Win32Kernel::Lock(Handle handle) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  // The whole file, however long it grows; waits while another holds it.
  OVERLAPPED from_start{};
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD,
                    &from_start)
             ? DosError::kNone
             : FailedCall(GetLastError());
}

DosError Win32Kernel::Unlock(Handle handle) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  OVERLAPPED from_start{};
  return UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &from_start)
             ? DosError::kNone
             : FailedCall(GetLastError());
}

DateTime Win32Kernel::ReadClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  DateTime moment;
  moment.year = now.wYear;
  moment.month = static_cast<std::uint8_t>(now.wMonth);
  moment.day = static_cast<std::uint8_t>(now.wDay);
  moment.hour = static_cast<std::uint8_t>(now.wHour);
  moment.minute = static_cast<std::uint8_t>(now.wMinute);
  moment.second = static_cast<std::uint8_t>(now.wSecond);
  return moment;
}

std::uint8_t Win32Kernel::GetCurrentDrive() {
  const std::optional<std::string> directory = ProcessDirectory();
  const std::optional<std::uint8_t> drive =
      directory ? DriveOf(*directory) : std::nullopt;
  // A current directory without a drive letter (a network path) has no
  // DOS drive; C: stands in for it.
  return drive.value_or(2);
}

void Win32Kernel::SelectDrive(std::uint8_t drive) {
  if (!DriveExists(drive)) return;
  const std::optional<std::string> current = ProcessDirectory();
  if (!current) return;
  const std::optional<std::uint8_t> current_drive = DriveOf(*current);
  if (current_drive == drive) return;
  // Selecting a drive never asks the user about it, medium or not.
  PopupsOff popups_off;
  const std::optional<std::string> target = DriveDirectory(drive);
  const char root[] = {static_cast<char>('A' + drive), ':', '\\', '\0'};
  if ((!target || !SetCurrentDirectoryA(target->c_str())) &&
      !SetCurrentDirectoryA(root)) {
    return;
  }
  // Remember where the drive left was, as the command interpreter does, so
  // that selecting it again comes back there.
  if (current_drive) {
    const char name[] = {'=', static_cast<char>('A' + *current_drive), ':',
                         '\0'};
    SetEnvironmentVariableA(name, current->c_str());
  }
}

DosResult<std::string> Win32Kernel::GetCurrentDirectory(std::uint8_t drive) {
  const std::optional<std::string> current = ProcessDirectory();
  if (!current) return {FailedCall(GetLastError()), {}};
  const std::optional<std::uint8_t> current_drive = DriveOf(*current);
  const std::optional<std::uint8_t> wanted =
      drive == 0
          ? current_drive
          : std::optional<std::uint8_t>(static_cast<std::uint8_t>(drive - 1));
  if (!wanted || !DriveExists(*wanted)) return {DosError::kInvalidDrive, {}};
  std::optional<std::string> path =
      wanted == current_drive ? current : DriveDirectory(*wanted);
  if (!path) return {FailedCall(GetLastError()), {}};
  // "X:\WORK\SUB" (or "X:\WORK\SUB\") gives "WORK\SUB"; "X:\" gives "".
  if (path->size() < 3 || !IsSeparator((*path)[2]) ||
      DriveOf(*path) != wanted) {
    return {DosError::kInvalidDrive, {}};
  }
  std::string directory = path->substr(3);
  while (!directory.empty() && IsSeparator(directory.back())) {
    directory.pop_back();
  }
  return {DosError::kNone, directory};
}

DiskFreeSpace Win32Kernel::GetDiskFreeSpace(std::uint8_t drive) {
  const char root[] = {static_cast<char>('A' + drive - 1), ':', '\\', '\0'};
  if (drive != 0 && !DriveExists(static_cast<std::uint8_t>(drive - 1))) {
    return DiskFreeSpace{};
  }
  // No drive: the disk of the current directory.
  const DosResult<std::uint64_t> available =
      GetFreeSpaceOfPath(drive == 0 ? std::string_view() : root);
  if (!available.ok()) return DiskFreeSpace{};
  DiskFreeSpace space;
  // No cluster counts on this host: the byte count is given whole.
  space.sectors_per_cluster = 0;
  space.available_bytes = available.value;
  return space;
}

DosResult<std::uint64_t> Win32Kernel::GetFreeSpaceOfPath(
    std::string_view path) {
  const std::string directory(path);
  ULARGE_INTEGER available;
  // What this user may still use, quotas included, not the whole disk.
  if (!GetDiskFreeSpaceExA(directory.empty() ? nullptr : directory.c_str(),
                           &available, nullptr, nullptr)) {
    return {FailedCall(GetLastError()), 0};
  }
  return {DosError::kNone, available.QuadPart};
}

DosError Win32Kernel::FindFirst(std::string_view spec, std::uint8_t attributes,
                                SearchRecord& record) {
  record.state.reset();
  // The directory part keeps its drive and its last separator, so "D:*.TXT"
  // lists "D:*" (the current directory of D) and "\*.*" lists "\*".
  std::size_t cut = spec.find_last_of("\\/");
  cut = cut == std::string_view::npos ? 0 : cut + 1;
  if (cut == 0 && spec.size() >= 2 && spec[1] == ':') cut = 2;
  auto search = std::make_unique<Win32Search>();
  search->pattern.assign(spec.substr(cut));
  search->attributes = attributes;
  // The entries are the files and directories; no volume label is known.
  if (search->pattern.empty() || attributes == kAttrVolumeLabel) {
    return DosError::kNoMoreFiles;
  }
  const std::string listing = std::string(spec.substr(0, cut)) + "*";
  WIN32_FIND_DATAA entry;
  search->handle = FindFirstFileExA(listing.c_str(), FindExInfoBasic, &entry,
                                    FindExSearchNameMatch, nullptr, 0);
  if (search->handle == INVALID_HANDLE_VALUE) {
    return FailedCall(GetLastError());
  }
  while (!Qualifies(entry, *search)) {
    if (!FindNextFileA(search->handle, &entry)) {
      const DWORD error = GetLastError();
      return error == ERROR_NO_MORE_FILES ? DosError::kFileNotFound
                                          : FailedCall(error);
    }
  }
  FillRecord(entry, record);
  record.state = std::move(search);
  return DosError::kNone;
}

DosError Win32Kernel::FindNext(SearchRecord& record) {
  // Every search state in a record this kernel filled is its own kind.
  auto* search = static_cast<Win32Search*>(record.state.get());
  if (search == nullptr || search->handle == INVALID_HANDLE_VALUE) {
    return DosError::kNoMoreFiles;
  }
  WIN32_FIND_DATAA entry;
  do {
    if (!FindNextFileA(search->handle, &entry)) {
      const DWORD error = GetLastError();
      search->Finish();
      return error == ERROR_NO_MORE_FILES ? DosError::kNoMoreFiles
                                          : FailedCall(error);
    }
  } while (!Qualifies(entry, *search));
  FillRecord(entry, record);
  return DosError::kNone;
}

void Win32Kernel::SetCriticalErrorVector(CriticalErrorVector vector) {
  const bool installed = vector_.handler != nullptr;
  const bool installing = vector.handler != nullptr;
  if (installing && !installed) {
    saved_error_mode_ = GetErrorMode();
    error_mode_saved_ = true;
    SetErrorMode(saved_error_mode_ | SEM_FAILCRITICALERRORS);
  } else if (!installing && installed && error_mode_saved_) {
    SetErrorMode(saved_error_mode_);
    error_mode_saved_ = false;
  }
  vector_ = vector;
}

DosResult<std::int64_t> Win32Kernel::Exec(std::string_view program_name,
                                          std::string_view argument_text) {
  if (program_name.empty()) return {DosError::kFileNotFound, 0};
  const std::string name(program_name);
  // The file itself must be there: the system would find some names along
  // other ways, and would hand a batch file to the command interpreter.
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return {DosErrorFromWin32(GetLastError()), 0};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {DosError::kAccessDenied, 0};
  }
  if (IsBatchFileName(name)) return {DosError::kBadFormat, 0};
  std::string command_line = ChildCommandLine(name, argument_text);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BreaksGoToChild breaks_go_to_child;
  if (!CreateProcessA(name.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      0, nullptr, nullptr, &startup, &process)) {
    return {DosErrorFromWin32(GetLastError()), 0};
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &exit_code);
  const DWORD error = GetLastError();
  CloseHandle(process.hProcess);
  if (!known) return {DosErrorFromWin32(error), 0};
  return {DosError::kNone, static_cast<std::int64_t>(exit_code)};
}

KernelLimits Win32Kernel::Limits() const {
  constexpr std::size_t kNone = KernelLimits::kNoLimit;
  return KernelLimits{kNone, kNone, kNone, kNone, kNone, kNone};
}

std::string Win32Kernel::ProcessCommandTail() {
  return std::string(CommandTailAfterProgramName(GetCommandLineA()));
}

}  // namespace tavrel
