// What a run changes in the machine, and gives back on every way it ends:
// the owners of drive letters that share a physical drive (B: on a machine
// with one floppy drive), and the Ctrl-C and critical-error vectors. The
// start-up code puts the run's own vectors in force once (start.S); DOS
// keeps the caller's in the PSP and puts them back from there as the
// process ends. Around a child program the caller's vectors and owners are
// in place, so the child finds the machine as TAVREL's caller left it.
#include "kernel/dos_path.hpp"
#include "platform/dos/int21_kernel.hpp"
#include "platform/dos/runtime/int21.hpp"

extern "C" {
void TavrelInt24Entry();
// Set by the Ctrl-C entry (swap.S, in the resident part, so that a Ctrl-C
// on the way back from a child is noted too); never cleared: the run ends
// on it.
extern volatile std::uint8_t tavrel_break_requested;
// The caller's vectors, which the resident part puts in force just before
// a child is loaded (TavrelGiveVectors).
extern tavrel::dos::FarPointer tavrel_caller_int23;
extern tavrel::dos::FarPointer tavrel_caller_int24;
}

namespace tavrel {
namespace {

using dos::Int21;
using dos::Registers;

// Where the PSP keeps the Ctrl-C and critical-error vectors in force when
// the program was started: the caller's.
constexpr std::uint16_t kCallerBreakVector = 0x0E;
constexpr std::uint16_t kCallerCriticalVector = 0x12;

dos::FarPointer CallerVector(std::uint16_t offset) {
  const std::uint32_t vector = dos::FarReadLong(dos::ProgramSegment(), offset);
  return {static_cast<std::uint16_t>(vector),
          static_cast<std::uint16_t>(vector >> 16)};
}

void SetOwner(std::uint8_t drive) {
  Registers in;
  in.ax = 0x440F;
  in.bx = drive;
  Int21(in);
}

}  // namespace

bool Int21Kernel::BreakRequested() { return tavrel_break_requested != 0; }

void Int21Kernel::ClaimDrive(std::uint8_t drive) {
  // A letter named: the current drive's letter owns its physical drive
  // once DOS has used it (the shell looks for the program there first), so
  // a run that names no other letter asks DOS nothing about owners.
  if (drive == 0) return;
  Registers in;
  in.ax = 0x440E;
  in.bx = drive;
  const Registers map = Int21(in);
  // AL 0: no other letter shares the drive; else the letter that owns it.
  const std::uint8_t owner = static_cast<std::uint8_t>(map.ax);
  if (map.carry || owner == 0 || owner == drive) return;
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
    earlier->letter = drive;
  } else if (free != nullptr) {
    *free = {drive, owner};
  }
  SetOwner(drive);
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
  // The caller's vectors go in force just before the load, so that no
  // Ctrl-C on the way there reaches the caller's handler.
  tavrel_caller_int23 = CallerVector(kCallerBreakVector);
  tavrel_caller_int24 = CallerVector(kCallerCriticalVector);
}

void Int21Kernel::AfterChild() {
  // The resident part put the run's Ctrl-C entry in force again as the
  // child ended, and its own critical-error entry, which stays only for the
  // way back: the run's own comes back now, in the segment the image lies
  // in now.
  dos::SetVectorDirectly(
      kCriticalErrorVector,
      {dos::Offset(reinterpret_cast<const void*>(&TavrelInt24Entry)),
       dos::ProgramSegment()});
}

void Int21Kernel::RestoreMachine() { GiveDrivesBack(0); }

}  // namespace tavrel
