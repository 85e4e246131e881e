// The DOS kernel: handles, the clock, drives, critical errors and limits.
// Searches are in int21_search.cpp, child programs in int21_exec.cpp.
#include "platform/dos/int21_kernel.hpp"

#include <algorithm>

#include "kernel/dos_path.hpp"
#include "platform/dos/runtime/command_tail.hpp"
#include "platform/dos/runtime/critical_error_answer.hpp"
#include "platform/dos/runtime/int21.hpp"
#include "platform/dos/runtime/tick_clock.hpp"

extern "C" {
extern const unsigned char __tavrel_psp[];
void TavrelInt24Entry();
}

namespace tavrel {
namespace {

using dos::Int21;
using dos::Offset;
using dos::Registers;

constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kTickCountOffset = 0x006C;
using dos::kTicksPerDay;

// The handler the guard installed, called by the interrupt 24h entry.
CriticalErrorVector installed_vector;

// The current drive, 1 for A.
std::uint8_t CurrentDriveNumber() {
  Registers in;
  in.ax = 0x1900;
  return static_cast<std::uint8_t>((Int21(in).ax & 0xFF) + 1);
}

DosError ErrorOf(const Registers& out) { return static_cast<DosError>(out.ax); }

std::uint32_t ReadTicks() {
  return dos::FarReadLong(kBiosDataSegment, kTickCountOffset);
}

// Lock (function 5Ch, AL 0) or unlock (AL 1) a byte range.
DosError LockCall(Handle handle, std::uint8_t function, std::uint64_t offset,
                  std::uint64_t length) {
  // DOS ranges are 32-bit.
  if (offset > 0xFFFFFFFF || length > 0xFFFFFFFF) return DosError::kInvalidData;
  Registers in;
  in.ax = 0x5C00 | function;
  in.bx = static_cast<std::uint16_t>(handle);
  in.cx = static_cast<std::uint16_t>(offset >> 16);
  in.dx = static_cast<std::uint16_t>(offset);
  in.si = static_cast<std::uint16_t>(length >> 16);
  in.di = static_cast<std::uint16_t>(length);
  const Registers out = Int21(in);
  return out.carry ? ErrorOf(out) : DosError::kNone;
}

}  // namespace

// Called by the interrupt 24h entry (start.S) with the error's flags from
// AH, for every critical error met while the entry is installed, the first
// and every repeat: the installed handler notes it, and DOS gets the answer
// CriticalErrorAnswerFor gives, whatever the handler would answer.
extern "C" __attribute__((regparm(0), used)) std::uint8_t TavrelCriticalError(
    std::uint32_t flags) {
  if (installed_vector.handler != nullptr) {
    installed_vector.handler(installed_vector.context);
  }
  return dos::CriticalErrorAnswerFor(static_cast<std::uint8_t>(flags));
}

DosPath::DosPath(std::string_view path) {
  if (path.size() >= sizeof(text_)) return;
  std::copy(path.begin(), path.end(), text_);
  text_[path.size()] = '\0';
  fits_ = true;
}

Int21Kernel::Int21Kernel() : last_ticks_(ReadTicks()) {}

Int21Kernel::~Int21Kernel() { RestoreMachine(); }

DosResult<Handle> Int21Kernel::Opened(const Registers& out, OpenMode mode,
                                      const DosPath& path) {
  if (out.carry) return {ErrorOf(out), 0};
  const Handle handle = out.ax;
  if (mode.append) {
    if (AppendFile* free = AppendFileOf(-1)) {
      // Opened again read-write or write-only, sharing allowed.
      *free = {};
      free->handle = handle;
      free->open_function =
          mode.write_only ? std::uint16_t{0x3D41} : std::uint16_t{0x3D42};
      free->path = path;
    }
  }
  return {DosError::kNone, handle};
}

DosPath Int21Kernel::QualifiedName(const DosPath& path, Handle handle) {
  Registers in;
  in.ax = 0x4400;
  in.bx = static_cast<std::uint16_t>(handle);
  const Registers information = Int21(in);
  // A device is found by its name in every directory.
  if (information.carry || (information.dx & 0x80) != 0) return path;
  char qualified[128] = {};
  in.ax = 0x6000;
  in.si = Offset(path.text());
  in.di = Offset(qualified);
  const Registers out = Int21(in);
  const std::string_view name(
      qualified, std::find(qualified, qualified + 128, '\0') - qualified);
  // DOS 2 has no function 60h: it leaves the buffer as it was.
  if (out.carry || name.empty()) return path;
  return DosPath(name);
}

Int21Kernel::AppendFile* Int21Kernel::AppendFileOf(Handle handle) {
  for (AppendFile& file : append_files_) {
    if (file.handle == handle) return &file;
  }
  return nullptr;
}

DosError Int21Kernel::SeekToEndForAppend(Handle handle) {
  const AppendFile* file = AppendFileOf(handle);
  if (file == nullptr || file->AtEnd()) return DosError::kNone;
  return Seek(handle, 0, SeekOrigin::kEnd).error;
}

void Int21Kernel::CloseAppendFiles() {
  for (AppendFile& file : append_files_) {
    if (file.handle < 0) continue;
    // The name it is opened again by, asked while the file is open.
    if (!file.qualified) {
      file.path = QualifiedName(file.path, file.handle);
      file.qualified = true;
    }
    file.end_known = false;
    Registers in;
    in.ax = 0x3E00;
    in.bx = static_cast<std::uint16_t>(file.handle);
    Int21(in);
  }
}

void Int21Kernel::ReopenAppendFiles() {
  static const char kNul[] = "NUL";
  // A drive that is not ready fails the open, and the null device takes
  // the handle.
  const CriticalErrorVector saved = BeginOwnAnswer();
  for (const AppendFile& file : append_files_) {
    if (file.handle < 0) continue;
    // The drives were given back before the child.
    ClaimDriveOf(file.path.text());
    Registers in;
    in.ax = file.open_function;
    in.dx = Offset(file.path.text());
    Registers opened = Int21(in);
    if (opened.carry && ErrorOf(opened) == DosError::kFileNotFound) {
      // The child renamed or deleted the file: it is made anew by its
      // name (function 5Bh, which never truncates), and the rest of the
      // run's lines go there.
      in.ax = 0x5B00;
      in.cx = 0;
      opened = Int21(in);
    }
    if (opened.carry) {
      // The file cannot be had (its directory or its disk is gone): the
      // handle stays taken, by the null device, so that no other file the
      // run opens can receive the log's lines.
      in.ax = 0x3D41;
      in.dx = Offset(kNul);
      opened = Int21(in);
      if (opened.carry) continue;
    }
    if (opened.ax == file.handle) continue;
    // Onto the old handle number (force duplicate, 46h), then let go of
    // the new one.
    in.ax = 0x4600;
    in.bx = opened.ax;
    in.cx = static_cast<std::uint16_t>(file.handle);
    Int21(in);
    in.ax = 0x3E00;
    in.bx = opened.ax;
    Int21(in);
  }
  EndOwnAnswer(saved);
}

DosResult<std::size_t> Int21Kernel::Write(Handle handle,
                                          std::string_view bytes) {
  const DosError at_end = SeekToEndForAppend(handle);
  if (at_end != DosError::kNone) return {at_end, 0};
  NoteWritten(handle);
  std::size_t written = 0;
  // One call takes less than 64 KiB; a short count means the disk is full.
  while (written < bytes.size()) {
    const std::size_t chunk =
        std::min<std::size_t>(bytes.size() - written, 0xFF00);
    Registers in;
    in.ax = 0x4000;
    in.bx = static_cast<std::uint16_t>(handle);
    in.cx = static_cast<std::uint16_t>(chunk);
    in.dx = Offset(bytes.data() + written);
    const Registers out = Int21(in);
    if (out.carry) {
      if (written > 0) break;
      return {ErrorOf(out), 0};
    }
    written += out.ax;
    if (out.ax < chunk) break;
  }
  return {DosError::kNone, written};
}

void Int21Kernel::NoteWritten(Handle handle) {
  // Written where the file ended (an appending handle seeks there first):
  // it ends where the write left the position.
  if (AppendFile* file = AppendFileOf(handle)) {
    file->end_known = true;
    file->to_end = 0;
  }
}

DosResult<Handle> Int21Kernel::Open(std::string_view path, OpenMode mode) {
  const DosPath name(path);
  if (!name.fits()) return {DosError::kPathNotFound, 0};
  ClaimDriveOf(path);
  Registers in;
  // Read only, write only or both; other programs may share the file.
  in.ax = !mode.write ? 0x3D40 : mode.write_only ? 0x3D41 : 0x3D42;
  in.dx = Offset(name.text());
  return Opened(Int21(in), mode, name);
}

DosResult<Handle> Int21Kernel::CreateNew(std::string_view path, OpenMode mode) {
  const DosPath name(path);
  if (!name.fits()) return {DosError::kPathNotFound, 0};
  ClaimDriveOf(path);
  Registers in;
  in.ax = 0x5B00;
  in.cx = 0;  // an ordinary file
  in.dx = Offset(name.text());
  return Opened(Int21(in), mode, name);
}

DosError Int21Kernel::Close(Handle handle) {
  if (AppendFile* file = AppendFileOf(handle); file != nullptr && handle >= 0) {
    file->handle = -1;
  }
  Registers in;
  in.ax = 0x3E00;
  in.bx = static_cast<std::uint16_t>(handle);
  const Registers out = Int21(in);
  return out.carry ? ErrorOf(out) : DosError::kNone;
}

DosResult<std::size_t> Int21Kernel::Read(Handle handle, char* buffer,
                                         std::size_t size) {
  Registers in;
  in.ax = 0x3F00;
  in.bx = static_cast<std::uint16_t>(handle);
  in.cx = static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xFF00));
  in.dx = Offset(buffer);
  const Registers out = Int21(in);
  if (AppendFile* file = AppendFileOf(handle)) {
    // A read that stays within the end last sought from comes nearer to
    // it; any other leaves the position's place unknown.
    file->end_known = file->end_known && !out.carry && out.ax <= file->to_end;
    file->to_end -= file->end_known ? out.ax : 0;
  }
  if (out.carry) return {ErrorOf(out), 0};
  return {DosError::kNone, out.ax};
}

