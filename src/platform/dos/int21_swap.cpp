// The DOS kernel's memory around a child program: the child gets what the
// program's one segment held.
//
// The segment holds, from its start: the PSP, the resident part (runtime
// swap.S), the rest of the image, the overlay's first part, the BSS, the
// stack, the near heap, the overlay's top part (int21_overlay.cpp), then
// the kernel's near block (int21_memory.cpp): the last two are not needed
// while the child runs, and the top part not after it.
// Nothing past the last heap block in use is needed while the child runs.
// With an XMS driver, everything past the resident part goes to XMS, else
// with an expanded memory manager to EMS, and the block is cut to the
// resident part (2,208 bytes with the PSP); without either, or when they
// refuse, the block is cut just past the heap's last block in use. After the
// child the block grows again (4Ah) and the image comes back in place, or
// into a block elsewhere when a child that stayed resident holds its place.
#include <algorithm>
#include <string_view>

#include "platform/dos/int21_kernel.hpp"
#include "platform/dos/runtime/int21.hpp"
#include "platform/dos/runtime/near_heap.hpp"

extern "C" {
__attribute__((regparm(0))) std::uint32_t TavrelExec(const char* name,
                                                     void* parameter_block);
__attribute__((regparm(0))) std::uint32_t TavrelSwapExec();
__attribute__((regparm(0))) std::uint32_t TavrelXmsCall(std::uint32_t ax,
                                                        std::uint32_t dx);
extern char tavrel_resident_end[];
extern std::uint32_t tavrel_swap_xms_entry;
extern std::uint16_t tavrel_swap_ems_frame;
extern std::uint16_t tavrel_swap_ems_pages;
extern std::uint32_t tavrel_swap_length;
extern std::uint16_t tavrel_swap_handle;
extern std::uint16_t tavrel_swap_resident_paragraphs;
extern std::uint16_t tavrel_swap_image_paragraphs;
extern char tavrel_swap_name[65];
extern char tavrel_swap_tail[82];
extern char tavrel_swap_log[128];
extern std::uint16_t tavrel_swap_open;
extern std::uint8_t tavrel_swap_log_drive;
extern std::uint8_t tavrel_swap_owner;
extern char tavrel_swap_line[176];
extern std::uint16_t tavrel_swap_line_length;
extern char tavrel_swap_block[14];
}

namespace tavrel {
namespace {

constexpr std::uint32_t kWholeSegment = 0x1000;  // paragraphs
// Heap kept free past the last block in use, for the rest of the entry
// when a child that stays resident keeps the block from growing again.
constexpr std::uintptr_t kAfterChildReserve = 1024;
constexpr std::uint32_t kNotSwapped = 0x20000;

std::uint16_t ResizeProgram(std::uint16_t paragraphs, bool& done) {
  const dos::Registers out =
      dos::Int21WithExtraSegment(0x4A00, paragraphs, dos::ProgramSegment());
  done = !out.carry;
  // A refused resize gives the most the block could have.
  return out.bx;
}

// Finds the XMS driver (INT 2Fh 4300h, 4310h) and notes its entry point.
bool XmsPresent() {
  if (tavrel_swap_xms_entry != 0) return true;
  std::uint16_t installed = 0x4300;
  asm volatile("int $0x2F" : "+a"(installed) : : "memory");
  if ((installed & 0xFF) != 0x80) return false;
  std::uint16_t offset;
  std::uint16_t segment;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x2F\n\t"
      "mov %%es, %1\n\t"
      "popw %%es"
      : "=b"(offset), "=&r"(segment)
      : "a"(std::uint16_t{0x4310})
      : "memory");
  tavrel_swap_xms_entry = std::uint32_t{segment} << 16 | offset;
  return tavrel_swap_xms_entry != 0;
}

// One call of the expanded memory manager (INT 67h): AH, with BX and DX in
// and out.
std::uint8_t EmsCall(std::uint16_t ax, std::uint16_t& bx, std::uint16_t& dx) {
  asm volatile("int $0x67" : "+a"(ax), "+b"(bx), "+d"(dx) : : "memory");
  return static_cast<std::uint8_t>(ax >> 8);
}

// An expanded memory manager: the device EMMXXXX0 behind INT 67h, which
// answers its status (40h) and gives its page frame (41h).
std::uint16_t EmsFrame() {
  const std::uint32_t vector = dos::FarReadLong(0, 0x67 * 4);
  const auto segment = static_cast<std::uint16_t>(vector >> 16);
  if (segment == 0 || dos::FarReadLong(segment, 0x0A) != 0x584D4D45 ||
      dos::FarReadLong(segment, 0x0E) != 0x30585858) {  // "EMMX", "XXX0"
    return 0;
  }
  std::uint16_t bx = 0;
  std::uint16_t dx = 0;
  if (EmsCall(0x4000, bx, dx) != 0 || EmsCall(0x4100, bx, dx) != 0) return 0;
  return bx;
}

// Memory for `length` bytes of the image: an XMS block, or else EMS pages
// (tavrel_swap_ems_frame set); false when neither gives it.
bool AllocateSwap(std::uint32_t length) {
  tavrel_swap_ems_frame = 0;
  if (XmsPresent()) {
    const std::uint32_t allocated =
        TavrelXmsCall(0x0900, (length + 1023) / 1024);
    if ((allocated & 0xFFFF) == 1) {
      tavrel_swap_handle = static_cast<std::uint16_t>(allocated >> 16);
      return true;
    }
  }
  const std::uint16_t frame = EmsFrame();
  if (frame == 0) return false;
  auto pages = static_cast<std::uint16_t>((length + 0x3FFF) / 0x4000);
  std::uint16_t handle = 0;
  if (EmsCall(0x4300, pages, handle) != 0) return false;
  tavrel_swap_handle = handle;
  tavrel_swap_ems_pages =
      static_cast<std::uint16_t>((length + 0x3FFF) / 0x4000);
  tavrel_swap_ems_frame = frame;
  return true;
}

void FreeSwap() {
  if (tavrel_swap_ems_frame == 0) {
    TavrelXmsCall(0x0A00, tavrel_swap_handle);
    return;
  }
  std::uint16_t bx = 0;
  std::uint16_t dx = tavrel_swap_handle;
  EmsCall(0x4500, bx, dx);
}

// The child started with the image in XMS or EMS; kNotSwapped when there
// is neither, or no room in them.
std::uint32_t SwappedExec(const char* name, const char* tail,
                          const void* parameter_block,
                          std::uint16_t image_paragraphs) {
  const auto resident_end =
      static_cast<std::uint16_t>(dos::Offset(tavrel_resident_end));
  const std::uint32_t length =
      std::uint32_t{image_paragraphs} * 16 - resident_end;
  // A name longer than the resident copy holds starts the child unswapped.
  if (std::string_view(name).size() >= sizeof(tavrel_swap_name) ||
      !AllocateSwap(length)) {
    return kNotSwapped;
  }
  tavrel_swap_length = length;
  tavrel_swap_resident_paragraphs = resident_end / 16;
  tavrel_swap_image_paragraphs = image_paragraphs;
  std::copy_n(name, sizeof(tavrel_swap_name), tavrel_swap_name);
  std::copy_n(tail, sizeof(tavrel_swap_tail), tavrel_swap_tail);
  std::copy_n(static_cast<const char*>(parameter_block),
              sizeof(tavrel_swap_block), tavrel_swap_block);
  // The tail the child gets is the resident copy (offset 2 of the block).
  const std::uint16_t tail_offset = dos::Offset(tavrel_swap_tail);
  std::copy_n(reinterpret_cast<const char*>(&tail_offset), 2,
              tavrel_swap_block + 2);
  const std::uint32_t started = TavrelSwapExec();
  FreeSwap();
  return started;
}

}  // namespace

