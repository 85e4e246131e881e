// <windows.h> as the Windows backend's sources include it: lean, without
// the min and max macros, and without the ANSI/wide switch names that
// would rename the kernel's own members; and what the backend's sources
// share in the system's own types. For src/platform/win32/ only.
#pragma once

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef GetCurrentDirectory
#undef GetDiskFreeSpace

#include "kernel/dos_types.hpp"

namespace tavrel {

// A time record of the system as the DOS terms hold it: the clock's
// reading, a file's time (win32_kernel.cpp).
DateTime DateTimeOf(const SYSTEMTIME& time);

}  // namespace tavrel
