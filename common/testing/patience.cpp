// Reads the test machine's patience factor once.
#include "common/testing/patience.h"

#include <cstdlib>

DWORD TestPatience() {
  static const DWORD factor = [] {
    char text[16] = {};
    DWORD n = GetEnvironmentVariableA("K940_TEST_PATIENCE", text, sizeof text);
    // n is 0 when the variable is unset and the needed size when the text does not fit; both give
    // 1, as does a value outside 1 to 100.
    long value = (n > 0 && n < sizeof text) ? std::strtol(text, nullptr, 10) : 1;
    return static_cast<DWORD>(value >= 1 && value <= 100 ? value : 1);
  }();
  return factor;
}

DWORD Patient(DWORD amount) {
  // Comparing by division avoids the overflow; too large an amount becomes MAXDWORD, which the
  // wait functions take as INFINITE.
  return amount > MAXDWORD / TestPatience() ? MAXDWORD : amount * TestPatience();
}
