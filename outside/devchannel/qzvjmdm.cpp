// The channel library stand-in: every entry goes to the simulated device of
// the folder that K940_DEVICE_DIR names.
#include "common/devchannel/qzvjmdm_api.h"
#include "device/core/sim_device.h"

using simdevice::DeviceFromEnvironment;

// The device's print-stream decoder, when it is built, counts the dots of
// every job the device receives: it provides InstallPrintStreamHook, which
// hands Device::SetJobFinishedHook its function.
#if __has_include("device/printstream/device_hook.h")
#include "device/printstream/device_hook.h"
namespace {
const bool g_printStreamHook = (InstallPrintStreamHook(), true);
}
#endif

extern "C" {

DWORD QZVJMDM_CALL OpenChannel(const char* bus, const char* channel, const char* model, ChannelHandle* handle) {
  return DeviceFromEnvironment().OpenChannel(bus, channel, model, handle);
}

DWORD QZVJMDM_CALL CloseChannel(ChannelHandle handle) { return DeviceFromEnvironment().CloseChannel(handle); }

DWORD QZVJMDM_CALL ReadChannel(ChannelHandle handle, DWORD count, void* buffer) {
  return DeviceFromEnvironment().ReadChannel(handle, count, buffer);
}

DWORD QZVJMDM_CALL WriteChannel(ChannelHandle handle, DWORD count, const void* data) {
  return DeviceFromEnvironment().WriteChannel(handle, count, data);
}

DWORD QZVJMDM_CALL SetTimeouts(ChannelHandle handle, DWORD readMs, DWORD writeMs) {
  return DeviceFromEnvironment().SetTimeouts(handle, readMs, writeMs);
}

DWORD QZVJMDM_CALL FlushChannel(ChannelHandle handle) { return DeviceFromEnvironment().FlushChannel(handle); }

DWORD QZVJMDM_CALL Shutdown(void) { return DeviceFromEnvironment().Shutdown(); }

}  // extern "C"
