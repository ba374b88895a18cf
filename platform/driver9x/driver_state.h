// Process-wide state of the printer driver stand-in: the test settings,
// counters, the banding DCs by handle and the logs kept for tests.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/driver9x/driver9x_testing.h"

namespace driver9x {

class BandingDc;

struct Settings {
  UINT bandUnits = 128;
  bool overlap = false;
  UINT marginX = 125, marginY = 125;
  DWORD fault = kDriver9xNoFault;
};

struct DriverState {
  std::recursive_mutex lock;
  Settings settings;
  Driver9xCounters counters = {};
  std::map<HDC, std::unique_ptr<BandingDc>> dcs;
  std::map<HDC, std::vector<BYTE>> outputLogs;
  std::map<DWORD, std::vector<BYTE>> spoolStreamLogs;
  DWORD nextDocument = 1;
};

DriverState& State();

// The banding DC of this handle, or null (the caller holds State().lock).
BandingDc* FindDc(HDC dc);

}  // namespace driver9x
