// The device's settings block: reading and writing the fax, copy and scan
// parts of it, their registry cache, and Refresh, which brings device and
// registry into step (pushing the registry when it holds changes the device
// has not had, pulling the device's values otherwise).
#include <algorithm>
#include <cstring>

#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"

namespace utility {

namespace {

constexpr char kFaxKey[] = "Fax";
constexpr char kCopyKey[] = "Copy";
constexpr char kScanKey[] = "Scan";
// Kept in the settings key itself, so changes the device has not had are remembered after the
// program ends.
constexpr char kRefreshPending[] = "RefreshPending";
constexpr char kSyncTime[] = "SyncTime";
constexpr BYTE kKeepClock = 0xFF;  // in every clock byte: the device keeps its clock
constexpr BYTE kWriteBlock = 'A';

// The byte fields of the fax part: registry name, record field, block offset.
struct FaxByte {
  const char* name;
  BYTE FAXSETTINGS::*field;
  size_t offset;
};
constexpr FaxByte kFaxBytes[] = {
    {"Type", &FAXSETTINGS::Type, offsetof(MFPSETTINGS, Type)},
    {"RingerVolume", &FAXSETTINGS::RingerVolume, offsetof(MFPSETTINGS, RingerVolume)},
    {"SpeakerVolume", &FAXSETTINGS::SpeakerVolume, offsetof(MFPSETTINGS, SpeakerVolume)},
    {"Resolution", &FAXSETTINGS::Resolution, offsetof(MFPSETTINGS, Resolution)},
    {"Contrast", &FAXSETTINGS::Contrast, offsetof(MFPSETTINGS, Contrast)},
    {"PaperSize", &FAXSETTINGS::PaperSize, offsetof(MFPSETTINGS, PaperSize)},
    {"MessageConfirm", &FAXSETTINGS::MessageConfirm, offsetof(MFPSETTINGS, MessageConfirm)},
    {"TXRXJournal", &FAXSETTINGS::TXRXJournal, offsetof(MFPSETTINGS, TXRXJournal)},
    {"RemoteReceive", &FAXSETTINGS::RemoteReceive, offsetof(MFPSETTINGS, RemoteReceive)},
    {"DialMode", &FAXSETTINGS::DialMode, offsetof(MFPSETTINGS, DialMode)},
    {"UseECM", &FAXSETTINGS::UseECM, offsetof(MFPSETTINGS, UseECM)},
    {"AutoReduction", &FAXSETTINGS::AutoReduction, offsetof(MFPSETTINGS, AutoReduction)},
    {"DiscardSize", &FAXSETTINGS::DiscardSize, offsetof(MFPSETTINGS, DiscardSize)},
    {"RetryInterval", &FAXSETTINGS::RetryInterval, offsetof(MFPSETTINGS, RetryInterval)},
    {"RetryCount", &FAXSETTINGS::RetryCount, offsetof(MFPSETTINGS, RetryCount)},
    {"AnswerRings", &FAXSETTINGS::AnswerRings, offsetof(MFPSETTINGS, AnswerRings)},
    {"ForcedMemory", &FAXSETTINGS::ForcedMemory, offsetof(MFPSETTINGS, ForcedMemory)},
    {"PrintID", &FAXSETTINGS::PrintID, offsetof(MFPSETTINGS, PrintID)},
    {"ReceiveMode", &FAXSETTINGS::ReceiveMode, offsetof(MFPSETTINGS, ReceiveMode)},
    {"PrintQuality", &FAXSETTINGS::PrintQuality, offsetof(MFPSETTINGS, PrintQuality)},
};

// Mode and Contrast are also value names of the scan part; they do not clash because each part has
// its own subkey.
struct CopyByte {
  const char* name;
  BYTE COPYSETTINGS::*field;
  size_t offset;
};
constexpr CopyByte kCopyBytes[] = {
    {"Mode", &COPYSETTINGS::Mode, offsetof(MFPSETTINGS, CopyMode)},
    {"Contrast", &COPYSETTINGS::Contrast, offsetof(MFPSETTINGS, CopyContrast)},
    {"Scale", &COPYSETTINGS::Scale, offsetof(MFPSETTINGS, CopyScale)},
    {"Collate", &COPYSETTINGS::Collate, offsetof(MFPSETTINGS, CopyCollate)},
    {"PaperType", &COPYSETTINGS::PaperType, offsetof(MFPSETTINGS, CopyPaperType)},
    {"Order", &COPYSETTINGS::Order, offsetof(MFPSETTINGS, CopyOrder)},
};

struct ScanByte {
  const char* name;
  BYTE SCANSETTINGS::*field;
  size_t offset;
};
constexpr ScanByte kScanBytes[] = {
    {"Mode", &SCANSETTINGS::Mode, offsetof(MFPSETTINGS, ScanMode)},
    {"Contrast", &SCANSETTINGS::Contrast, offsetof(MFPSETTINGS, ScanContrast)},
};

// The text of a zero-filled field, up to its first zero byte.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Copies at most size - 1 bytes, so the field always ends in a zero, unlike the menu text of the
// Scan To entries. The memset also removes what the device had there before.
void PutText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Clears the flag on every way out of Refresh.
class RefreshGuard {
 public:
  // Holds a reference, so the flag must outlive the guard.
  explicit RefreshGuard(BYTE& flag) : flag_(flag) { flag_ = 1; }
  ~RefreshGuard() { flag_ = 0; }

