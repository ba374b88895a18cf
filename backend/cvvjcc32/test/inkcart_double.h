// Control of the test double of the ink library (CVInkUtl.dll in the tests'
// folder). It answers the five ink functions the imaging interface calls and
// keeps a log of the calls.
#pragma once

#include <windows.h>

#include "common/ink/ink_records.h"

enum InkDoubleFailure : int {
  kFailSelect = 1,
  kFailCachedInfo = 2,
  kFailInkInfo = 4,
  kFailAlignment = 8,
};

extern "C" {
__declspec(dllimport) void InkDoubleReset();
__declspec(dllimport) void InkDoubleSetCartridges(int left, int right);
__declspec(dllimport) void InkDoubleSetAlignment(const BYTE values[10]);
__declspec(dllimport) void InkDoubleSetFailures(int failures);
// The calls so far, one a line: "select <name>", "select (null)", "cached",
// "info", "alignment", "usage c m y k pc pm pk".
__declspec(dllimport) const char* InkDoubleLog();
__declspec(dllimport) void InkDoubleLastUsage(_INKDOTUSAGE* usage);
}
