// The Windows host as a DOS machine.
//
// Drives are the real drive letters. The current drive and the current
// directory of every drive are the ones Windows keeps: the process's current
// directory, and for the other drives the hidden "=X:" environment variables
// that the command interpreter and the system's path functions share.
// Paths are handed to the system unchanged: DOS and Windows name files the
// same way. Handles are small numbers that stand for the system's file
// handles (1 is standard output). The host's limits apply: no name or text
// is cut short. No system header is included here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host_paths.hpp"
#include "kernel/kernel_roles.hpp"
#include "platform/host/host_kernel.hpp"

namespace tavrel {

class Win32Kernel : public HostKernel, public HostPaths {
 public:
  // Puts in, once per process, the console handler that lets a write of
  // the log end before a console event ends the process (HoldSignals).
  Win32Kernel();
  // Closes the files still open and puts back the system's error mode.
  ~Win32Kernel() override;
  Win32Kernel(const Win32Kernel&) = delete;
  Win32Kernel& operator=(const Win32Kernel&) = delete;

  // Every role, host paths included.
  KernelRoles Roles();

  DosResult<std::size_t> Write(Handle handle, std::string_view bytes) override;
  DosResult<Handle> Open(std::string_view path, OpenMode mode) override;
  DosResult<Handle> CreateNew(std::string_view path, OpenMode mode) override;
  DosError Close(Handle handle) override;
  DosResult<std::size_t> Read(Handle handle, char* buffer,
                              std::size_t size) override;
  DosResult<std::uint64_t> Seek(Handle handle, std::int64_t offset,
                                SeekOrigin origin) override;
  DosError Truncate(Handle handle, std::uint64_t size) override;
  DosError LockRange(Handle handle, std::uint64_t offset,
                     std::uint64_t length) override;
  DosError UnlockRange(Handle handle, std::uint64_t offset,
                       std::uint64_t length) override;
  // No bounded wait on a lock here: the caller pauses and tries again.
  DosError LockRangeWaiting(Handle, std::uint64_t, std::uint64_t,
                            std::uint32_t) override {
    return DosError::kInvalidFunction;
  }
  // Names under "\\.\" (pipes, devices) and names the system opens as a
  // character device or a pipe are devices.
  bool AppendsAreAtomic(Handle handle) override;
  DosResult<FileKind> GetFileKind(std::string_view path) override;
  DosResult<FileKind> GetHandleKind(Handle handle) override;
  DateTime ReadClock() override;
  std::uint32_t MonotonicMilliseconds() override;
  void Pause(std::uint32_t milliseconds) override;
  std::uint8_t CurrentDriveIndex() override;
  // Makes the drive's remembered directory the process's current directory,
  // after remembering the current one for its own drive, so that selecting
  // a drive and selecting the first one back leaves the process where it
  // was. A drive that does not exist, or whose directory cannot be entered
  // (no medium), leaves everything as it was; the system asks the user
  // nothing.
  void SelectDrive(std::uint8_t drive) override;
  DosResult<std::string> GetCurrentDirectory(std::uint8_t drive) override;
  // The bytes available to this user, whole, in `available_bytes`.
  DiskFreeSpace GetDiskFreeSpace(std::uint8_t drive) override;
  DosResult<std::uint64_t> GetFreeSpaceOfPath(std::string_view path) override;
  // Lists the directory of `spec` and matches its last part with
  // MatchesWildcard, so the result never depends on short names or on the
  // system's own matching. Dates are the local time at the file's date.
  DosError FindFirst(std::string_view spec, std::uint8_t attributes,
                     SearchRecord& record) override;
  DosError FindNext(SearchRecord& record) override;
  // While a handler is installed, the system's critical-error popups are
  // off (device errors fail the call and reach the handler instead); the
  // error mode from before is put back when the handler is removed.
  void SetCriticalErrorVector(CriticalErrorVector vector) override;
  // Starts the program file itself (no search along PATH, no default
  // extension, no command interpreter: batch files are refused as bad
  // format) with the argument text as the child's own runtime will parse
  // it, lets it inherit the handles and waits. A command that begins with
  // a double quote names its program up to the closing one
  // (SplitHostCommand: "C:\Program Files\x\y.exe" -q). The value is the child's
  // 32-bit exit code, 0 to FFFFFFFFh. The end line is not needed: the image
  // always comes back.
  DosResult<std::int64_t> Exec(std::string_view program_name,
                               std::string_view argument_text,
                               std::string_view end_line_start) override;
  // Held, a console event (Ctrl-C, the console closed, a shutdown) waits
  // for the write in hand before it ends the process.
  void HoldSignals(bool held) override;
  [[noreturn]] void EndProcess(std::uint8_t status) override;
  KernelLimits Limits() const override;