 private:
  BYTE& flag_;
};

}  // namespace

// Refresh runs first so that changes waiting in the registry reach the device before its values
// are read; otherwise the caller would get the old ones. Inside a running Refresh the nested call
// returns at once and only the read remains.
DWORD MFPServices::ReadSettingsBlock(BYTE reply[kSettingsReplySize]) {
  Refresh(false);
  BYTE packet[kPacketHeaderSize];
  return SendPacket(kCommandRead, packet, sizeof packet, reply, kSettingsReplySize);
}

// The caller has already placed the block in the packet; only the command byte is added here. The
// result decides the pending flag both ways: success clears it, failure sets it.
DWORD MFPServices::WriteSettingsBlock(BYTE packet[kSettingsPacketSize]) {
  packet[kPacketHeaderSize] = kWriteBlock;
  BYTE reply[kStatusReplySize];
  DWORD result = SendPacket(kCommandWrite, packet, kSettingsPacketSize, reply, sizeof reply);
  SetRefreshPending(result != 0);
  return result;
}

// Null parts are skipped. When the device does not answer, the records are filled from the
// registry cache and the error is still returned, so a caller can show cached values and know that
// they are. The cache has no clock, so the clock fields then stay as the caller passed them.
DWORD MFPServices::ReadSettings(FAXSETTINGS* fax, COPYSETTINGS* copy, SCANSETTINGS* scan) {
  BYTE reply[kSettingsReplySize] = {};
  DWORD result = ReadSettingsBlock(reply);
  if (result != 0) {
    if (fax) LoadFaxSettings(*fax);
    if (copy) LoadCopySettings(*copy);
    if (scan) LoadScanSettings(*scan);
    return result;
  }
  MFPSETTINGS block;
  std::memcpy(&block, reply + kSettingsReplyBlockOffset, sizeof block);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&block);
  if (fax) {
    fax->SystemID = FieldText(block.SystemID, sizeof block.SystemID);
    fax->SystemName = FieldText(block.SystemName, sizeof block.SystemName);
    for (const FaxByte& f : kFaxBytes) fax->*f.field = bytes[f.offset];
    fax->Day = block.ClockDay;
    fax->Month = block.ClockMonth;
    // The year comes high byte first: 0x07 and 0xE8 give 7 * 256 + 232 = 2024.
    fax->Year = static_cast<WORD>(block.ClockYear[0] << 8 | block.ClockYear[1]);
    fax->Hour = block.ClockHour;
    fax->Minute = block.ClockMinute;
    fax->Second = block.ClockSecond;
    // SyncTime exists only in the registry. Without this, Refresh would save the record back with
    // a SyncTime that was never loaded.
    LoadFaxSettings(*fax, true);
  }
  if (copy) {
    for (const CopyByte& f : kCopyBytes) copy->*f.field = bytes[f.offset];
  }
  if (scan) {
    for (const ScanByte& f : kScanBytes) scan->*f.field = bytes[f.offset];
  }
  return 0;
}

