// The genuine DOS machine: the kernel over INT 21h.
//
// DOS's own answers: 8.3 names, 32-bit sizes, free space in clusters, the
// time of day from the BIOS tick count, critical errors through interrupt
// 24h, DOS's buffer sizes as the limits. Before a call touches a drive, a
// letter that shares its physical drive with another (B: on a machine with
// one floppy drive) is made that drive's owner, so DOS never stops to ask
// for the other diskette.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kernel/dos_types.hpp"
#include "kernel/kernel_roles.hpp"
#include "platform/dos/runtime/int21.hpp"

namespace tavrel {

// A path as DOS takes it: the bytes and a NUL, in a buffer of DOS's
// longest path. A path that does not fit is refused, never cut.
class DosPath {
 public:
  DosPath() = default;  // no path
  explicit DosPath(std::string_view path);
  bool fits() const { return fits_; }
  const char* text() const { return text_; }

 private:
  char text_[128] = {};
  bool fits_ = false;
};

class Int21Kernel final : public AllRoles {
 public:
  // Notes what memory DOS can give for the blocks (the memory budget).
  Int21Kernel();
  ~Int21Kernel();
  Int21Kernel(const Int21Kernel&) = delete;
  Int21Kernel& operator=(const Int21Kernel&) = delete;

  // Every role of this kernel (no host paths), with DOS's limits.
  KernelRoles Roles() { return RolesWith(Limits()); }
  // DOS's buffer sizes. The memory blocks' budget is the kernel's own.
  KernelLimits Limits() const;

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
  bool AppendsAreAtomic(Handle handle) override;
  DosResult<FileKind> GetFileKind(std::string_view path) override;
  DosResult<FileKind> GetHandleKind(Handle handle) override;
  DateTime ReadClock() override;
  std::uint32_t MonotonicMilliseconds() override;
  void Pause(std::uint32_t milliseconds) override;
  // Memory blocks: int21_memory.cpp.
  MemoryBlock AllocateBlock(std::uint32_t size) override;
  MemoryBlock ResizeBlock(MemoryBlock block, std::uint32_t size) override;
  void FreeBlock(MemoryBlock block) override;
  void CopyToBlock(MemoryBlock block, std::uint32_t offset,
                   std::string_view bytes) override;
  void CopyFromBlock(MemoryBlock block, std::uint32_t offset, char* out,
                     std::uint32_t size) override;
  DosResult<std::size_t> WriteFromBlock(Handle handle, MemoryBlock block,
                                        std::uint32_t offset,
                                        std::uint32_t size) override;
  std::uint8_t CurrentDriveIndex() override;
  void SelectDrive(std::uint8_t drive) override;
  DosResult<std::string> GetCurrentDirectory(std::uint8_t drive) override;
  DiskFreeSpace GetDiskFreeSpace(std::uint8_t drive) override;
  // The searches and child programs lie in the overlay (int21_overlay.cpp
  // loads it first when it is not loaded yet).
  DosError FindFirst(std::string_view spec, std::uint8_t attributes,
                     SearchRecord& record) override;
  DosError FindNext(SearchRecord& record) override;
  CriticalErrorVector GetCriticalErrorVector() override;
  void SetCriticalErrorVector(CriticalErrorVector vector) override;
  // The end line goes to the resident part, which writes it itself when
  // the image cannot come back (int21_swap.cpp).
  DosResult<std::int64_t> Exec(std::string_view program_name,
                               std::string_view argument_text,
                               std::string_view end_line_start) override;
  [[noreturn]] void EndProcess(std::uint8_t status) override;

  // The command tail DOS gave the program: the PSP's count byte at 80h and
  // the text from 81h, at most 126 bytes and never past a carriage return.
  static std::string_view ProcessCommandTail();

  // Reads the overlay, the code that only switches run, from the program's
  // file into place (int21_overlay.cpp); true when it is there. The main
  // calls it before the run when the command tail may hold a switch.
  bool LoadOverlay();

