// Writes the installed style file: make_layout_styles <path of CVLayout.dat>.
// Its output is kept as pages/layout/data/CVLayout.dat.
#include <cstdio>

#include "pages/layout/predefined_styles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_layout_styles <CVLayout.dat>\n");
    return 2;
  }
  if (!WriteInstalledStyleFile(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
