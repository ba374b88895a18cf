// A simulated device of the test program's own: a folder under %TEMP% named
// after the program's process, named in the environment, where the device
// stand-ins (channel and scanner libraries) look for it.
#pragma once

#include <windows.h>

#include <string>

#include "device/core/sim_device.h"

namespace simdevice {

// "<temp>\<name>-<process id>"; nothing is set or created.
inline std::string DeviceFolderPath(const char* name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
}

// The same folder, named in kDeviceDirVariable for this process and the
// programs it starts afterwards.
inline std::string UseDeviceFolder(const char* name) {
  std::string folder = DeviceFolderPath(name);
  SetEnvironmentVariableA(kDeviceDirVariable, folder.c_str());
  return folder;
}

}  // namespace simdevice