  // Makes the drive (1 for A; 0 the current drive) the owner of its
  // physical drive when other letters share it (IOCTL 440Eh/440Fh), noting
  // the owner it had (int21_machine.cpp).
  void ClaimDrive(std::uint8_t drive);
  // The same for the drive a path names (the current drive without one).
  void ClaimDriveOf(std::string_view path);

  // True once Ctrl-C or Ctrl-Break was pressed while TAVREL's own handler
  // was in force (int21_machine.cpp).
  bool BreakRequested() override;
  // Gives the machine back as the run found it: every drive's owner (DOS
  // puts the caller's Ctrl-C and critical-error vectors back from the PSP
  // as the process ends). Every end of a run calls it (the destructor,
  // EndProcess); calling it again does nothing more.
  void RestoreMachine();

 private:
  static constexpr std::uint8_t kCriticalErrorVector = 0x24;
  // A letter the run made its drive's owner, and the owner it had.
  struct DriveClaim {
    std::uint8_t letter = 0;  // 1 for A; 0: a free entry
    std::uint8_t owner = 0;
  };
  // The drive number a path names (1 for A), 0 without a letter.
  static std::uint8_t DriveOf(std::string_view path);
  // Gives back every drive claim but that of the letter `keep` (0: all).
  void GiveDrivesBack(std::uint8_t keep);
  // Around a child program: the caller's drive owners before it (the
  // program file's letter keeps its claim) and its vectors handed to the
  // resident part, which puts them in force just before the load and
  // TAVREL's own right after it; after it, the critical-error vector the
  // run had. The run claims a drive again when it next uses it.
  void BeforeChild(std::string_view program_name);
  void AfterChild();
  // Starts a child (int21_swap.cpp) with the program's image swapped out
  // to XMS, or else its block cut to what the run uses; then grows the
  // block back as far as the memory above allows. `tail` is the child's
  // tail (82 bytes), `parameter_block` that of 4B00h pointing to it,
  // `end_line_start` the line the resident part writes when the image
  // cannot come back. Gives AX, with bit 16 set when DOS refused.
  std::uint32_t StartChild(const DosPath& name, const char* tail,
                           void* parameter_block,
                           std::string_view end_line_start);
  void GrowAfterChild();
  // Puts a handler of the kernel's own in force, which only notes a
  // critical error; EndOwnAnswer puts `saved` back and says whether one
  // came in between. For the kernel's own calls that no service guards.
  CriticalErrorVector BeginOwnAnswer();
  bool EndOwnAnswer(CriticalErrorVector saved);
  // Before a child starts (int21_exec.cpp): kFailOnCriticalError when the
  // program file's drive met a critical error, kFileNotFound for a name
  // that is missing or names a device, kBadFormat for an existing file
  // that is no .COM or .EXE (DOS would run it as machine code), else kNone,
  // leaving other refusals to the loader.
  DosError CheckProgramFile(const DosPath& name);
  // True when `name` opens as a device (its handle's information word).
  bool NamesDevice(std::string_view name);

  // What the overlay's calls above do (int21_search.cpp, int21_exec.cpp,
  // int21_kernel.cpp): never inlined into the calls, which stay out of the
  // overlay.
  [[gnu::noinline]] DosError FindFirstEntry(std::string_view spec,
                                            std::uint8_t attributes,
                                            SearchRecord& record);
  [[gnu::noinline]] DosError FindNextEntry(SearchRecord& record);
  [[gnu::noinline]] DosResult<std::int64_t> RunChild(
      std::string_view program_name, std::string_view argument_text,
      std::string_view end_line_start);
  [[gnu::noinline]] std::uint8_t CurrentDriveIndexHere();
  [[gnu::noinline]] void SelectDriveHere(std::uint8_t drive);
  [[gnu::noinline]] DosResult<std::string> GetCurrentDirectoryHere(
      std::uint8_t drive);
  [[gnu::noinline]] DiskFreeSpace GetDiskFreeSpaceHere(std::uint8_t drive);

