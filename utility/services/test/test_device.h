// What the device services' tests share: a simulated device in a folder of
// the test program's own, and the channel library's time sped up so its
// 10-second read time-out lasts 100 ms.
#pragma once

#include <windows.h>

#include <string>

#include "device/core/sim_device.h"
#include "device/testing/device_folder.h"

namespace utility::test_support {

inline const bool kChannelClockScaled = SetEnvironmentVariableA("K940_CLOCK_SCALE", "100") != FALSE;

// "<temp>\<name>-<process id>", named in the environment for the channel
// library stand-in.
using simdevice::UseDeviceFolder;

}  // namespace utility::test_support
