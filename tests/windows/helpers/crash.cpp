// A child program that dies of an access violation, so that the system ends
// it with the exception code C0000005h as its exit code. No debugger or
// error box is offered.
#include <windows.h>

namespace {

LONG WINAPI EndProcess(EXCEPTION_POINTERS*) {
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main() {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(&EndProcess);
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
