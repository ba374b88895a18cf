// The fax forwarding record on the device (command 0xC2 "S" to write, 0xC1
// "S" to read, 68 bytes from the header on) and in the registry cache, and
// the cover-page logo's path.
#include <algorithm>
#include <cstring>

#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"

namespace utility {

namespace {

// Carries one forwarding record between a FAXFORWARD structure, a 68-byte device packet and the
// registry. The kBytes table drives the one-byte fields in all four conversions, while the wider
// years and the phone number are handled beside each loop. Writing to the device stores the
// registry copy first; reading from it fills only the structure. The logo path at the end has a
// registry key of its own.
constexpr BYTE kForwarding = 'S';
constexpr DWORD kForwardSize = 68;
constexpr DWORD kReadRequestSize = 8;
constexpr char kForwardKey[] = "FaxForward";
constexpr char kFormKey[] = "Form";
constexpr WORD kCentury = 2000;

// Field offsets in the packet and the reply.
enum : size_t {
  // Packet and reply share this layout. The phone number takes bytes 10 to 55, 46 characters with
  // no room for a terminator, and each year takes two bytes, high byte first.
  kStatusAt = 8, kPrintOutAt = 9, kPhoneAt = 10,
  kStartDayAt = 56, kStartMonthAt = 57, kStartYearAt = 58, kStartHourAt = 60, kStartMinuteAt = 61,
  kEndDayAt = 62, kEndMonthAt = 63, kEndYearAt = 64, kEndHourAt = 66, kEndMinuteAt = 67,
};

struct ForwardByte {
  const char* name;
  BYTE FAXFORWARD::*field;
  size_t offset;
};
// A row ties a registry value name to a member and its packet offset, so a one-byte field added
// here is sent, read, saved and loaded without further code.
constexpr ForwardByte kBytes[] = {
    {"Status", &FAXFORWARD::Status, kStatusAt},       {"PrintOut", &FAXFORWARD::PrintOut, kPrintOutAt},
    {"StartDay", &FAXFORWARD::StartDay, kStartDayAt}, {"StartMonth", &FAXFORWARD::StartMonth, kStartMonthAt},
    {"StartHour", &FAXFORWARD::StartHour, kStartHourAt}, {"StartMinute", &FAXFORWARD::StartMinute, kStartMinuteAt},
    {"EndDay", &FAXFORWARD::EndDay, kEndDayAt},       {"EndMonth", &FAXFORWARD::EndMonth, kEndMonthAt},
    {"EndHour", &FAXFORWARD::EndHour, kEndHourAt},    {"EndMinute", &FAXFORWARD::EndMinute, kEndMinuteAt},
};

void PutPhone(FAXFORWARD& record, const char* text, size_t length) {
  // Clearing all 47 bytes and copying at most 46 keeps the last byte 0, even when `text` has no
  // terminator within `length`. `text` must not point into the record, which is wiped first.
  std::memset(record.PhoneNumber, 0, sizeof record.PhoneNumber);
  std::memcpy(record.PhoneNumber, text, std::min<size_t>(strnlen(text, length), kPhoneNumberLength));
}

}  // namespace

DWORD MFPServices::WriteFaxForward(const FAXFORWARD& record) {
  // Stored before the device is contacted, so the attempt to keep the record does not depend on
  // the sending.
  SaveFaxForward(record);
  BYTE packet[kForwardSize] = {};
  packet[7] = kForwarding;
  for (const ForwardByte& f : kBytes) packet[f.offset] = record.*f.field;
  std::memcpy(packet + kPhoneAt, record.PhoneNumber, strnlen(record.PhoneNumber, kPhoneNumberLength));
  // Only the year within the century is sent: 2024 goes out as bytes 0 and 24. ReadFaxForward adds
  // 2000 back, so the round trip holds for 2000 to 2099.
  WORD start = record.StartYear % 100, end = record.EndYear % 100;
  packet[kStartYearAt] = static_cast<BYTE>(start >> 8), packet[kStartYearAt + 1] = static_cast<BYTE>(start);
  packet[kEndYearAt] = static_cast<BYTE>(end >> 8), packet[kEndYearAt + 1] = static_cast<BYTE>(end);
  BYTE reply[kStatusReplySize];
  DWORD result = SendPacket(kCommandWrite, packet, sizeof packet, reply, sizeof reply);
  SetRefreshPending(result != 0);
  return result;
}

DWORD MFPServices::ReadFaxForward(FAXFORWARD& record) {
  BYTE packet[kReadRequestSize] = {};
  packet[7] = kForwarding;
  BYTE reply[kForwardSize] = {};
  DWORD result = SendPacket(kCommandRead, packet, sizeof packet, reply, sizeof reply);
  // A failed read leaves the caller's record untouched.
  if (result != 0) return result;
  for (const ForwardByte& f : kBytes) record.*f.field = reply[f.offset];
  PutPhone(record, reinterpret_cast<const char*>(reply + kPhoneAt), kPhoneNumberLength);
  record.StartYear = static_cast<WORD>((reply[kStartYearAt] << 8 | reply[kStartYearAt + 1]) + kCentury);
  record.EndYear = static_cast<WORD>((reply[kEndYearAt] << 8 | reply[kEndYearAt + 1]) + kCentury);
  return 0;
}

void MFPServices::GetDefaultFaxForward(FAXFORWARD& record) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  record = FAXFORWARD();
  record.StartDay = record.EndDay = static_cast<BYTE>(now.wDay);
  record.StartMonth = record.EndMonth = static_cast<BYTE>(now.wMonth);
  record.StartYear = record.EndYear = now.wYear;
  record.StartHour = record.EndHour = static_cast<BYTE>(now.wHour);
  record.StartMinute = record.EndMinute = static_cast<BYTE>(now.wMinute);
}

bool MFPServices::SaveFaxForward(const FAXFORWARD& record) {
  CSettingsKey key;
  if (!key.Open(kForwardKey)) return false;
  bool saved = true;
  // `saved` stands on the right of && so that one failed value does not keep the remaining ones
  // from being written.
  for (const ForwardByte& f : kBytes) saved = key.SetByte(f.name, record.*f.field) && saved;
  saved = key.SetDWord("StartYear", record.StartYear) && saved;
  saved = key.SetDWord("EndYear", record.EndYear) && saved;
  return key.SetString("PhoneNumber", std::string(record.PhoneNumber, strnlen(record.PhoneNumber,
                                                                              kPhoneNumberLength))) &&
         saved;
}

// True means that the key opened, not that each value was found; a missing year becomes 0.
bool MFPServices::LoadFaxForward(FAXFORWARD& record) {
  CSettingsKey key;
  if (!key.Open(kForwardKey)) return false;
  for (const ForwardByte& f : kBytes) key.GetByte(f.name, record.*f.field);
  DWORD year = 0;
  record.StartYear = key.GetDWord("StartYear", year) ? static_cast<WORD>(year) : 0;
  record.EndYear = key.GetDWord("EndYear", year) ? static_cast<WORD>(year) : 0;
  std::string phone;
  key.GetString("PhoneNumber", phone);
  PutPhone(record, phone.c_str(), phone.size());
  return true;
}

std::string MFPServices::GetFormLogo() {
  CSettingsKey key;
  std::string path;
  if (key.Open(kFormKey)) key.GetString("Logo", path);
  return path;
}

void MFPServices::SetFormLogo(const std::string& path) {
  CSettingsKey key;
  if (key.Open(kFormKey)) key.SetString("Logo", path);
}

}  // namespace utility
