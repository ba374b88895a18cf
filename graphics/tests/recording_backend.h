// What the recording back end of the tests logs: every call with the context
// it was made on and the device the context was bound to at that moment, and
// the bytes of every band; and how a test makes it misbehave.
#pragma once

#include <windows.h>

struct RecordedCall {
  char name[24];
  void* context;
  void* hdev;
  HANDLE printer;
  const void* devmode;
  DWORD size;  // bytes of a band
};

struct RecordedCalls {
  LONG count;
  RecordedCall calls[256];
};

// Misbehaviour, counted in _ProcessBand@16 calls since the last reset.
struct RecordingControl {
  LONG failBand;          // this call answers FALSE (-1: none)
  LONG cancelBand;        // this call sets *cancelFlag to 1 (-1: none)
  BYTE* cancelFlag;
  LONG slowBand;          // this call takes slowMs before it answers (-1: none)
  DWORD slowMs;
  BOOL keepBytes;         // keep a copy of every band's bytes
};

typedef RecordedCalls*(__cdecl* RecordedCallsFunction)();
// Clears the log, the kept bytes and the call count; sets the misbehaviour.
typedef void(__cdecl* RecordingResetFunction)(const RecordingControl* control);
// The bytes of the bands since the reset, in order.
typedef const BYTE*(__cdecl* RecordedBytesFunction)(DWORD* size);