std::uint32_t Int21Kernel::StartChild(const DosPath& name, const char* tail,
                                      void* parameter_block,
                                      std::string_view end_line_start) {
  // The end line's start, for the resident part; room is left for the code
  // and the line end.
  const std::size_t kept =
      std::min(end_line_start.size(), sizeof(tavrel_swap_line) - 8);
  std::copy_n(end_line_start.data(), kept, tavrel_swap_line);
  tavrel_swap_line_length = static_cast<std::uint16_t>(kept);
  // The log the end line goes to when the image cannot come back: the
  // first file opened for appending (the log), by the name it is reopened
  // by, and opened the same way, with its drive to claim.
  tavrel_swap_log[0] = '\0';
  for (const AppendFile& file : append_files_) {
    const std::string_view path = file.path.text();
    if (file.handle < 0 || path.size() >= sizeof(tavrel_swap_log)) continue;
    std::copy_n(path.data(), path.size() + 1, tavrel_swap_log);
    tavrel_swap_open = file.open_function;
    tavrel_swap_log_drive = DriveOf(path);
    break;
  }
  // The one drive claim kept through the child (the program file's
  // letter): the owner its drive gets back when the run ends there.
  tavrel_swap_owner = 0;
  for (const DriveClaim& claim : drive_claims_) {
    if (claim.letter != 0) tavrel_swap_owner = claim.owner;
  }
  const std::uintptr_t used_end =
      dos::ProgramHeapUsedEnd() + kAfterChildReserve;
  std::uint32_t started = kNotSwapped;
  // The near block, past the heap, is free here (the log's pending lines
  // went out before the child); one in use keeps the segment whole.
  if (used_end < kWholeSegment * 16 && near_block_ == NearBlockState::kFree) {
    near_block_ = NearBlockState::kCut;
    // The child takes the overlay's top part too.
    if (overlay_ == OverlayState::kLoaded) overlay_ = OverlayState::kTopGone;
    const auto paragraphs = static_cast<std::uint16_t>((used_end + 15) / 16);
    dos::SetProgramHeapEnd(std::uintptr_t{paragraphs} * 16);
    started = SwappedExec(name.text(), tail, parameter_block, paragraphs);
    if (started == kNotSwapped) {
      bool done = false;
      ResizeProgram(paragraphs, done);
    }
  }
  if (started == kNotSwapped)
    started = TavrelExec(name.text(), parameter_block);
  GrowAfterChild();
  return started;
}

void Int21Kernel::GrowAfterChild() {
  bool done = false;
  std::uint32_t paragraphs = ResizeProgram(kWholeSegment, done);
  if (done) {
    paragraphs = kWholeSegment;
    if (near_block_ == NearBlockState::kCut)
      near_block_ = NearBlockState::kFree;
  } else {
    // A child that stayed resident holds the memory just above: the heap
    // makes do with what the block can still grow to.
    ResizeProgram(static_cast<std::uint16_t>(paragraphs), done);
    if (!done) return;
  }
  dos::SetProgramHeapEnd(paragraphs * 16);
}

}  // namespace tavrel
