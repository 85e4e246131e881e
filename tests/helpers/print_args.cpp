// Test child: writes each of its arguments (argv[1] on) as a line "[arg]"
// ended by CR LF, byte for byte, on standard output.
#include <string.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    out += '[';
    out.append(argv[i], strlen(argv[i]));
    out += "]\r\n";
  }
  return write(1, out.data(), out.size()) == static_cast<ssize_t>(out.size())
             ? 0
             : 1;
}