  // The largest block DOS could give now, in paragraphs.
  static std::uint32_t LargestFreeParagraphs();
  // The most bytes the memory blocks may hold at once: what DOS could give
  // when the run first asked for a block (int21_memory.cpp).
  std::size_t MemoryBudget();
  // A file opened for appending: its handle, how to open it again (by its
  // fully qualified name, function 60h, which no change of the current
  // drive or directory by a child can turn into another file; asked for
  // only when a child is to run), and whether the handle's position is
  // where the file ended at the last call on it (so that a write need not
  // seek there first).
  struct AppendFile {
    Handle handle = -1;  // -1: a free entry
    std::uint16_t open_function = 0;
    bool qualified = false;  // `path` is the fully qualified name
    // After a seek from the end: the bytes from the position to that end.
    std::uint32_t to_end = 0;
    bool end_known = false;
    DosPath path;
    // The position is where the file ended at the last call on it.
    bool AtEnd() const { return end_known && to_end == 0; }
  };
  // The name DOS resolves `path` to (function 60h: drive, directory,
  // SUBST and network forms resolved), up to 127 bytes; `path` itself for
  // a device and where DOS gives no such name.
  static DosPath QualifiedName(const DosPath& path, Handle handle);

  // Notes a handle just opened for appending.
  DosResult<Handle> Opened(const dos::Registers& out, OpenMode mode,
                           const DosPath& path);
  AppendFile* AppendFileOf(Handle handle);
  // For a handle opened for appending, moves to the end of the file,
  // unless the last call on it left it there.
  DosError SeekToEndForAppend(Handle handle);
  // A handle opened for appending was just written: at its end.
  void NoteWritten(Handle handle);
  // What AppendsAreAtomic answers (the overlay: asked only when another
  // run held the lock past the bound).
  [[gnu::noinline]] bool AppendsAreAtomicHere(Handle handle);
  // Around a child program (int21_exec.cpp): without SHARE every open of a
  // file keeps its own idea of where the file ends, so a log the child
  // appends to would be written over afterwards. The files opened for
  // appending are closed before the child runs (it neither inherits nor
  // shares them) and opened again on the same handles after it.
  void CloseAppendFiles();
  void ReopenAppendFiles();

  // The block of the program's own segment, past the near heap, that a
  // first block of up to 4 KiB gets (int21_memory.cpp); it can be had only
  // while the segment is whole.
  static MemoryBlock NearBlock();
  enum class NearBlockState : std::uint8_t { kFree, kInUse, kCut };
  NearBlockState near_block_ = NearBlockState::kFree;
  // The overlay: not read yet; in place; its top part taken by a child
  // (the segment was cut for one).
  enum class OverlayState : std::uint8_t { kOnDisk, kLoaded, kTopGone };
  OverlayState overlay_ = OverlayState::kOnDisk;
  // Blocks from DOS (int21_memory.cpp): a new one (`block` kNoBlock), or
  // `block` resized; the code lies in the overlay, which FarBlock loads
  // first.
  MemoryBlock FarBlock(MemoryBlock block, std::uint32_t size);
  [[gnu::noinline]] MemoryBlock ResizeFarBlock(MemoryBlock block,
                                               std::uint32_t size);
  // A copy of a block in a new one of `size` bytes; the old one given up.
  MemoryBlock MoveBlock(MemoryBlock block, std::uint32_t old_size,
                        std::uint32_t size);

  // Paragraphs of memory blocks held now, and the most they may come to.
  std::uint32_t blocks_held_ = 0;
  std::size_t memory_budget_ = 0;
  bool memory_budget_known_ = false;
  // The tick count last read and the days it has wrapped since, for a
  // count of milliseconds that goes on past midnight.
  std::uint32_t last_ticks_ = 0;
  std::uint32_t wrapped_days_ = 0;
  // Every write to a handle opened for appending seeks to the end first,
  // as DOS has no append mode. A run opens one log.
  std::array<AppendFile, 2> append_files_;
  std::array<DriveClaim, 4> drive_claims_{};
};

}  // namespace tavrel
