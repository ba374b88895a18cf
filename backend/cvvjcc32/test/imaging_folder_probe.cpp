// Exits with 0 when the imaging library's folder, as this program sees it
// under the Windows version Wine reports to it, equals the first argument.
#include <cstring>

#include "backend/imaging/ipc_interface.h"

int main(int argc, char** argv) {
  char folder[MAX_PATH];
  if (argc != 2 || !ImagingFolder(folder, sizeof folder)) return 2;
  return lstrcmpiA(folder, argv[1]) == 0 ? 0 : 1;
}
