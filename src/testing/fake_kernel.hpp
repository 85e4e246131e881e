// An in-memory DOS machine for tests.
//
// Drives with directory trees, files with attributes, sizes, dates and
// times; handles; a clock the test sets; a removable drive with no medium
// whose every access raises a critical error; child programs registered as
// callbacks; DOS limits; and a record of what happened (every write, every
// time the system's own critical-error prompt would have appeared, every
// word to the user of a lost log entry through the machine's reporter).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/dos_date.hpp"
#include "platform/host/host_kernel.hpp"
#include "testing/log_trouble_record.hpp"

namespace tavrel {

// How a file of the fake machine is made.
struct FakeFileOptions {
  std::uint8_t attributes = kAttrArchive;
  std::uint16_t date = FatDate(1991, 6, 14);
  std::uint16_t time = FatTime(12, 0, 0);
  // The size a search reports; the content's length when not set.
  std::optional<std::int64_t> size;
  // A character device or a pipe rather than an ordinary file.
  bool device = false;
  // With `device`: a FIFO (it answers FileKind::kPipe, and has no
  // position to seek or cut).
  bool pipe = false;
  // False for a file the user may write but not read: opening it for
  // reading (read and write included) is refused.
  bool readable = true;
};

class FakeKernel : public HostKernel {
 public:
  using FileOptions = FakeFileOptions;

  // One write the program made: to "screen" or to a file by its name.
  struct WriteEvent {
    std::string destination;
    std::string bytes;
  };

  // A child program: gets the kernel and its argument text, gives its exit
  // code.
  using Program = std::function<std::int64_t(FakeKernel&, std::string_view)>;

  // A: removable with no medium, C: fixed and current (at its root), D:
  // fixed; no other drive. The clock stands at 03-02-1992 09:05:07.
  FakeKernel();
  ~FakeKernel() override;

  // --- setting up the machine (paths are DOS paths with a drive) ---
  void AddDrive(char letter);
  void RemoveDrive(char letter);
  void SetNoMedium(char letter, bool no_medium);
  // Adds a directory and any missing parents.
  void AddDirectory(std::string_view path);
  // Adds (or replaces the content of) a file; missing parents are added.
  void AddFile(std::string_view path, std::string_view content = {},
               const FileOptions& options = {});
  void AddVolumeLabel(char letter, std::string_view label);
  void SetAttributes(std::string_view path, std::uint8_t attributes);
  bool Remove(std::string_view path);
  void SetCurrentDrive(char letter);
  // `directory` as "\WORK\SUB" or "WORK\SUB"; added when missing.
  void SetCurrentDirectory(char letter, std::string_view directory);
  void SetFreeSpace(char letter, std::uint16_t sectors_per_cluster,
                    std::uint16_t bytes_per_sector,
                    std::uint16_t available_clusters,
                    std::uint16_t total_clusters = 0xFFFE);
  // Makes the drive answer the free-space query with a byte count, as a
  // host whose disks do not fit cluster counts does.
  void SetFreeBytes(char letter, std::uint64_t bytes);
  // The disk of `letter` takes only `bytes` more bytes (nullopt: no limit).
  void SetBytesLeft(char letter, std::optional<std::uint64_t> bytes);
  // At most `count` files open at once besides the standard handles.
  void SetMaxOpenFiles(int count) { max_open_files_ = count; }
  void SetStandardOutputFails(bool fails) { stdout_fails_ = fails; }
  void SetClock(const DateTime& moment) { clock_ = moment; }
  // Every clock reading moves the clock on by this many seconds.
  void SetClockStep(int seconds) { clock_step_ = seconds; }
  void SetLimits(const KernelLimits& limits) { limits_ = limits; }
  // Registers a child program under its file path (the file is added).
  void RegisterProgram(std::string_view path, Program program);
  // Makes starting the program at `path` fail with `error`.
  void SetExecError(std::string_view path, DosError error);
  // Makes GetFileKind answer "invalid function", as the DOS kernel does:
  // the kind is asked of the opened handle.
  void SetKindByHandleOnly(bool by_handle) { kind_by_handle_ = by_handle; }
  // Makes every lock call answer "invalid function", as DOS without SHARE.
  void SetLocksUnsupported(bool unsupported) {
    locks_unsupported_ = unsupported;
  }
  // Makes the machine's files lie on a network drive (false) or a local
  // disk (true, the default), as AppendsAreAtomic answers.
  void SetAppendsAtomic(bool atomic) { appends_atomic_ = atomic; }
  // Called after every read from a file: lets a test act as another
  // program that writes meanwhile.
  void SetReadHook(std::function<void()> hook) { read_hook_ = std::move(hook); }
  // Called at every find first with its number (1, 2, ...), before the
  // search looks at the directory; lets a test change it between searches.
  void SetFindFirstHook(std::function<void(int)> hook) {
    find_first_hook_ = std::move(hook);
  }
  // Called at every find next, before it gives its entry: lets a test make
  // a search slow (Pause) or watch it.
  void SetFindNextHook(std::function<void()> hook) {
    find_next_hook_ = std::move(hook);
  }

