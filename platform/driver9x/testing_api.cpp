// The test controls of the printer driver stand-in.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/driver9x/banding_dc.h"
#include "platform/driver9x/driver_state.h"

using namespace driver9x;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

DWORD CopyOut(const std::vector<BYTE>& log, BYTE* buffer, DWORD size) {
  if (buffer && size) memcpy(buffer, log.data(), std::min<size_t>(size, log.size()));
  return static_cast<DWORD>(log.size());
}

}  // namespace

DRIVER9X_API void WINAPI Driver9xSetBandSize(UINT units) {
  Lock lock(State().lock);
  // Zero brings back the default of a fresh Settings.
  State().settings.bandUnits = units ? units : Settings().bandUnits;
}

DRIVER9X_API void WINAPI Driver9xSetOverlap(BOOL overlap) {
  Lock lock(State().lock);
  State().settings.overlap = overlap != FALSE;
}

DRIVER9X_API void WINAPI Driver9xSetMargins(UINT horizontal, UINT vertical) {
  Lock lock(State().lock);
  State().settings.marginX = horizontal;
  State().settings.marginY = vertical;
}

DRIVER9X_API void WINAPI Driver9xSetFault(DWORD fault) {
  Lock lock(State().lock);
  State().settings.fault = fault;
}

DRIVER9X_API DWORD WINAPI Driver9xOutputLog(HDC dc, BYTE* buffer, DWORD size) {
  DriverState& s = State();
  Lock lock(s.lock);
  // A DC that FindDc still knows holds its own log; the map by handle is asked only when it finds
  // none.
  if (BandingDc* band = FindDc(dc)) return CopyOut(band->output(), buffer, size);
  auto it = s.outputLogs.find(dc);
  return it == s.outputLogs.end() ? 0 : CopyOut(it->second, buffer, size);
}

DRIVER9X_API DWORD WINAPI Driver9xSpoolStreamLog(DWORD jobId, BYTE* buffer, DWORD size) {
  DriverState& s = State();
  Lock lock(s.lock);
  auto it = s.spoolStreamLogs.find(jobId);
  return it == s.spoolStreamLogs.end() ? 0 : CopyOut(it->second, buffer, size);
}

DRIVER9X_API void WINAPI Driver9xGetCounters(Driver9xCounters* counters) {
  Lock lock(State().lock);
  if (counters) *counters = State().counters;
}

DRIVER9X_API void WINAPI Driver9xReset() {
  DriverState& s = State();
  Lock lock(s.lock);
  s.settings = Settings();
  // This count is carried across the reset while the other counters return to zero.
  const DWORD liveFixed = s.counters.fixedBuffers;
  s.counters = Driver9xCounters{};
  s.counters.fixedBuffers = liveFixed;
  s.outputLogs.clear();
  s.spoolStreamLogs.clear();
}