DosResult<std::uint64_t> Int21Kernel::Seek(Handle handle, std::int64_t offset,
                                           SeekOrigin origin) {
  // DOS positions are 32-bit; an offset outside them is no position.
  if (offset < -0x7FFFFFFFLL - 1 || offset > 0xFFFFFFFFLL) {
    return {DosError::kInvalidData, 0};
  }
  const auto distance = static_cast<std::uint32_t>(offset);
  Registers in;
  in.ax = 0x4200 | static_cast<std::uint16_t>(origin);
  in.bx = static_cast<std::uint16_t>(handle);
  in.cx = static_cast<std::uint16_t>(distance >> 16);
  in.dx = static_cast<std::uint16_t>(distance);
  const Registers out = Int21(in);
  if (AppendFile* file = AppendFileOf(handle)) {
    file->end_known = !out.carry && origin == SeekOrigin::kEnd && offset <= 0;
    file->to_end = static_cast<std::uint32_t>(-offset);
  }
  if (out.carry) return {ErrorOf(out), 0};
  return {DosError::kNone, std::uint64_t{out.dx} << 16 | out.ax};
}

DosError Int21Kernel::Truncate(Handle handle, std::uint64_t size) {
  const DosResult<std::uint64_t> at =
      Seek(handle, static_cast<std::int64_t>(size), SeekOrigin::kStart);
  if (!at.ok()) return at.error;
  // A write of no bytes sets the file's end at the position.
  Registers in;
  in.ax = 0x4000;
  in.bx = static_cast<std::uint16_t>(handle);
  in.cx = 0;
  const Registers out = Int21(in);
  if (out.carry) return ErrorOf(out);
  NoteWritten(handle);
  return DosError::kNone;
}