  // --- what happened ---
  const std::string& screen() const { return screen_; }
  std::optional<std::string> FileContent(std::string_view path) const;
  bool Exists(std::string_view path) const;
  const std::vector<WriteEvent>& writes() const { return writes_; }
  // Times the system's own critical-error prompt would have asked the user.
  int system_prompts() const { return system_prompts_; }
  // Writes to files, cuts and closes of files opened for writing, made
  // while signals were let through (a signal could have ended the process
  // in the middle of one); whether they are held now.
  int changes_with_signals_let_through() const { return unheld_changes_; }
  bool signals_held() const { return signals_held_; }
  int open_files() const;
  CriticalErrorVector critical_error_vector() const {
    return installed_vector();
  }
  struct ExecCall {
    std::string program_name;
    std::string argument_text;
    std::string end_line_start;
  };
  const std::vector<ExecCall>& exec_calls() const { return exec_calls_; }
  // The reporter a run on this machine hands in, and every trouble with the
  // log it was told of, in order.
  LogTroubleRecord& trouble_record() { return trouble_record_; }
  const std::vector<LogTroubleRecord::Entry>& log_troubles() const {
    return trouble_record_.entries();
  }

  // --- the kernel's roles ---
  DosResult<std::size_t> Write(Handle handle, std::string_view bytes) override;
  DosResult<Handle> Open(std::string_view path, OpenMode mode) override;
  DosResult<Handle> CreateNew(std::string_view path, OpenMode mode) override;
  DosError Close(Handle handle) override;
  DosResult<std::size_t> Read(Handle handle, char* buffer,
                              std::size_t size) override;
  DosResult<std::uint64_t> Seek(Handle handle, std::int64_t offset,
                                SeekOrigin origin) override;
  DosError Truncate(Handle handle, std::uint64_t size) override;
  // Ranges are held per handle: a second handle on the same file stands
  // for another process.
  DosError LockRange(Handle handle, std::uint64_t offset,
                     std::uint64_t length) override;
  DosError UnlockRange(Handle handle, std::uint64_t offset,
                       std::uint64_t length) override;
  // No bounded wait on a lock here: the caller pauses and tries again.
  DosError LockRangeWaiting(Handle, std::uint64_t, std::uint64_t,
                            std::uint32_t) override {
    return DosError::kInvalidFunction;
  }
  bool AppendsAreAtomic(Handle handle) override;
  DosResult<FileKind> GetFileKind(std::string_view path) override;
  DosResult<FileKind> GetHandleKind(Handle handle) override;
  DateTime ReadClock() override;
  // The machine's own milliseconds: they move on only by Pause.
  std::uint32_t MonotonicMilliseconds() override { return milliseconds_; }
  void Pause(std::uint32_t milliseconds) override {
    milliseconds_ += milliseconds == 0 ? 1 : milliseconds;
  }
  // Notes whether signals are held: the changes to files made while they
  // are not are counted (changes_with_signals_let_through).
  void HoldSignals(bool held) override { signals_held_ = held; }
  // Ends the test process itself (for death tests).
  [[noreturn]] void EndProcess(std::uint8_t status) override;
  std::uint8_t CurrentDriveIndex() override { return current_drive_; }
  void SelectDrive(std::uint8_t drive) override;
  DosResult<std::string> GetCurrentDirectory(std::uint8_t drive) override;
  DiskFreeSpace GetDiskFreeSpace(std::uint8_t drive) override;
  DosError FindFirst(std::string_view spec, std::uint8_t attributes,
                     SearchRecord& record) override;
  DosError FindNext(SearchRecord& record) override;
  // Records the call with its end line (see exec_calls()).
  DosResult<std::int64_t> Exec(std::string_view program_name,
                               std::string_view argument_text,
                               std::string_view end_line_start) override;
  KernelLimits Limits() const override { return limits_; }

  struct Node;
  struct Drive;

 private:
  struct OpenFile;
  struct Resolved;

  Resolved Resolve(std::string_view path) const;
  Node* Parent(const Resolved& resolved) const;
  Node* Find(const Resolved& resolved) const;
  // Resolves the path of a file to open or create: its directory must
  // exist and its last name must not be empty.
  DosError ResolveFileName(std::string_view path, Resolved& resolved,
                           Node*& parent);
  Node& MakeDirectories(std::string_view path);
  OpenFile* Lookup(Handle handle);
  DosResult<Handle> AddHandle(Node& node, int drive, OpenMode mode);
  // A device error on a drive: asks the installed handler, or counts a
  // system prompt when none is installed (the user is taken to answer
  // "fail"). True when the call should go on as if it had worked.
  bool RaiseCriticalError();
  std::string CanonicalPath(const Resolved& resolved) const;

  std::vector<std::unique_ptr<Drive>> drives_;  // 26, A to Z
  std::uint8_t current_drive_ = 2;
  std::vector<std::unique_ptr<OpenFile>> open_;
  int max_open_files_ = 15;
  bool stdout_fails_ = false;
  DateTime clock_{1992, 3, 2, 9, 5, 7};
  int clock_step_ = 0;
  std::uint32_t milliseconds_ = 0;
  bool locks_unsupported_ = false;
  bool kind_by_handle_ = false;
  bool appends_atomic_ = true;
  struct HeldRange;
  std::vector<HeldRange> held_ranges_;
  KernelLimits limits_;
  int system_prompts_ = 0;
  std::string screen_;
  std::vector<WriteEvent> writes_;
  struct RegisteredProgram;
  std::vector<RegisteredProgram> programs_;
  std::vector<ExecCall> exec_calls_;
  LogTroubleRecord trouble_record_;
  std::function<void(int)> find_first_hook_;
  std::function<void()> find_next_hook_;
  std::function<void()> read_hook_;
  int find_first_calls_ = 0;
  bool signals_held_ = false;
  int unheld_changes_ = 0;
};

}  // namespace tavrel
