// A child program that writes each of its arguments (argv[1] on, as the C
// runtime splits its command line) as a line "[arg]" ended by CR LF, byte
// for byte, on standard output.
#include <windows.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    out += '[';
    out.append(argv[i], std::strlen(argv[i]));
    out += "]\r\n";
  }
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(),
                   static_cast<DWORD>(out.size()), &written, nullptr) &&
                 written == out.size()
             ? 0
             : 1;
}
