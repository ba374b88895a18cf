// A recording stand-in of the ink library for TsyUiNT's event tests
// (bin/uitest/CVInkUtl.dll, never shipped). The test loads it itself (so its
// state outlives TsyUiNT's load and release of it for each operation), sets
// what its six entries answer and reads back the calls, one line each:
// "SetDefaultDevice <printer>", "GetInkInfo", "GetCachedInkInfo",
// "IsCartConfigValidForPrinting", "GetAlignmentInfo", "UpdateInkUsage <hex>".
#pragma once

#include <windows.h>

#include "common/ink/ink_records.h"

struct InkDoubleScript {
  int cachedFailures;  // GetCachedInkInfo fails this many times, then succeeds (-1: always fails)
  _INKINFO cached;
  BOOL liveOk;
  _INKINFO live;
  BOOL configValid;
  BOOL alignmentOk;
  _ALIGNINFO alignment;
};

using InkDoubleSetScriptFn = void(WINAPI*)(const InkDoubleScript* script);
// The calls since the last script, lines separated by '\n'; the length.
using InkDoubleCallsFn = int(WINAPI*)(char* buffer, int size);
