#include "platform/win32/win32_kernel.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/dos_path.hpp"
#include "platform/win32/win32_system.hpp"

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

// Fills a text through a system call that returns the length it wrote, or
// the size it needs (NUL included) when the buffer is too small, or 0 on
// failure (GetLastError then tells why).
template <typename Call>
std::optional<std::wstring> TextFromSystem(Call call) {
  std::wstring buffer(MAX_PATH, L'\0');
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

std::optional<std::wstring> ProcessDirectory() {
  return TextFromSystem([](wchar_t* buffer, DWORD size) {
    return GetCurrentDirectoryW(size, buffer);
  });
}

// "X:" as the system's path functions complete it: that drive's current
// directory, from the hidden "=X:" variable, or its root.
std::optional<std::wstring> DriveDirectory(std::uint8_t drive) {
  const wchar_t relative[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\0'};
  return TextFromSystem([&relative](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(relative, size, buffer, nullptr);
  });
}

// A path of the system in DOS terms: the code page's bytes.
std::optional<std::string> AnsiPath(const std::optional<std::wstring>& path) {
  if (!path) return std::nullopt;
  return AnsiFromWide(*path);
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

}  // namespace

std::string AnsiFromWide(std::wstring_view wide,
                         std::vector<std::size_t>* starts) {
  const UINT code_page = GetACP();
  // UTF-8 has every character but half of a surrogate pair, and takes
  // neither the best-fit flag nor a default character.
  const bool exact_only = code_page != CP_UTF8;
  std::string ansi;
  if (starts != nullptr) starts->clear();
  for (std::size_t at = 0; at < wide.size();) {
    // One character: a surrogate pair is one.
    const std::size_t length =
        at + 1 < wide.size() && wide[at] >= 0xD800 && wide[at] < 0xDC00 &&
                wide[at + 1] >= 0xDC00 && wide[at + 1] < 0xE000
            ? 2
            : 1;
    char bytes[8];
    BOOL used_default = FALSE;
    const int count = WideCharToMultiByte(
        code_page, exact_only ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS,
        wide.data() + at, static_cast<int>(length), bytes, sizeof bytes,
        exact_only ? "\x1a" : nullptr, exact_only ? &used_default : nullptr);
    if (count <= 0 || used_default) {
      ansi.push_back(kUnmappedCharacter);
    } else {
      ansi.append(bytes, static_cast<std::size_t>(count));
    }
    if (starts != nullptr) {
      starts->push_back(at);
      starts->resize(ansi.size(), std::wstring_view::npos);
    }
    at += length;
  }
  if (starts != nullptr) starts->push_back(wide.size());
  return ansi;
}

std::wstring WideFromAnsi(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int size = MultiByteToWideChar(
      CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                        wide.data(), size);
  }
  return wide;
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
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return DosError::kPathNotFound;
    case ERROR_FILENAME_EXCED_RANGE:
      return DosError::kNameTooLong;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return DosError::kDiskFull;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return DosError::kBrokenPipe;
    case ERROR_SEM_TIMEOUT:
      return DosError::kTimedOut;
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

namespace {

// What a console event waits for: the write of the log in flight. Made
// once, with the handler that waits on it, for every kernel of the
// process.
struct WriteInFlight {
  WriteInFlight();
  CRITICAL_SECTION section;
};

// A console event (Ctrl-C, Ctrl-Break, the console closed, a logoff or a
// shutdown) ends the process in the system's handler, run in a thread of
// its own: this one, called before it, waits for the log's write in
// flight and keeps any other from starting, so that the end comes at a
// line boundary. (While a child runs, Ctrl-C and Ctrl-Break are the
// child's: the handler of Exec answers them before this one is asked.)
BOOL WINAPI FinishTheWriteFirst(DWORD);

WriteInFlight& TheWriteInFlight() {
  static WriteInFlight write;
  return write;
}

WriteInFlight::WriteInFlight() {
  InitializeCriticalSection(&section);
  SetConsoleCtrlHandler(&FinishTheWriteFirst, TRUE);
}

BOOL WINAPI FinishTheWriteFirst(DWORD) {
  // Never left: the process ends in the next handler.
  EnterCriticalSection(&TheWriteInFlight().section);
  return FALSE;
}

}  // namespace

Win32Kernel::Win32Kernel() { TheWriteInFlight(); }

void Win32Kernel::HoldSignals(bool held) {
  if (held == signals_held_) return;
  signals_held_ = held;
  if (held) {
    EnterCriticalSection(&TheWriteInFlight().section);
  } else {
    LeaveCriticalSection(&TheWriteInFlight().section);
  }
}

KernelRoles Win32Kernel::Roles() {
  KernelRoles roles = HostKernel::Roles();
  roles.host_paths = this;
  return roles;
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

DosError Win32Kernel::FailedCall(std::uint32_t error) {
  if (IsWin32DeviceError(error)) RaiseCriticalError();
  return DosErrorFromWin32(error);
}

DosResult<std::size_t> Win32Kernel::Write(Handle handle,
                                          std::string_view bytes) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, 0};
  std::size_t written = 0;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size() - written, 1u << 30));
    DWORD count = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &count, nullptr)) {
      const DWORD error = GetLastError();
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
  const std::wstring name = WideFromAnsi(path);
  DWORD access = mode.write && mode.write_only ? 0 : GENERIC_READ;
  // Append data without write data: the system puts every write at the
  // end of the file as it stands at that moment, so runs that share a log
  // never overwrite each other's lines.
  if (mode.write) access |= mode.append ? FILE_APPEND_DATA : GENERIC_WRITE;
  // Not inheritable: a child program does not keep the log open.
  HANDLE file = CreateFileW(name.c_str(), access, kShareMode, nullptr,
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

// One try at a byte-range lock (the system's locks are mandatory: they
// keep other handles from the bytes, which is why a log is locked only
// far past its end).
DosError Win32Kernel::LockRange(Handle handle, std::uint64_t offset,
                                std::uint64_t length) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                 static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
                 &at)) {
    return DosError::kNone;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    return DosError::kLockViolation;
  }
  return FailedCall(error);
}