DosError Int21Kernel::LockRange(Handle handle, std::uint64_t offset,
                                std::uint64_t length) {
  const DosError error = LockCall(handle, 0, offset, length);
  // SHARE answers a range another holds with a sharing violation on some
  // versions.
  return error == DosError::kAccessDenied || error == DosError::kLockViolation
             ? DosError::kLockViolation
             : error;
}

// Only a log opened for appending is asked about: its path gives the
// drive. A network redirector's drive (IOCTL 4409h: DX bit 12) or a
// network name ("\\server\...") is remote; so is any drive DOS cannot
// answer for.
bool Int21Kernel::AppendsAreAtomicHere(Handle handle) {
  const AppendFile* file = AppendFileOf(handle);
  if (file == nullptr || handle < 0) return false;
  const DosPath qualified =
      file->qualified ? file->path : QualifiedName(file->path, handle);
  const char* path = qualified.text();
  if (path[0] == '\\' && path[1] == '\\') return false;
  std::uint8_t drive = 0;  // the current drive
  if (StartsWithDrive(path)) {
    // A drive that is no letter is none DOS could answer for.
    if (!IsDriveLetter(path[0])) return false;
    drive = DriveNumberOfLetter(path[0]);
  }
  Registers in;
  in.ax = 0x4409;
  in.bx = drive;
  const Registers out = Int21(in);
  constexpr std::uint16_t kRemoteDrive = 0x1000;
  return !out.carry && (out.dx & kRemoteDrive) == 0;
}