  // The command tail of this process: its command line after the program
  // name, as typed (GetCommandLineW), in the bytes of the ANSI code page
  // (AnsiFromWide). The kernel keeps the wide text: a child started with
  // the rest of it gets the characters the code page lacks too.
  std::string ProcessCommandTail();

 private:
  // The system handle behind a handle number, or null.
  void* SystemHandle(Handle handle) const;
  DosResult<Handle> OpenFile(std::string_view path, OpenMode mode,
                             bool create_new);
  // A failed call's system error as a DOS error, raising the critical-error
  // hook first when it is a device error.
  DosError FailedCall(std::uint32_t error);

  // The wide text of an argument text: the original characters when it is
  // the end of the command tail, else its bytes read back.
  std::wstring WideArgumentText(std::string_view argument_text) const;

  std::vector<void*> files_;  // handle kFirstFileHandle + i is files_[i]
  // The command tail as typed, its ANSI text, and for each byte of that the
  // offset of its character in the wide text (npos inside a character).
  std::wstring wide_tail_;
  std::string ansi_tail_;
  std::vector<std::size_t> tail_starts_;
  bool error_mode_saved_ = false;
  unsigned saved_error_mode_ = 0;
  bool signals_held_ = false;
};

// Stands, in the ANSI text of the command line or of a name, for a
// character the ANSI code page has no exact byte for: a control character,
// so it shows as "?" in a line and names no file, and so no look-alike of
// a name (best fit: "l" for "ł") is ever opened, listed or run.
inline constexpr char kUnmappedCharacter = '\x1a';

// The ANSI code page's bytes for a wide text, each character exactly or as
// kUnmappedCharacter. `starts`, when given, gets for each byte the offset
// in `wide` of the character it begins (npos for the later bytes of a
// character), and last wide.size().
std::string AnsiFromWide(std::wstring_view wide,
                         std::vector<std::size_t>* starts = nullptr);
// The wide text of ANSI bytes (kUnmappedCharacter stays a control
// character, which no file name holds).
std::wstring WideFromAnsi(std::string_view ansi);

// The command line after the program name, skipped by the rules of the C
// runtime (the name ends at the first blank or tab outside double quotes;
// quotes only toggle), with the blanks and tabs after it removed.
std::string_view CommandTailAfterProgramName(std::string_view command_line);

// The command line a child is started with: the program name, in double
// quotes when it holds a blank or a tab or is empty, a blank, and the
// argument text unchanged.
std::wstring ChildCommandLine(std::wstring_view program_name,
                              std::wstring_view argument_text);

// True for a name whose extension makes Windows start it through the
// command interpreter (.bat, .cmd, any letter case).
bool IsBatchFileName(std::string_view program_name);

// The DOS error code that fits a Win32 error code.
DosError DosErrorFromWin32(std::uint32_t error);

// True for the Win32 errors that mean a device error (drive not ready, no
// medium, unreadable or write-protected disk), which count as critical
// errors during a guarded service.
bool IsWin32DeviceError(std::uint32_t error);

}  // namespace tavrel
