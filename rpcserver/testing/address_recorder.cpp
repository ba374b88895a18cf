// Stands in for the web browser in the RPC server's tests: registered as
// the "http" scheme's command with a log file as its first argument, it
// writes the rest of its command line (the address) to that file.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* file = std::fopen(argv[1], "ab");
  if (!file) return 3;
  for (int i = 2; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
  std::fclose(file);
  return 0;
}
