// Test child: ends with the exit code given as its first argument (0 when
// there is none).
#include <stdlib.h>

int main(int argc, char** argv) { return argc > 1 ? atoi(argv[1]) : 0; }