// Reads the block, changes the given parts and writes it all back, so a part passed as null keeps
// the device's values. The new values are also cached before the write, so after a failure a later
// Refresh can push them.
DWORD MFPServices::WriteSettings(const FAXSETTINGS* fax, const COPYSETTINGS* copy, const SCANSETTINGS* scan,
                                 BYTE trailer) {
  BYTE reply[kSettingsReplySize] = {};
  DWORD result = ReadSettingsBlock(reply);
  if (result != 0) {
    // The device could not be read, so the changes are kept in the registry only. The flag is set
    // last because the Refresh inside ReadSettingsBlock may have cleared it.
    if (fax) SaveFaxSettings(*fax);
    if (copy) SaveCopySettings(*copy);
    if (scan) SaveScanSettings(*scan);
    SetRefreshPending(true);
    return result;
  }
  MFPSETTINGS block;
  std::memcpy(&block, reply + kSettingsReplyBlockOffset, sizeof block);
  BYTE* bytes = reinterpret_cast<BYTE*>(&block);
  // The clock is set by its own command only. The clock read a moment ago
  // would turn the device clock back, just after SetDeviceClock below set it.
  std::memset(&block.ClockDay, kKeepClock, offsetof(MFPSETTINGS, PaperSize) - offsetof(MFPSETTINGS, ClockDay));
  if (fax) {
    // Saving has to follow ReadSettingsBlock: its Refresh may copy the device's old values into
    // the cache and would overwrite the new ones.
    SaveFaxSettings(*fax);
    PutText(block.SystemID, sizeof block.SystemID, fax->SystemID);
    PutText(block.SystemName, sizeof block.SystemName, fax->SystemName);
    for (const FaxByte& f : kFaxBytes) bytes[f.offset] = fax->*f.field;
  }
  SetDeviceClock();
  if (copy) {
    SaveCopySettings(*copy);
    for (const CopyByte& f : kCopyBytes) bytes[f.offset] = copy->*f.field;
  }
  if (scan) {
    SaveScanSettings(*scan);
    for (const ScanByte& f : kScanBytes) bytes[f.offset] = scan->*f.field;
  }
  block.Trailer = trailer;
  BYTE packet[kSettingsPacketSize] = {};
  std::memcpy(packet + kSettingsPacketBlockOffset, &block, sizeof block);
  return WriteSettingsBlock(packet);
}

// False only when the key does not open. Missing values are no failure: texts become empty and
// bytes 0, so true does not prove that anything had been saved. With syncTimeOnly the values just
// read from the device are left alone.
bool MFPServices::LoadFaxSettings(FAXSETTINGS& fax, bool syncTimeOnly) {
  CSettingsKey key;
  if (!key.Open(kFaxKey)) return false;
  key.GetBool(kSyncTime, fax.SyncTime);
  if (syncTimeOnly) return true;
  if (!key.GetString("SystemID", fax.SystemID)) fax.SystemID.clear();
  if (!key.GetString("SystemName", fax.SystemName)) fax.SystemName.clear();
  for (const FaxByte& f : kFaxBytes) key.GetByte(f.name, fax.*f.field);
  return true;
}

// A failed byte does not stop the others, but SystemName is written only if SystemID was. The
// clock is not cached, because a stored time would be out of date when loaded.
bool MFPServices::SaveFaxSettings(const FAXSETTINGS& fax) {
  CSettingsKey key;
  if (!key.Open(kFaxKey)) return false;
  bool saved = key.SetString("SystemID", fax.SystemID) && key.SetString("SystemName", fax.SystemName);
  for (const FaxByte& f : kFaxBytes) saved = key.SetByte(f.name, fax.*f.field) && saved;
  return key.SetBool(kSyncTime, fax.SyncTime) && saved;
}

bool MFPServices::LoadCopySettings(COPYSETTINGS& copy) {
  CSettingsKey key;
  if (!key.Open(kCopyKey)) return false;
  for (const CopyByte& f : kCopyBytes) key.GetByte(f.name, copy.*f.field);
  return true;
}

// Tries every value even after a failure; false means that at least one is not stored.
bool MFPServices::SaveCopySettings(const COPYSETTINGS& copy) {
  CSettingsKey key;
  if (!key.Open(kCopyKey)) return false;
  bool saved = true;
  for (const CopyByte& f : kCopyBytes) saved = key.SetByte(f.name, copy.*f.field) && saved;
  return saved;
}

bool MFPServices::LoadScanSettings(SCANSETTINGS& scan) {
  CSettingsKey key;
  if (!key.Open(kScanKey)) return false;
  for (const ScanByte& f : kScanBytes) key.GetByte(f.name, scan.*f.field);
  return true;
}

