// The INT 21h call of the DOS program, and the few other ways it reaches
// the machine: far memory reads and writes, and the end of the process.
//
// The program runs in one segment: CS, DS, ES and SS all hold the segment
// of its program segment prefix, and a near pointer is an offset in it.
// These calls keep DS and ES as they were.
#pragma once

#include <cstdint>

namespace tavrel::dos {

// The registers of one call; `carry` is the carry flag DOS gave back.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  bool carry = false;
};

// One INT 21h call with DS and ES at the program's segment.
inline Registers Int21(Registers in) {
  bool carry;
  asm volatile("int $0x21"
               : "+a"(in.ax), "+b"(in.bx), "+c"(in.cx), "+d"(in.dx),
                 "+S"(in.si), "+D"(in.di), "=@ccc"(carry)
               :
               : "memory");
  in.carry = carry;
  return in;
}

// The program's own segment (its PSP's).
inline std::uint16_t ProgramSegment() {
  std::uint16_t segment;
  asm("mov %%ds, %0" : "=r"(segment));
  return segment;
}

// A near pointer as the offset DOS takes in DX, SI and the like.
inline std::uint16_t Offset(const void* pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

inline std::uint8_t FarReadByte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t value;
  asm volatile("mov %1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

inline std::uint32_t FarReadLong(std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t value;
  asm volatile("mov %1, %%fs\n\tmovl %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

// Ends the process with the exit code (function 4Ch). DOS closes the files
// and frees the memory the program holds and puts the interrupt 22h to 24h
// vectors back from the PSP.
[[noreturn]] inline void Terminate(std::uint8_t code) {
  asm volatile("int $0x21" : : "a"(std::uint16_t{0x4C00} | code));
  __builtin_unreachable();
}

}  // namespace tavrel::dos
