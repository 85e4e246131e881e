// The DOS kernel's child programs: load and execute (4B00h) with a
// parameter block, and the child's return code (4Dh).
#include <algorithm>

#include "kernel/ascii_case.hpp"
#include "kernel/child_tail.hpp"
#include "platform/dos/int21_kernel.hpp"
#include "platform/dos/runtime/int21.hpp"

namespace tavrel {
namespace {

using dos::Int21;
using dos::Offset;
using dos::Registers;

// The parameter block of load and execute, in the DOS layout.
struct [[gnu::packed]] ExecParameterBlock {
  std::uint16_t environment;  // 0: a copy of our own
  std::uint16_t tail_offset;
  std::uint16_t tail_segment;
  std::uint16_t fcb1_offset;
  std::uint16_t fcb1_segment;
  std::uint16_t fcb2_offset;
  std::uint16_t fcb2_segment;
};

constexpr std::size_t kLongestArgumentText = KernelLimits{}.argument_text;

// True for a name DOS loads as a program: one that ends in .COM or .EXE, in
// any letter case. DOS itself loads any other file as a .COM image.
bool IsProgramName(std::string_view name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  char extension[3];
  for (int i = 0; i < 3; ++i) {
    extension[i] = AsciiUpper(name[name.size() - 3 + i]);
  }
  const std::string_view upper(extension, 3);
  return upper == "COM" || upper == "EXE";
}

// The exit code of a child as 4Dh reports its end (AH the way it ended,
// AL its code): stopped by Ctrl-C as a host reports a child that SIGINT
// ended (130), aborted at a critical error as one that SIGABRT ended
// (134); ended by itself or staying resident, its own code.
std::int64_t ChildExitCode(std::uint16_t end) {
  switch (end >> 8) {
    case 1:
      return 130;
    case 2:
      return 134;
    default:
      return end & 0xFF;
  }
}

}  // namespace

bool Int21Kernel::NamesDevice(std::string_view name) {
  const DosResult<Handle> opened = Open(name, OpenMode{});
  if (!opened.ok()) return false;
  const DosResult<FileKind> kind = GetHandleKind(opened.value);
  Close(opened.value);
  return kind.ok() && kind.value == FileKind::kDevice;
}

DosError Int21Kernel::CheckProgramFile(const DosPath& name) {
  // The attributes (4300h) under the kernel's own critical-error answer,
  // so that a drive that is not ready fails here and not in the loader,
  // which runs under the caller's handler.
  Registers in;
  in.ax = 0x4300;
  in.dx = Offset(name.text());
  const CriticalErrorVector saved = BeginOwnAnswer();
  const Registers attributes = Int21(in);
  // A device (NUL, CON, PRN ...) is no program: the loader would wait on
  // it or run what it reads. DOS answers its attributes as those of a
  // missing file, and "file not found" is the start's answer for both. Any
  // other refusal (a redirector may answer "invalid function") is left to
  // the loader to answer, once the name's handle shows it is no device; so
  // is a directory.
  DosError refusal = DosError::kNone;
  if (attributes.carry) {
    if (static_cast<DosError>(attributes.ax) == DosError::kFileNotFound ||
        NamesDevice(name.text())) {
      refusal = DosError::kFileNotFound;
    }
  } else if ((attributes.cx & kAttrDirectory) == 0 &&
             !IsProgramName(name.text())) {
    refusal = DosError::kBadFormat;
  }
  if (EndOwnAnswer(saved)) return DosError::kFailOnCriticalError;
  return refusal;
}

DosResult<std::int64_t> Int21Kernel::RunChild(std::string_view program_name,
                                              std::string_view argument_text,
                                              std::string_view end_line_start) {
  const DosPath name(program_name);
  if (!name.fits()) return {DosError::kPathNotFound, 0};
  if (argument_text.size() > kLongestArgumentText) {
    return {DosError::kInvalidData, 0};
  }
  ClaimDriveOf(program_name);
  const DosError unfit = CheckProgramFile(name);
  if (unfit != DosError::kNone) return {unfit, 0};

  // The child's tail, in a buffer of the longest: the resident part copies
  // that many bytes.
  char tail[kLongestChildTail];
  const std::string built = ChildTail(argument_text);
  std::copy(built.begin(), built.end(), tail);

  // Our own default file control blocks, which DOS filled from our command
  // line, at 5Ch and 6Ch of the PSP (function 62h).
  Registers in;
  in.ax = 0x6200;
  const std::uint16_t psp = Int21(in).bx;
  ExecParameterBlock block{};
  block.environment = 0;
  block.tail_offset = Offset(tail);
  block.tail_segment = dos::ProgramSegment();
  block.fcb1_offset = 0x5C;
  block.fcb1_segment = psp;
  block.fcb2_offset = 0x6C;
  block.fcb2_segment = psp;

  CloseAppendFiles();
  // The child inherits the vectors in force at 4B00h: the caller's.
  BeforeChild(program_name);
  const std::uint32_t started = StartChild(name, tail, &block, end_line_start);
  AfterChild();
  ReopenAppendFiles();
  if ((started & 0x10000) != 0) {
    return {static_cast<DosError>(started & 0xFFFF), 0};
  }
  in.ax = 0x4D00;
  return {DosError::kNone, ChildExitCode(Int21(in).ax)};
}

}  // namespace tavrel
