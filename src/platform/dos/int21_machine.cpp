// What a run changes in the machine, and gives back on every way it ends:
// the owners of drive letters that share a physical drive (B: on a machine
// with one floppy drive), and the Ctrl-C and critical-error vectors. Around
// a child program the caller's vectors and owners are in place, so the
// child finds the machine as TAVREL's caller left it.
#include "kernel/dos_path.hpp"
#include "platform/dos/int21_kernel.hpp"
#include "platform/dos/runtime/int21.hpp"

extern "C" {
void TavrelInt23Entry();
void TavrelInt24Entry();
// Set by the Ctrl-C entry (start.S); never cleared: the run ends on it.
extern volatile std::uint8_t tavrel_break_requested;
}

namespace tavrel {
namespace {

using dos::Int21;
using dos::Registers;

constexpr std::uint8_t kBreakVector = 0x23;

void SetOwner(std::uint8_t drive) {
  Registers in;
  in.ax = 0x440F;
  in.bx = drive;
  Int21(in);
}

}  // namespace

dos::FarPointer Int21Kernel::OwnEntry(void (*entry)()) {
  return {dos::Offset(reinterpret_cast<const void*>(entry)),
          dos::ProgramSegment()};
}

void Int21Kernel::InstallBreakHandler() {
  caller_break_vector_ = dos::GetInterruptVector(kBreakVector);
  dos::SetInterruptVector(kBreakVector, OwnEntry(&TavrelInt23Entry));
}

bool Int21Kernel::BreakRequested() { return tavrel_break_requested != 0; }

void Int21Kernel::ClaimDrive(std::uint8_t drive) {
  Registers in;
  in.ax = 0x440E;
  in.bx = drive;
  const Registers map = Int21(in);
  // AL 0: no other letter shares the drive; else the letter that owns it.
  const std::uint8_t owner = static_cast<std::uint8_t>(map.ax);
  if (map.carry || owner == 0) return;
  const std::uint8_t wanted =
      drive != 0 ? drive : static_cast<std::uint8_t>(CurrentDriveIndex() + 1);
  if (owner == wanted) return;
  // The owner before the run's first claim on this physical drive is the
  // one given back: a claim that takes over from an earlier one of ours
  // keeps its owner.
  DriveClaim* free = nullptr;
  DriveClaim* earlier = nullptr;
  for (DriveClaim& claim : drive_claims_) {
    if (claim.letter == owner) earlier = &claim;
    if (claim.letter == 0 && free == nullptr) free = &claim;
  }
  if (earlier != nullptr) {
    earlier->letter = wanted;
  } else if (free != nullptr) {
    *free = {wanted, owner};
  }
  SetOwner(wanted);
}

void Int21Kernel::ClaimDriveOf(std::string_view path) {
  ClaimDrive(DriveOf(path));
}

std::uint8_t Int21Kernel::DriveOf(std::string_view path) {
  // The letter as DOS reads it: lower case folded, anything else left to
  // DOS to refuse.
  return StartsWithDrive(path) ? DriveNumberOfLetter(path[0]) : 0;
}

void Int21Kernel::GiveDrivesBack(std::uint8_t keep) {
  for (DriveClaim& claim : drive_claims_) {
    if (claim.letter == 0 || claim.letter == keep) continue;
    SetOwner(claim.owner);
    claim = {};
  }
}

void Int21Kernel::BeforeChild(std::string_view program_name) {
  // The letter of the program file keeps its claim, or DOS would ask for
  // the diskette when it loads the child.
  std::uint8_t keep = DriveOf(program_name);
  if (keep == 0) keep = static_cast<std::uint8_t>(CurrentDriveIndex() + 1);
  GiveDrivesBack(keep);
  dos::SetInterruptVector(kBreakVector, caller_break_vector_);
  if (handler_installed_) {
    dos::SetInterruptVector(kCriticalErrorVector, caller_critical_vector_);
  }
}

void Int21Kernel::AfterChild() {
  dos::SetInterruptVector(kBreakVector, OwnEntry(&TavrelInt23Entry));
  if (handler_installed_) {
    dos::SetInterruptVector(kCriticalErrorVector, OwnEntry(&TavrelInt24Entry));
  }
}

void Int21Kernel::RestoreMachine() {
  SetCriticalErrorVector({});
  GiveDrivesBack(0);
  dos::SetInterruptVector(kBreakVector, caller_break_vector_);
}

}  // namespace tavrel
