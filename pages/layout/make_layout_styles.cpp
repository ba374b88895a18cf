// Writes the installed style file: make_layout_styles <path of CVLayout.dat>.
#include <cstdio>

#include "pages/layout/predefined_styles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_layout_styles <CVLayout.dat>\n");
    return 2;
  }
  LayoutStyleList list;
  for (const LayoutStyle& style : PredefinedLayoutStyles()) list.m_styles.push_back(style);
  list.m_nPredefined = static_cast<int>(list.m_styles.size()) - 1;
  if (!list.Save(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
