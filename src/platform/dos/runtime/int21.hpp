// The INT 21h call of the DOS program, and the few other ways it reaches
// the machine: far memory reads and copies, and the end of the process.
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

// The 32-bit value at a far address.
inline std::uint32_t FarReadLong(std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t value;
  asm volatile("mov %1, %%fs\n\tmovl %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

// The byte at a far address.
inline std::uint8_t FarReadByte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t value;
  asm volatile("mov %1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

// Copies `count` bytes (less than 64 KiB) from one far address to another.
inline void FarCopy(std::uint16_t to_segment, std::uint16_t to_offset,
                    std::uint16_t from_segment, std::uint16_t from_offset,
                    std::uint16_t count) {
  asm volatile(
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "mov %3, %%ds\n\t"
      "mov %4, %%es\n\t"
      "cld\n\t"
      "rep movsb\n\t"
      "popw %%es\n\t"
      "popw %%ds"
      : "+S"(from_offset), "+D"(to_offset), "+c"(count)
      : "r"(from_segment), "r"(to_segment)
      : "memory");
}

// Writes `count` bytes from a far address to a handle (function 40h).
inline Registers FarWrite(std::uint16_t handle, std::uint16_t segment,
                          std::uint16_t offset, std::uint16_t count) {
  Registers out;
  bool carry;
  out.ax = 0x4000;
  asm volatile(
      "pushw %%ds\n\t"
      "mov %%si, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "+a"(out.ax), "=@ccc"(carry)
      : "b"(handle), "c"(count), "d"(offset), "S"(segment)
      : "memory");
  out.carry = carry;
  return out;
}

// INT 21h with ES at `segment` and AX, BX as given (free and resize
// memory: 49h, 4Ah).
inline Registers Int21WithExtraSegment(std::uint16_t ax, std::uint16_t bx,
                                       std::uint16_t segment) {
  Registers out;
  bool carry;
  out.ax = ax;
  out.bx = bx;
  asm volatile(
      "pushw %%es\n\t"
      "mov %%di, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(out.ax), "+b"(out.bx), "=@ccc"(carry)
      : "D"(segment)
      : "memory");
  out.carry = carry;
  return out;
}

// An interrupt vector: where its handler lies.
struct FarPointer {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
};

// Makes `vector` the handler of interrupt `number` by one 32-bit store into
// the vector table, which no interrupt sees half done: no DOS call.
inline void SetVectorDirectly(std::uint8_t number, FarPointer vector) {
  const std::uint32_t value =
      std::uint32_t{vector.segment} << 16 | vector.offset;
  asm volatile("mov %1, %%fs\n\tmovl %0, %%fs:(%2)"
               :
               : "r"(value), "r"(std::uint16_t{0}),
                 "b"(static_cast<std::uint16_t>(number * 4u))
               : "memory");
}

// Ends the process with the exit code (function 4Ch). DOS closes the files
// and frees the memory the program holds and puts the interrupt 22h to 24h
// vectors back from the PSP.
[[noreturn]] inline void Terminate(std::uint8_t code) {
  asm volatile("int $0x21" : : "a"(std::uint16_t{0x4C00} | code));
  __builtin_unreachable();
}

}  // namespace tavrel::dos
