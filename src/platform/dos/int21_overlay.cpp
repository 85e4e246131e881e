// The DOS kernel's overlay: the code that only switches run lies in the
// program's file past what DOS loads (tavrel.ld), and is read in place
// before a run whose command tail may hold a switch, so that a plain run
// loads none of it. Its first part (running a child and what comes after)
// lies just past the image; its top part (what runs only before a child)
// at the top of the segment, which a child takes: it is gone after the
// child, and read again should a call need it. The kernel's calls that
// reach it (searches, drives, child programs, memory from DOS) make sure
// it is there first.
#include <algorithm>

#include "platform/dos/int21_kernel.hpp"
#include "platform/dos/runtime/int21.hpp"

extern "C" {
extern const unsigned char __tavrel_psp[];
// Linker symbols: where the overlay's parts lie in the segment and in the
// file, and their bytes (their addresses are the values).
extern char __tavrel_overlay_at[];
extern char __tavrel_overlay_top_at[];
extern char __tavrel_overlay_file_offset[];
extern char __tavrel_overlay_bytes[];
extern char __tavrel_overlay_top_bytes[];
}

namespace tavrel {
namespace {

using dos::Int21;
using dos::Offset;
using dos::Registers;

// The overlay's last eight bytes: "TOVL" and where its top part lies.
constexpr std::uint32_t kOverlayMark = 0x4C564F54;

// The fully qualified name of the program's file, which DOS 3 and later
// put after the environment's strings (NAME=VALUE, each ended by a NUL,
// then an empty one) and a count of the strings that follow.
DosPath ProgramFileName() {
  const std::uint16_t environment =
      static_cast<std::uint16_t>(__tavrel_psp[0x2C] | __tavrel_psp[0x2D] << 8);
  if (environment == 0) return {};
  constexpr std::uint16_t kLongestEnvironment = 0x8000;
  std::uint16_t at = 0;
  while (at < kLongestEnvironment && dos::FarReadByte(environment, at) != 0) {
    while (at < kLongestEnvironment &&
           dos::FarReadByte(environment, at++) != 0) {
    }
  }
  at += 3;  // the empty string, and the count
  char name[128];
  std::size_t size = 0;
  while (size < sizeof(name) &&
         (name[size] = static_cast<char>(dos::FarReadByte(
              environment, static_cast<std::uint16_t>(at + size)))) != '\0') {
    ++size;
  }
  return DosPath(std::string_view(name, size));
}

// Reads `bytes` bytes at the file's position into `to`.
bool ReadPart(std::uint16_t handle, char* to, const char* bytes) {
  Registers in;
  in.ax = 0x3F00;
  in.bx = handle;
  in.cx = Offset(bytes);
  in.dx = Offset(to);
  const Registers out = Int21(in);
  return !out.carry && out.ax == in.cx;
}

// The overlay's parts from the program's file into place: the top part
// alone when `top_only`.
bool ReadOverlay(bool top_only) {
  const DosPath name = ProgramFileName();
  if (!name.fits()) return false;
  Registers in;
  in.ax = 0x3D40;  // read only, others may share it
  in.dx = Offset(name.text());
  const Registers opened = Int21(in);
  if (opened.carry) return false;
  const auto handle = opened.ax;
  auto offset = static_cast<std::uint32_t>(
      reinterpret_cast<std::uintptr_t>(__tavrel_overlay_file_offset));
  if (top_only) offset += Offset(__tavrel_overlay_bytes);
  in.ax = 0x4200;
  in.bx = handle;
  in.cx = static_cast<std::uint16_t>(offset >> 16);
  in.dx = static_cast<std::uint16_t>(offset);
  const bool read =
      !Int21(in).carry &&
      (top_only ||
       ReadPart(handle, __tavrel_overlay_at, __tavrel_overlay_bytes)) &&
      ReadPart(handle, __tavrel_overlay_top_at, __tavrel_overlay_top_bytes);
  in.ax = 0x3E00;
  Int21(in);
  // The mark of this build: a file that was packed or changed has none.
  std::uint32_t mark[2];
  std::copy_n(__tavrel_overlay_top_at + Offset(__tavrel_overlay_top_bytes) -
                  sizeof(mark),
              sizeof(mark), reinterpret_cast<char*>(mark));
  return read && mark[0] == kOverlayMark &&
         mark[1] == Offset(__tavrel_overlay_top_at);
}

}  // namespace

bool Int21Kernel::LoadOverlay() {
  switch (overlay_) {
    case OverlayState::kLoaded:
      return true;
    case OverlayState::kOnDisk:
      if (ReadOverlay(false)) overlay_ = OverlayState::kLoaded;
      break;
    case OverlayState::kTopGone:
      // Only into a segment that is whole again.
      if (near_block_ != NearBlockState::kCut && ReadOverlay(true)) {
        overlay_ = OverlayState::kLoaded;
      }
      break;
  }
  return overlay_ == OverlayState::kLoaded;
}

// The gate's kernel calls: each makes sure the overlay is there. The main
// loads it before any run that can come here but for two (a block past the
// near one, the question whether appends are atomic), so a failure is
// mostly a file that changed since: taken as a device that fails.
DosError Int21Kernel::FindFirst(std::string_view spec, std::uint8_t attributes,
                                SearchRecord& record) {
  if (!LoadOverlay()) return DosError::kGeneralFailure;
  return FindFirstEntry(spec, attributes, record);
}

DosError Int21Kernel::FindNext(SearchRecord& record) {
  if (!LoadOverlay()) return DosError::kGeneralFailure;
  return FindNextEntry(record);
}

DosResult<std::int64_t> Int21Kernel::Exec(std::string_view program_name,
                                          std::string_view argument_text,
                                          std::string_view end_line_start) {
  if (!LoadOverlay()) return {DosError::kGeneralFailure, 0};
  return RunChild(program_name, argument_text, end_line_start);
}

MemoryBlock Int21Kernel::FarBlock(MemoryBlock block, std::uint32_t size) {
  if (!LoadOverlay()) return kNoBlock;
  return ResizeFarBlock(block, size);
}

bool Int21Kernel::AppendsAreAtomic(Handle handle) {
  return LoadOverlay() && AppendsAreAtomicHere(handle);
}

std::uint8_t Int21Kernel::CurrentDriveIndex() {
  return LoadOverlay() ? CurrentDriveIndexHere() : 0;
}

void Int21Kernel::SelectDrive(std::uint8_t drive) {
  if (LoadOverlay()) SelectDriveHere(drive);
}

DosResult<std::string> Int21Kernel::GetCurrentDirectory(std::uint8_t drive) {
  if (!LoadOverlay()) return {DosError::kGeneralFailure, {}};
  return GetCurrentDirectoryHere(drive);
}

DiskFreeSpace Int21Kernel::GetDiskFreeSpace(std::uint8_t drive) {
  if (!LoadOverlay()) return {};
  return GetDiskFreeSpaceHere(drive);
}

}  // namespace tavrel
