// The C functions that g++ and the library headers call. Built with
// -fno-builtin and without loop-to-call rewriting, so that none of them
// turns into a call of itself.
#include <cstddef>
#include <cstdint>

extern "C" {

// The copies, the fill and the searches are the processor's string
// instructions: one instruction a byte instead of a loop of several. The
// program's segment registers are all the same (DS = ES), and the
// direction flag is clear between calls.
void* memcpy(void* destination, const void* source, std::size_t size) {
  void* to = destination;
  asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(size) : : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to <= from || to >= from + size) return memcpy(destination, source, size);
  // Overlapping with the target above: copied from the end down.
  to += size - 1;
  from += size - 1;
  asm volatile("std\n\trep movsb\n\tcld"
               : "+D"(to), "+S"(from), "+c"(size)
               :
               : "memory");
  return destination;
}

void* memset(void* destination, int value, std::size_t size) {
  void* to = destination;
  asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(value) : "memory");
  return destination;
}

int memcmp(const void* left, const void* right, std::size_t size) {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  for (; size != 0; --size, ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* source, int value, std::size_t size) {
  if (size == 0) return nullptr;
  const auto* at = static_cast<const unsigned char*>(source);
  bool found;
  asm("repne scasb"
      : "+D"(at), "+c"(size), "=@ccz"(found)
      : "a"(value), "m"(*static_cast<const unsigned char(*)[]>(source)));
  // The scan stops one byte past the match.
  return found ? const_cast<unsigned char*>(at - 1) : nullptr;
}

std::size_t strlen(const char* text) {
  const char* at = text;
  std::size_t count = ~std::size_t{0};
  asm("repne scasb"
      : "+D"(at), "+c"(count)
      : "a"(0), "m"(*reinterpret_cast<const char(*)[]>(text)));
  // The scan stops one byte past the terminating zero.
  return static_cast<std::size_t>(at - text) - 1;
}

}  // extern "C"
