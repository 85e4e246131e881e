// A child program that ends with the exit code given as its first argument,
// any 32-bit value (decimal, or hexadecimal after "0x"); 0 without one.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const unsigned long code = argc > 1 ? std::strtoul(argv[1], nullptr, 0) : 0;
  ExitProcess(static_cast<UINT>(code));
}
