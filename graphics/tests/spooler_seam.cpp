// Test builds only: lets a test program put its own spooler functions in
// place of the spooler's.
#include "graphics/spooler_calls.h"

extern "C" __declspec(dllexport) void GrxSetSpoolerCalls(const GrxSpoolerCalls* calls) {
  g_GrxSpoolerCalls = calls ? *calls : GrxSpoolerCalls{};
}
