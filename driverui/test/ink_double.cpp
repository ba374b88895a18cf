// The ink library's recording stand-in (see ink_double.h).
#include "driverui/test/ink_double.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Initialised in DllMain, so it is ready before an entry can be called.
CRITICAL_SECTION g_lock;
// Until a test sets a script, the cached, live and alignment reads fail and only the cartridge
// configuration counts as valid.
InkDoubleScript g_script = {-1, {}, FALSE, {}, TRUE, FALSE, {}};
std::string g_calls;

void Record(const std::string& line) {
  EnterCriticalSection(&g_lock);
  g_calls += line + "\n";
  LeaveCriticalSection(&g_lock);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_lock);
  return TRUE;
}

void WINAPI InkDoubleSetScript(const InkDoubleScript* script) {
  EnterCriticalSection(&g_lock);
  // Script and log change under one lock, so the calls read back later belong to this script
  // alone.
  g_script = *script;
  g_calls.clear();
  LeaveCriticalSection(&g_lock);
}

int WINAPI InkDoubleCalls(char* buffer, int size) {
  EnterCriticalSection(&g_lock);
  // The full length without the terminator is returned even when the buffer is smaller; the copy
  // is then cut to size - 1 characters.
  int length = static_cast<int>(g_calls.size());
  if (buffer && size > 0) lstrcpynA(buffer, g_calls.c_str(), size);
  LeaveCriticalSection(&g_lock);
  return length;
}

int DoubleSetDefaultDevice(const char* printer) {
  Record(std::string("SetDefaultDevice ") + (printer ? printer : "(null)"));
  return 1;
}

int DoubleGetInkInfo(_INKINFO* info) {
  Record("GetInkInfo");
  if (!g_script.liveOk) return 0;
  *info = g_script.live;
  return 1;
}

int DoubleGetCachedInkInfo(_INKINFO* info) {
  Record("GetCachedInkInfo");
  EnterCriticalSection(&g_lock);
  bool fails = g_script.cachedFailures < 0 || g_script.cachedFailures-- > 0;
  LeaveCriticalSection(&g_lock);
  if (fails) return 0;
  *info = g_script.cached;
  return 1;
}

int DoubleIsCartConfigValidForPrinting(_INKINFO&) {
  Record("IsCartConfigValidForPrinting");
  return g_script.configValid;
}

int DoubleGetAlignmentInfo(_ALIGNINFO* info) {
  Record("GetAlignmentInfo");
  if (!g_script.alignmentOk) return 0;
  *info = g_script.alignment;
  return 1;
}

int DoubleUpdateInkUsage(_INKDOTUSAGE* usage) {
  std::string line = "UpdateInkUsage ";
  const auto* bytes = reinterpret_cast<const BYTE*>(usage);
  for (size_t i = 0; i < sizeof *usage; ++i) {
    // Two digits and the terminator.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    line += hex;
  }
  // The record is logged as raw bytes in memory order, so a usage record starting 01 02 reads
  // "0102" whatever its fields are.
  Record(line);
  return 1;
}

}  // extern "C"
