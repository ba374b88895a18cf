// Test double of the ink library: answers from what the test set and logs
// every call. Built only for the back end's tests.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ink/ink_records.h"

namespace {
// This state belongs to the library and outlasts a test, so what one test sets stays for the next
// until InkDoubleReset restores colour on the left and black on the right.
int g_left = INKCART_TYPE_COLOR, g_right = INKCART_TYPE_BLACK;
BYTE g_alignment[10] = {};
int g_failures = 0;
std::string g_log;
_INKDOTUSAGE g_usage = {};

void Fill(_INKINFO* info) {
  *info = {};
  info->nCartridges = 2;
  info->aCart[0].eType = INKCART_TYPE(g_left);
  info->aCart[1].eType = INKCART_TYPE(g_right);
}
}  // namespace

extern "C" {

__declspec(dllexport) void InkDoubleReset() {
  g_left = INKCART_TYPE_COLOR;
  g_right = INKCART_TYPE_BLACK;
  for (BYTE& b : g_alignment) b = 0;
  g_failures = 0;
  g_log.clear();
  g_usage = {};
}
__declspec(dllexport) void InkDoubleSetCartridges(int left, int right) {
  g_left = left;
  g_right = right;
}
__declspec(dllexport) void InkDoubleSetAlignment(const BYTE values[10]) {
  for (int i = 0; i < 10; ++i) g_alignment[i] = values[i];
}
__declspec(dllexport) void InkDoubleSetFailures(int failures) { g_failures = failures; }
// The pointer goes into the log itself: a later logged call or a reset can invalidate it, so copy
// the text to keep it.
__declspec(dllexport) const char* InkDoubleLog() { return g_log.c_str(); }
__declspec(dllexport) void InkDoubleLastUsage(_INKDOTUSAGE* usage) { *usage = g_usage; }

int DoubleSetDefaultDevice(const char* name) {
  g_log += std::string("select ") + (name ? name : "(null)") + "\n";
  // The select failure applies only to a real name; a null name is answered with 1 even while the
  // failure is set.
  return name && (g_failures & 1) ? 0 : 1;
}
int DoubleGetCachedInkInfo(_INKINFO* info) {
  g_log += "cached\n";
  // The call is logged before the failure is checked, so refused calls show in the log too, and
  // info stays unwritten.
  if (g_failures & 2) return 0;
  Fill(info);
  return 1;
}
int DoubleGetInkInfo(_INKINFO* info) {
  g_log += "info\n";
  if (g_failures & 4) return 0;
  Fill(info);
  return 1;
}
int DoubleGetAlignmentInfo(_ALIGNINFO* info) {
  g_log += "alignment\n";
  if (g_failures & 8) return 0;
  memcpy(info, g_alignment, sizeof g_alignment);
  return 1;
}
int DoubleUpdateInkUsage(_INKDOTUSAGE* usage) {
  char line[160];
  // Seven 32-bit counts of at most 10 digits make 84 characters with the closing zero, so 160 is
  // enough.
  snprintf(line, sizeof line, "usage %lu %lu %lu %lu %lu %lu %lu\n", usage->dwCyan, usage->dwMagenta,
           usage->dwYellow, usage->dwBlack, usage->dwPhotoCyan, usage->dwPhotoMagenta, usage->dwPhotoBlack);
  g_log += line;
  g_usage = *usage;
  return 1;
}

}  // extern "C"