// As with the copy part, one failed value does not keep the rest from being written.
bool MFPServices::SaveScanSettings(const SCANSETTINGS& scan) {
  CSettingsKey key;
  if (!key.Open(kScanKey)) return false;
  bool saved = true;
  for (const ScanByte& f : kScanBytes) saved = key.SetByte(f.name, scan.*f.field) && saved;
  return saved;
}

// Only fills the record; neither device nor registry changes until it is written. Fields not named
// here, SystemID and SystemName among them, are replaced by the initial values of FAXSETTINGS and
// do not keep what fax held.
void MFPServices::GetDefaultFaxSettings(FAXSETTINGS& fax) {
  FAXSETTINGS defaults;
  defaults.RingerVolume = 2;
  defaults.SpeakerVolume = 1;
  defaults.Contrast = 2;
  defaults.MessageConfirm = 2;
  defaults.RemoteReceive = 9;
  defaults.UseECM = 1;
  defaults.AutoReduction = 2;
  defaults.DiscardSize = 11;
  defaults.RetryInterval = 3;
  defaults.RetryCount = 2;
  defaults.AnswerRings = 1;
  defaults.ForcedMemory = 1;
  defaults.PrintID = 1;
  defaults.ReceiveMode = 2;
  defaults.SyncTime = true;
  // The clock fields are the device's; the defaults leave them as they are.
  defaults.Day = fax.Day, defaults.Month = fax.Month, defaults.Year = fax.Year;
  defaults.Hour = fax.Hour, defaults.Minute = fax.Minute, defaults.Second = fax.Second;
  fax = defaults;
}

void MFPServices::GetDefaultCopySettings(COPYSETTINGS& copy) {
  // Resets the fields that are not set below, so nothing of the old record remains.
  copy = COPYSETTINGS();
  copy.Mode = 4;
  copy.Contrast = 2;
}

// Mode 4 and contrast 2 are also what ReadScanToEntry assumes for an entry that stores neither.
void MFPServices::GetDefaultScanSettings(SCANSETTINGS& scan) {
  scan.Mode = 4;
  scan.Contrast = 2;
}

// Does nothing when the key cannot be opened; callers are not told.
void MFPServices::SetRefreshPending(bool pending) {
  CSettingsKey key;
  if (key.Open()) key.SetBool(kRefreshPending, pending);
}

// An unreadable or missing flag counts as not pending, so Refresh then pulls from the device.
bool MFPServices::IsRefreshPending() {
  CSettingsKey key;
  bool pending = false;
  if (key.Open()) key.GetBool(kRefreshPending, pending);
  return pending;
}

// Pushes the cache to the device when forced or when changes are pending, otherwise pulls the
// device's values into the cache. With force the registry wins even if the flag is clear. Errors
// are not returned.
void MFPServices::Refresh(bool force) {
  if (refreshing_) return;  // Refresh -> WriteSettings -> ReadSettingsBlock -> Refresh
  // Must come after the check above: a guard made by the nested call would clear the flag on its
  // way out while the outer Refresh is still running.
  RefreshGuard guard(refreshing_);
  if (force || IsRefreshPending()) {
    FAXSETTINGS fax;
    COPYSETTINGS copy;
    SCANSETTINGS scan;
    bool loaded = LoadFaxSettings(fax);
    loaded = LoadCopySettings(copy) && loaded;
    loaded = LoadScanSettings(scan) && loaded;
    // A part that cannot be loaded is skipped and the push goes on; a part the device refuses ends
    // it, and the later parts are not sent.
    if (loaded && WriteSettings(&fax, &copy, &scan, 0) != 0) return;
    FAXFORWARD forward;
    if (LoadFaxForward(forward) && WriteFaxForward(forward) != 0) return;
    if (SendScanToMenu() != 0) return;
    if (SendSpeedDial() != 0) return;
    SetRefreshPending(false);
    return;
  }
  FAXSETTINGS fax;
  COPYSETTINGS copy;
  SCANSETTINGS scan;
  // Saved only after a real read. On failure the records hold the cache's own values, so there is
  // nothing new to store.
  if (ReadSettings(&fax, &copy, &scan) == 0) {
    SaveFaxSettings(fax);
    SaveCopySettings(copy);
    SaveScanSettings(scan);
  }
  FAXFORWARD forward;
  if (ReadFaxForward(forward) == 0) SaveFaxForward(forward);
  SetRefreshPending(false);
}

}  // namespace utility