DosError Int21Kernel::UnlockRange(Handle handle, std::uint64_t offset,
                                  std::uint64_t length) {
  return LockCall(handle, 1, offset, length);
}

DosResult<FileKind> Int21Kernel::GetFileKind(std::string_view) {
  // Opening a name never waits on DOS, and a device (CON, NUL, PRN ...)
  // shows only once opened: the caller asks its handle.
  return {DosError::kInvalidFunction, FileKind::kRegular};
}

DosResult<FileKind> Int21Kernel::GetHandleKind(Handle handle) {
  // The device bit of the handle's information word (IOCTL 4400h).
  Registers in;
  in.ax = 0x4400;
  in.bx = static_cast<std::uint16_t>(handle);
  const Registers information = Int21(in);
  if (information.carry) return {ErrorOf(information), FileKind::kRegular};
  return {DosError::kNone, (information.dx & 0x80) != 0 ? FileKind::kDevice
                                                        : FileKind::kRegular};
}

DateTime Int21Kernel::ReadClock() {
  // The date between two readings of the ticks: reading it makes DOS take
  // note of a midnight that the tick count has passed. Ticks that went back
  // meanwhile passed a midnight: the date once more, and the ticks after it.
  auto read_date = [] {
    Registers in;
    in.ax = 0x2A00;
    return Int21(in);
  };
  const std::uint32_t before = ReadTicks();
  Registers date = read_date();
  std::uint32_t ticks = ReadTicks();
  if (ticks < before) {
    date = read_date();
    ticks = ReadTicks();
  }
  DateTime now;
  now.year = date.cx;
  now.month = static_cast<std::uint8_t>(date.dx >> 8);
  now.day = static_cast<std::uint8_t>(date.dx);
  const dos::TimeOfDay time = dos::TimeOfDayFromTicks(ticks);
  now.hour = time.hour;
  now.minute = time.minute;
  now.second = time.second;
  return now;
}

