// A child program that writes its own command line, exactly as the system
// gave it, and CR LF to standard output.
#include <windows.h>

#include <cstring>

int main() {
  const char* line = GetCommandLineA();
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  WriteFile(out, line, static_cast<DWORD>(std::strlen(line)), &written,
            nullptr);
  WriteFile(out, "\r\n", 2, &written, nullptr);
  return 0;
}
