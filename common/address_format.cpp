/*
 * Copies an address text in one pass, filling in the locale number by hand and stopping when the
 * buffer is full.
 */
#include "common/address_format.h"

#include <cstdio>

void FormatAddress(const char* pattern, DWORD lcid, char* out, int size) {
  int length = 0;
  bool placed = false;
  for (const char* p = pattern; *p && length < size - 1;) {
    if (p[0] == '%' && p[1] == '%') {
      out[length++] = '%';
      p += 2;
      continue;
    }
    // Only the first placeholder is replaced; later ones are copied as text. With lcid 1033,
    // "?l=%ld" becomes "?l=1033".
    if (!placed && p[0] == '%') {
      const char* q = p + 1;
      if (*q == 'l') ++q;
      if (*q == 'd' || *q == 'u') {
        char number[16];
        std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(lcid));
        for (const char* n = number; *n && length < size - 1; ++n) out[length++] = *n;
        placed = true;
        p = q + 1;
        continue;
      }
    }
    out[length++] = *p++;
  }
  out[length] = 0;
}
