// The scanner library stand-in: every entry goes to the simulated scanner of
// the folder that K940_DEVICE_DIR names. Nothing thrown leaves the library.
#include "common/scanlib/dll32_api.h"
#include "device/scanner/scanner.h"
#include "outside/scanlib/net_exchange.h"

using simdevice::ScannerFromEnvironment;

namespace {

constexpr DWORD kFailed = 1;

template <class F>
DWORD Guarded(DWORD failure, F&& f) {
  try {
    return f();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

DWORD DLL32_CALL ND_Open(DWORD* handle, DWORD port, ScannerStatus* status) {
  return Guarded(kFailed, [&] { return ScannerFromEnvironment().Open(handle, port, status); });
}

DWORD DLL32_CALL ND_Close(DWORD handle, ScannerStatus* status) {
  return Guarded(kFailed, [&] { return ScannerFromEnvironment().Close(handle, status); });
}

DWORD DLL32_CALL ND_Read(DWORD handle, void* buffer, DWORD wanted, DWORD* got, ScannerStatus* status) {
  return Guarded(kFailed, [&] { return ScannerFromEnvironment().Read(handle, buffer, wanted, got, status); });
}

DWORD DLL32_CALL ND_Command(DWORD handle, DWORD code, void* input, void* output, ScannerStatus* status) {
  return Guarded(kFailed, [&] { return ScannerFromEnvironment().Command(handle, code, input, output, status); });
}

// Nonzero for success.
DWORD DLL32_CALL NaloNetCommand(DWORD action, void* text) {
  return Guarded(0, [&] { return NetworkCommand(ScannerFromEnvironment(), action, text); });
}

}  // extern "C"
