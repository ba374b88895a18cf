// What the damaged-input runs of the device services share: a simulated
// device of the program's own whose channel library runs its time 10000
// times faster (a reply cut short times out in a millisecond, not in the
// port's 10 s), the program's own clock left at real time (the poller that
// the firmware check starts and stops never gets to poll), the services
// object with a hold on Refresh, and the rule by which SendPacket judges a
// reply.
#pragma once

#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "common/clock.h"
#include "device/core/sim_device.h"
#include "device/core/utility_side.h"
#include "device/testing/device_folder.h"
#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"

namespace utility::test_support {

inline const bool kChannelClockFast = SetEnvironmentVariableA("K940_CLOCK_SCALE", "10000") != FALSE;
inline SystemClock g_realTime;
inline const bool kProgramClockReal = (SetClock(&g_realTime), true);

// Refresh runs before every read of the settings block; held, the read is
// the only exchange, so a given reply goes to it.
class HeldServices : public MFPServices {
 public:
  void HoldRefresh(bool hold) { refreshing_ = hold ? 1 : 0; }
};

// What SendPacket makes of a reply whose packet starts at `at` when it
// waits for `size` bytes: 1117 without the start byte 0xA5 (nothing came,
// or something else), 1460 when fewer bytes came (the read timed out), else 0.
inline DWORD ExpectedResult(const simdevice::Bytes& reply, size_t size, size_t at = 0) {
  if (reply.size() <= at || reply[at] != 0xA5) return kNotADevicePacket;
  return reply.size() < size ? ERROR_TIMEOUT : 0;
}

class ReplyFixture {
 public:
  explicit ReplyFixture(const char* name) : folder_(simdevice::UseDeviceFolder(name)) {}
  void Reset() {
    device_.Reset();
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
  }

 protected:
  std::string folder_;
  simdevice::Device device_{folder_};
  simdevice::UtilitySide side_{device_};
};

}  // namespace utility::test_support
