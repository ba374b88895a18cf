// Scan to a speed-dial entry ("Fax-to-Email"): the device's number is an
// entry (below 60) or a group, whose member entries each get the scanned
// pages in a message of their own, sent without a dialog.
#include "utility/services/mapi_mail.h"
#include "utility/services/mfp_services.h"

namespace utility {

namespace {

constexpr int kLastEntryNumber = 59;
constexpr UINT kIdsFaxToEmail = 533;

}  // namespace

bool MFPServices::ResolveSpeedDialTarget(int number, std::vector<int>& entries) {
  entries.clear();
  if (number < kFirstGroupNumber) {
    entries.push_back(number);
    return true;
  }
  CRegRecordList groups;
  if (groups.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendGroupsName())) != 0) return false;
  int position = FindGroup(groups, number);
  if (position < 0) return false;
  groups.MoveFirst();
  for (int i = 0; i < position && !groups.IsEOF(); ++i) groups.MoveNext();
  BYTE members[kGroupMemberBytes] = {};
  if (groups.IsEOF() || !groups.GetBinary("GroupMembers", members, sizeof members)) return false;
  for (int entry = 1; entry <= kLastEntryNumber; ++entry) {
    if (IsGroupMember(entry, members)) entries.push_back(entry);
  }
  return true;
}

bool MFPServices::ReadSpeedDialEntry(int number, std::string& name, std::string& fax, std::string& email) {
  CRegRecordList list;
  if (list.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendEntriesName())) != 0) return false;
  for (list.MoveFirst(); !list.IsEOF(); list.MoveNext()) {
    DWORD index = 0;
    if (!list.GetDWord("SpeedSendIndex", index) || static_cast<int>(index) != number) continue;
    fax.clear();
    list.GetString("FaxNumber", fax);
    return list.GetString("DisplayName", name) && list.GetString("EmailAddress", email);
  }
  return false;
}

bool MFPServices::DoFaxSend(int number, int kind, BYTE, BYTE, BYTE, const std::vector<std::string>& files) {
  std::vector<int> entries;
  if (!ResolveSpeedDialTarget(number, entries)) return false;
  // Only the e-mail kind (0) is offered: sending the pages as a fax through
  // the device (kind 1) has no caller.
  if (kind != 0) return true;
  std::string subject = ResourceText(kIdsFaxToEmail, "Fax-to-Email");
  for (int entry : entries) {
    std::string name, fax, email;
    if (!ReadSpeedDialEntry(entry, name, fax, email)) continue;
    CMapiMail mail;
    mail.subject = subject;
    mail.AddRecipient(email);
    for (const std::string& file : files) mail.AddAttachment(file);
    mail.Send(0);
  }
  return true;
}

}  // namespace utility
