// What the recording back end of the tests logs: every call with the context
// it was made on and the device the context was bound to at that moment.
#pragma once

#include <windows.h>

struct RecordedCall {
  char name[24];
  void* context;
  void* hdev;
  HANDLE printer;
  const void* devmode;
};

struct RecordedCalls {
  LONG count;
  RecordedCall calls[256];
};

typedef RecordedCalls*(__cdecl* RecordedCallsFunction)();