// The file's volume root from its final path ("\\?\C:\..." or
// "\\?\UNC\server\share\..."), and that root's kind: only a fixed,
// removable or RAM disk is local. A share, a mapped network letter and
// whatever the system cannot place count as not atomic. Wide calls: the
// path comes from the system and goes back to it unchanged. (Wine shows
// no network drive: what the log does on one is tested on the fake
// machine.)
bool Win32Kernel::AppendsAreAtomic(Handle handle) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return false;
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(
        file, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (length == 0) return false;
    const bool fits = length < path.size();
    path.resize(length);
    if (fits) break;
    if (attempt == 3) return false;
  }
  const std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
  const std::wstring_view kLocalPrefix = L"\\\\?\\";
  if (std::wstring_view(path).substr(0, kUncPrefix.size()) == kUncPrefix) {
    path.replace(0, kUncPrefix.size(), L"\\\\");
  } else if (std::wstring_view(path).substr(0, kLocalPrefix.size()) ==
             kLocalPrefix) {
    path.erase(0, kLocalPrefix.size());
  }
  std::wstring root(path.size() + 2, L'\0');
  if (!GetVolumePathNameW(path.c_str(), root.data(),
                          static_cast<DWORD>(root.size()))) {
    return false;
  }
  switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_RAMDISK:
      return true;
    default:  // DRIVE_REMOTE, DRIVE_CDROM, DRIVE_UNKNOWN, DRIVE_NO_ROOT_DIR
      return false;
  }
}

DosError Win32Kernel::UnlockRange(Handle handle, std::uint64_t offset,
                                  std::uint64_t length) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return UnlockFileEx(file, 0, static_cast<DWORD>(length),
                      static_cast<DWORD>(length >> 32), &at)
             ? DosError::kNone
             : FailedCall(GetLastError());
}

DosResult<FileKind> Win32Kernel::GetFileKind(std::string_view path) {
  // A pipe's name must not be opened to look at it: that would take one of
  // its instances.
  if (path.size() >= 4 && IsPathSeparator(path[0]) &&
      IsPathSeparator(path[1]) && path[2] == '.' && IsPathSeparator(path[3])) {
    return {DosError::kNone, FileKind::kDevice};
  }
  const std::wstring name = WideFromAnsi(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return {DosErrorFromWin32(GetLastError()), FileKind::kRegular};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {DosError::kNone, FileKind::kDirectory};
  }
  // Device names such as NUL and CON have attributes too: ask what the
  // name opens as, without asking for any access to it.
  HANDLE file =
      CreateFileW(name.c_str(), 0, kShareMode | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return {DosError::kNone, FileKind::kRegular};
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return {DosError::kNone,
          type == FILE_TYPE_DISK ? FileKind::kRegular : FileKind::kDevice};
}

DosResult<FileKind> Win32Kernel::GetHandleKind(Handle handle) {
  HANDLE file = SystemHandle(handle);
  if (file == nullptr) return {DosError::kInvalidHandle, FileKind::kRegular};
  return {DosError::kNone, GetFileType(file) == FILE_TYPE_DISK
                               ? FileKind::kRegular
                               : FileKind::kDevice};
}

DateTime DateTimeOf(const SYSTEMTIME& time) {
  DateTime moment;
  moment.year = time.wYear;
  moment.month = static_cast<std::uint8_t>(time.wMonth);
  moment.day = static_cast<std::uint8_t>(time.wDay);
  moment.hour = static_cast<std::uint8_t>(time.wHour);
  moment.minute = static_cast<std::uint8_t>(time.wMinute);
  moment.second = static_cast<std::uint8_t>(time.wSecond);
  return moment;
}

DateTime Win32Kernel::ReadClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DateTimeOf(now);
}

