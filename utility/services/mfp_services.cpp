// The services object's own operations: start-up, the connection test, the
// firmware check and update, the device clock, and the small path and
// system queries.
#include "utility/services/mfp_services.h"

#include <cctype>

#include "utility/services/registry_store.h"

namespace utility {

namespace {

// Sets up the services, tests the device connection, compares and updates firmware, and sets the
// device clock. Initialize comes first: it stores defaults when none are marked as stored,
// refreshes, then starts the event poller. The connection test and the firmware methods share the
// poller's state, suspending events around device work and resuming them once the device can be
// reached. The device calls go through a port that holds one channel at a time.
constexpr BYTE kSetClock = 'P';
constexpr DWORD kClockPacketSize = 15;

}  // namespace

MFPServices::~MFPServices() {
  // Events are suspended before the handle is closed, because the poller depends on this stop
  // event.
  SuspendEvents(true);
  if (stopEvent_) CloseHandle(stopEvent_);
}

void MFPServices::Initialize() {
  busy_ = refreshing_ = propertiesShown_ = 0;
  CSettingsKey key;
  bool initialized = false;
  // If the key cannot be opened, `initialized` stays false and the defaults are built and saved
  // again.
  if (key.Open()) key.GetBool(kServicesInitialized, initialized);
  if (!initialized) {
    FAXSETTINGS fax;
    COPYSETTINGS copy;
    SCANSETTINGS scan;
    FAXFORWARD forward;
    GetDefaultFaxSettings(fax);
    GetDefaultCopySettings(copy);
    GetDefaultScanSettings(scan);
    GetDefaultFaxForward(forward);
    SaveFaxSettings(fax);
    SaveCopySettings(copy);
    SaveScanSettings(scan);
    SaveFaxForward(forward);
    CreateDefaultScanTo();
    SetRefreshPending(true);
    // Set last, so a first run that breaks off earlier is repeated at the next start.
    key.SetBool(kServicesInitialized, true);
  }
  Refresh(true);
  // The event must exist before the thread that watches it. Both checks let Initialize run again
  // without a second event or poller.
  if (!stopEvent_) stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, kStopEventName);
  if (!poller_) poller_ = StartEventThread();
}

bool MFPServices::TestConnection() {
  // Opening the channel is the whole test; no packet is sent. The channel stays open afterwards.
  if (port_.Open(kStatusChannel) == 0) {
    SuspendEvents(false);
    return true;
  }
  SuspendEvents(true);
  return false;
}

bool MFPServices::CheckFirmware(bool& communicationFailed, double* deviceVersion, double* newestVersion) {
  if (!TestConnection()) return false;
  // The successful test has just resumed events, so they are suspended again for the query. When
  // the test fails, `communicationFailed` keeps the caller's value.
  SuspendEvents(true);
  bool newer = false;
  BYTE packet[kPacketHeaderSize + kDataBlockHeaderSize];
  BYTE reply[kFirmwareReplySize] = {};
  DWORD result = SendPacket(kCommandFirmware, packet, kPacketHeaderSize, reply, sizeof reply, kPrintDataChannel);
  const BYTE* digits = reply + kFirmwareDigitsOffset;
  bool isNumber = result == 0 && std::isdigit(digits[0]) && std::isdigit(digits[1]) && std::isdigit(digits[2]);
  // A reply without three digits is a failed query, not version 0.
  communicationFailed = !isNumber;
  if (isNumber) {
    // The digits "123" give 123, reported as 1.23. Versions are compared as whole numbers, so
    // rounding in the doubles cannot affect the answer.
    int device = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    if (deviceVersion) *deviceVersion = device * 0.01;
    std::string section = ResourceText(kIdsFirmwareSection, "K940");
    // A missing file or entry gives 0, which the range check below rejects, leaving
    // `newestVersion` unset.
    UINT newest = GetPrivateProfileIntA(section.c_str(), "File_Ver", 0, GetProgramPath(kFirmwareInfoFile).c_str());
    // A newest version is three digits as the device's own (1 to 999: 0.01
    // to 9.99). A damaged file's -1 came back as 4294967295 and was reported
    // as version 42949672.95, and a number that wrapped offered the update
    // for a version no firmware has: such a File_Ver names no version.
    if (newest >= 1 && newest <= kLargestFirmwareVersion) {
      if (newestVersion) *newestVersion = newest * 0.01;
      newer = static_cast<int>(newest) > device;
    }
  }
  SuspendEvents(false);
  return newer;
}

void MFPServices::UpdateFirmware() {
  // Nothing here resumes events: they stay suspended after the updater starts, until something
  // such as a successful TestConnection lifts it.
  SuspendEvents(true);
  std::string updater = GetProgramPath(kUpdaterFile);
  std::string folder = updater.substr(0, updater.find_last_of('\\'));
  RunProgram("\"" + updater + "\" /silent", folder, SW_SHOWNORMAL);
}

bool MFPServices::RunProgram(const std::string& commandLine, const std::string& folder, int show) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION process = {};
  // CreateProcessA needs a command line it may write to, hence the copy. With no separate program
  // name, a path containing blanks must be quoted, as UpdateFirmware does.
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return false;
  }
  // Closing the handles does not end the program; true means only that it started.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::string MFPServices::GetPrinterName() { return ResourceText(kIdsPrinterName, "Corvane K940"); }

std::string MFPServices::GetProgramPath(const std::string& fileName) {
  char program[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  // A length equal to the buffer size means a truncated path. It counts as a failure, and the bare
  // file name is returned.
  std::string folder = n > 0 && n < sizeof program ? std::string(program, n) : std::string();
  folder = folder.substr(0, folder.find_last_of("\\/") + 1);
  size_t slash = fileName.find_last_of("\\/:");
  return folder + (slash == std::string::npos ? fileName : fileName.substr(slash + 1));
}

// Answers 1 for Win32s, 2 to 4 for Windows 95, 98 and Me, 5 for NT up to 4, 6 for 2000, 7 for XP
// and 0 for others. Version 4.10 on the Windows 9x platform, for example, gives 3.
int MFPServices::GetOSKind() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) return 0;
  switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return 1;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (version.dwMajorVersion != 4) return 0;
      return version.dwMinorVersion < 10 ? 2 : version.dwMinorVersion < 90 ? 3 : 4;
    case VER_PLATFORM_WIN32_NT:
      if (version.dwMajorVersion <= 4) return 5;
      if (version.dwMajorVersion == 5 && version.dwMinorVersion == 0) return 6;
      if (version.dwMajorVersion == 5 && version.dwMinorVersion == 1) return 7;
      return 0;
    default:
      return 0;
  }
}

DWORD MFPServices::SetDeviceClock(const DEVICEDATETIME* when) {
  DEVICEDATETIME now;
  if (!when) {
    CSettingsKey fax;
    bool sync = false;
    // Without a given time, the clock is sent only if the user setting is on; otherwise 0 is
    // returned with the device not contacted. A time passed in is sent regardless.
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
  // 2024 becomes 24, sent as bytes 0 and 24, the same year form as in the forwarding record.
  WORD year = when->Year % 100;
  BYTE packet[kClockPacketSize] = {0, 0, 0, 0, 0, 0, 0, kSetClock, when->Day, when->Month,
                                   static_cast<BYTE>(year >> 8), static_cast<BYTE>(year),
                                   when->Hour, when->Minute, when->Second};
  BYTE reply[kStatusReplySize];
  return SendPacket(kCommandWrite, packet, sizeof packet, reply, sizeof reply);
}

std::string MFPServices::GetSettingsKeyName() { return CSettingsKey::GetKeyPath(); }

}  // namespace utility
