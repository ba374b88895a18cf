// Restarts itself as Windows 98; exit code 0 when the restarted program
// sees Windows 98, 1 when not.
#include "common/testing/run_as_version.h"

int main() {
  if (!RunAsWindowsVersion("win98")) return 1;
  return RunningAsWindowsVersion("win98") ? 0 : 1;
}