std::uint32_t Int21Kernel::MonotonicMilliseconds() {
  const std::uint32_t ticks = ReadTicks();
  // The BIOS starts again from 0 at midnight.
  if (ticks < last_ticks_) ++wrapped_days_;
  last_ticks_ = ticks;
  return dos::MillisecondsFromTicks(wrapped_days_ * kTicksPerDay + ticks);
}

void Int21Kernel::Pause(std::uint32_t milliseconds) {
  const std::uint32_t start = MonotonicMilliseconds();
  std::uint32_t now = start;
  // The tick moves on about every 55 ms: wait for at least one.
  while (now == start || now - start < milliseconds) {
    // Give the time slice away under a multitasker (DOSBox, Windows);
    // plain DOS ignores the call.
    std::uint16_t release = 0x1680;
    asm volatile("int $0x2F" : "+a"(release) : : "memory");
    now = MonotonicMilliseconds();
  }
}

std::uint8_t Int21Kernel::CurrentDriveIndexHere() {
  return static_cast<std::uint8_t>(CurrentDriveNumber() - 1);
}

void Int21Kernel::SelectDriveHere(std::uint8_t drive) {
  Registers in;
  in.ax = 0x0E00;
  in.dx = drive;
  Int21(in);
}

DosResult<std::string> Int21Kernel::GetCurrentDirectoryHere(
    std::uint8_t drive) {
  ClaimDrive(drive);
  char directory[64] = {};
  Registers in;
  in.ax = 0x4700;
  in.dx = drive;
  in.si = Offset(directory);
  const Registers out = Int21(in);
  if (out.carry) return {ErrorOf(out), {}};
  directory[sizeof(directory) - 1] = '\0';
  return {DosError::kNone, std::string(directory)};
}

DiskFreeSpace Int21Kernel::GetDiskFreeSpaceHere(std::uint8_t drive) {
  ClaimDrive(drive);
  Registers in;
  in.ax = 0x3600;
  in.dx = drive;
  const Registers out = Int21(in);
  DiskFreeSpace space;
  space.sectors_per_cluster = out.ax;
  space.available_clusters = out.bx;
  space.bytes_per_sector = out.cx;
  space.total_clusters = out.dx;
  return space;
}

namespace {

// Set from the critical-error entry, in the middle of a DOS call: the
// compiler must read it afresh after each.
volatile bool own_answer_noted = false;

CriticalErrorAnswer NoteOwnCriticalError(void*) {
  own_answer_noted = true;
  return CriticalErrorAnswer::kFail;
}

}  // namespace

CriticalErrorVector Int21Kernel::BeginOwnAnswer() {
  const CriticalErrorVector saved = GetCriticalErrorVector();
  own_answer_noted = false;
  SetCriticalErrorVector({&NoteOwnCriticalError, nullptr});
  return saved;
}

bool Int21Kernel::EndOwnAnswer(CriticalErrorVector saved) {
  SetCriticalErrorVector(saved);
  return own_answer_noted;
}

// The run's critical-error entry is in force from the start to the end
// (start.S): with no handler installed it gives DOS the same answer, and
// notes nothing.
CriticalErrorVector Int21Kernel::GetCriticalErrorVector() {
  return installed_vector;
}

void Int21Kernel::SetCriticalErrorVector(CriticalErrorVector vector) {
  installed_vector = vector;
}

KernelLimits Int21Kernel::Limits() const {
  // DOS's buffer sizes are the defaults. The memory budget is the kernel's
  // own (MemoryBudget): it is measured when a block is first asked for.
  KernelLimits limits;
  limits.log_reopened_after_child = true;
  return limits;
}

void Int21Kernel::EndProcess(std::uint8_t status) {
  RestoreMachine();
  dos::Terminate(status);
}

std::string_view Int21Kernel::ProcessCommandTail() {
  return dos::CommandTailFromPsp(__tavrel_psp + 0x80);
}

}  // namespace tavrel