std::uint32_t Win32Kernel::MonotonicMilliseconds() {
  return static_cast<std::uint32_t>(GetTickCount64());
}

void Win32Kernel::Pause(std::uint32_t milliseconds) { Sleep(milliseconds); }

void Win32Kernel::EndProcess(std::uint8_t status) { ExitProcess(status); }

std::uint8_t Win32Kernel::CurrentDriveIndex() {
  const std::optional<std::string> directory = AnsiPath(ProcessDirectory());
  const std::optional<std::uint8_t> drive =
      directory ? DriveIndexOf(*directory) : std::nullopt;
  // A current directory without a drive letter (a network path) has no
  // DOS drive; C: stands in for it.
  return drive.value_or(2);
}

void Win32Kernel::SelectDrive(std::uint8_t drive) {
  if (!DriveExists(drive)) return;
  const std::optional<std::wstring> current = ProcessDirectory();
  if (!current) return;
  const std::optional<std::uint8_t> current_drive =
      DriveIndexOf(AnsiFromWide(current->substr(0, 2)));
  if (current_drive == drive) return;
  // Selecting a drive never asks the user about it, medium or not.
  PopupsOff popups_off;
  const std::optional<std::wstring> target = DriveDirectory(drive);
  const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\',
                          L'\0'};
  if ((!target || !SetCurrentDirectoryW(target->c_str())) &&
      !SetCurrentDirectoryW(root)) {
    return;
  }
  // Remember where the drive left was, as the command interpreter does, so
  // that selecting it again comes back there.
  if (current_drive) {
    const wchar_t name[] = {L'=', static_cast<wchar_t>(L'A' + *current_drive),
                            L':', L'\0'};
    SetEnvironmentVariableW(name, current->c_str());
  }
}

DosResult<std::string> Win32Kernel::GetCurrentDirectory(std::uint8_t drive) {
  // A directory whose name the code page lacks keeps kUnmappedCharacter in
  // its place: such a path names nothing, so it is never taken for another.
  const std::optional<std::string> current = AnsiPath(ProcessDirectory());
  if (!current) return {FailedCall(GetLastError()), {}};
  const std::optional<std::uint8_t> current_drive = DriveIndexOf(*current);
  const std::optional<std::uint8_t> wanted =
      drive == 0
          ? current_drive
          : std::optional<std::uint8_t>(static_cast<std::uint8_t>(drive - 1));
  if (!wanted || !DriveExists(*wanted)) return {DosError::kInvalidDrive, {}};
  std::optional<std::string> path =
      wanted == current_drive ? current : AnsiPath(DriveDirectory(*wanted));
  if (!path) return {FailedCall(GetLastError()), {}};
  // "X:\WORK\SUB" (or "X:\WORK\SUB\") gives "WORK\SUB"; "X:\" gives "".
  if (path->size() < 3 || !IsPathSeparator((*path)[2]) ||
      DriveIndexOf(*path) != wanted) {
    return {DosError::kInvalidDrive, {}};
  }
  std::string directory = path->substr(3);
  while (!directory.empty() && IsPathSeparator(directory.back())) {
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
  const std::wstring directory = WideFromAnsi(path);
  ULARGE_INTEGER available;
  // What this user may still use, quotas included, not the whole disk.
  if (!GetDiskFreeSpaceExW(directory.empty() ? nullptr : directory.c_str(),
                           &available, nullptr, nullptr)) {
    return {FailedCall(GetLastError()), 0};
  }
  return {DosError::kNone, available.QuadPart};
}

void Win32Kernel::SetCriticalErrorVector(CriticalErrorVector vector) {
  const bool installed = GetCriticalErrorVector().handler != nullptr;
  const bool installing = vector.handler != nullptr;
  if (installing && !installed) {
    saved_error_mode_ = GetErrorMode();
    error_mode_saved_ = true;
    SetErrorMode(saved_error_mode_ | SEM_FAILCRITICALERRORS);
  } else if (!installing && installed && error_mode_saved_) {
    SetErrorMode(saved_error_mode_);
    error_mode_saved_ = false;
  }
  HostKernel::SetCriticalErrorVector(vector);
}

KernelLimits Win32Kernel::Limits() const { return HostLimits(); }

}  // namespace tavrel
