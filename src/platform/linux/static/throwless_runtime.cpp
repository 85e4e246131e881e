// The C++ runtime's exception entry points for the static Linux program,
// which throws nothing: a refused operator new ends the run through its
// new handler before any bad_alloc is made, and nothing else is meant to
// throw. A throw that comes all the same (from inside the library) is a
// fault and ends the process as an uncaught exception does, with abort(),
// but without the runtime's message.
//
// Linked into the program itself (never into a library the tests use), so
// that the library's own versions are not: theirs reserve a 71 KiB
// emergency pool at every start, and the default terminate handler brings
// the name demangler and its pointer tables, which the program would
// relocate at every start. Together about a hundredth of a plain run.
#include <cstddef>
#include <cstdlib>
#include <exception>

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept { std::abort(); }
void __cxa_free_exception(void*) noexcept { std::abort(); }
void* __cxa_allocate_dependent_exception() noexcept { std::abort(); }
void __cxa_free_dependent_exception(void*) noexcept { std::abort(); }

}  // extern "C"

namespace __cxxabiv1 {

// std::terminate's handler until a program sets its own.
std::terminate_handler __terminate_handler = std::abort;

}  // namespace __cxxabiv1
