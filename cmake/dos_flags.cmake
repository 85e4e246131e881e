# The DOS program's code model, in one list for the two builds that compile
# for it: the DOS toolchain (cmake/dos-i386.cmake) and, on the hosts, the
# objects that show the code above the kernel needs no floating-point
# routine (cmake/dos_model.cmake). 16-bit real mode on a 386, freestanding,
# no exceptions, no coprocessor.
#
# -fno-pie: Debian's g++ makes position-independent code by default.
# -mregparm=3: arguments in registers, smaller calls; the assembly entry
# points say regparm(0) where they take arguments on the stack.
# -mincoming-stack-boundary=3: without it every function that keeps a 64-bit
# value on the stack realigns the stack to 8 bytes in its prologue (some
# 500 bytes in all); an 8-byte value at a 4-byte boundary costs the 386
# nothing, as nothing here needs an alignment (no SSE).
# -fno-inline-functions-called-once: with link-time optimisation nearly
# every function is called once, and inlining them all into their callers
# (main above all) made the program some 770 bytes larger.
set(TAVREL_DOS_CXX_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pie -msoft-float
  -mregparm=3 -mpreferred-stack-boundary=2 -mincoming-stack-boundary=3
  -fno-stack-protector
  -fno-threadsafe-statics -ffunction-sections -fdata-sections
  -fno-inline-functions-called-once)
