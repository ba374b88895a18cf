// The services object's own operations: start-up, the connection test, the
// firmware check and update, the device clock, and the small path and
// system queries.
#include "utility/services/mfp_services.h"

#include "utility/services/registry_store.h"

namespace utility {

namespace {

constexpr BYTE kSetClock = 'P';
constexpr DWORD kClockPacketSize = 15;

}  // namespace

DWORD MFPServices::SetDeviceClock(const DEVICEDATETIME* when) {
  DEVICEDATETIME now;
  if (!when) {
    CSettingsKey fax;
    bool sync = false;
    if (!fax.Open("Fax") || !fax.GetBool("SyncTime", sync) || !sync) return 0;
    SYSTEMTIME local;
    GetLocalTime(&local);
    now.Day = static_cast<BYTE>(local.wDay);
    now.Month = static_cast<BYTE>(local.wMonth);
    now.Year = local.wYear;
    now.Hour = static_cast<BYTE>(local.wHour);
    now.Minute = static_cast<BYTE>(local.wMinute);
    now.Second = static_cast<BYTE>(local.wSecond);
    when = &now;
  }
  WORD year = when->Year % 100;
  BYTE packet[kClockPacketSize] = {0, 0, 0, 0, 0, 0, 0, kSetClock, when->Day, when->Month,
                                   static_cast<BYTE>(year >> 8), static_cast<BYTE>(year),
                                   when->Hour, when->Minute, when->Second};
  BYTE reply[kStatusReplySize];
  return SendPacket(kCommandWrite, packet, sizeof packet, reply, sizeof reply);
}

std::string MFPServices::GetSettingsKeyName() { return CSettingsKey::GetKeyPath(); }

}  // namespace utility
