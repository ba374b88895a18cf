// The speed-dial download: the rows built from the registry lists, the
// all-entries group kept up to date in the registry, the mode command that
// goes before every download, and the member bit sets of groups.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"

namespace utility {

namespace {

// Both packets built here carry a sub-command letter at byte 7 and one argument at byte 8: the row
// count for a download, the mode for the mode command.
constexpr BYTE kDownload = 'Q';
constexpr BYTE kModeCommand = 'D';
constexpr BYTE kDownloadMode = 2;
constexpr DWORD kDownloadHeader = 9;

// A text of blanks alone comes back empty, so the fax and email tests in SendSpeedDial treat it as
// missing. Without the early return, substr would throw on npos.
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Text longer than the field is cut and then has no terminating zero: a 25-character name keeps
// its first 20 in Name. Zeroing first keeps old bytes out of the padding.
void PutPadded(void* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size));
}

// Makes the record at `position` (counted from the first) current.
bool MoveTo(CRegRecordList& list, int position) {
  // Walks from the start, so the result does not depend on where the list stood; a position past
  // the end gives false.
  list.MoveFirst();
  for (int i = 0; i < position && !list.IsEOF(); ++i) list.MoveNext();
  return !list.IsEOF();
}

}  // namespace

DWORD MFPServices::SendSpeedDial() {
  CRegRecordList entries, groups;
  entries.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendEntriesName()));
  groups.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendGroupsName()));

  // Room for every record and the all-entries row; the device takes 255.
  int room = std::min(entries.GetRecordCount() + groups.GetRecordCount() + 1, kMaxSpeedDialRows);
  std::unique_ptr<SPEEDDIALRECORD[]> rows(new (std::nothrow) SPEEDDIALRECORD[room]);
  if (!rows) return kNoMemory;
  std::memset(rows.get(), 0, sizeof(SPEEDDIALRECORD) * room);
  BYTE everyone[kGroupMemberBytes] = {};
  int count = 0;
  // With 3 entries and 2 groups, room is 6 and the records get rows 0 to 4. With 300 records, room
  // is 255 and 254 of them fit; entries go first, so groups are the first to be left out.
  const int lastRecordRow = room - 1;  // the last row is the all-entries group's

  for (entries.MoveFirst(); !entries.IsEOF() && count < lastRecordRow; entries.MoveNext()) {
    DWORD index = 0;
    std::string name, fax, email;
    entries.GetDWord("SpeedSendIndex", index);
    entries.GetString("DisplayName", name);
    entries.GetString("FaxNumber", fax);
    entries.GetString("EmailAddress", email);
    fax = Trimmed(fax);
    email = Trimmed(email);
    SPEEDDIALRECORD& row = rows[count++];
    row.Index = static_cast<BYTE>(index);
    PutPadded(row.Name, sizeof row.Name, name);
    // The address itself is not sent, just the flag; Data holds the fax number. An entry with both
    // gets 0x06.
    row.Flags = (email.empty() ? 0 : kRowHasEmail) | (fax.empty() ? 0 : kRowHasFax);
    PutPadded(row.Data, sizeof row.Data, fax);
    SetGroupMember(static_cast<int>(index), everyone, true);
  }
  for (groups.MoveFirst(); !groups.IsEOF() && count < lastRecordRow; groups.MoveNext()) {
    DWORD index = 0;
    // Also passes over the stored all-entries group (70), whose row is built afresh below. A
    // skipped record uses up no row.
    if (!groups.GetDWord("GroupIndex", index) || index > kLastSentGroupNumber) continue;
    std::string name;
    groups.GetString("DisplayName", name);
    SPEEDDIALRECORD& row = rows[count++];
    row.Index = static_cast<BYTE>(index);
    PutPadded(row.Name, sizeof row.Name, name);
    row.Flags = kRowGroup;
    groups.GetBinary("GroupMembers", row.Data, sizeof row.Data);
  }
  std::string allName = ResourceText(kIdsAllEntriesGroup, "SEND ALL ENTRIES");
  // Both loops stop at lastRecordRow, so this row is still free.
  SPEEDDIALRECORD& all = rows[count++];
  all.Index = kAllEntriesGroup;
  PutPadded(all.Name, sizeof all.Name, allName);
  all.Flags = kRowGroup;
  std::memcpy(all.Data, everyone, sizeof everyone);

  // The registry's all-entries group follows the entries.
  if (groups.IsOpen()) {
    int position = FindGroup(groups, kAllEntriesGroup);
    bool current = false;
    if (position < 0) {
      // The two form values are written just when the group is created; an existing group keeps
      // its own.
      current = groups.AddNew() >= 0 && groups.SetDWord("FormTo", 0) && groups.SetDWord("FormFrom", 0);
    } else {
      current = MoveTo(groups, position);
    }
    if (current) {
      groups.SetDWord("GroupIndex", kAllEntriesGroup);
      groups.SetString("DisplayName", allName);
      groups.SetBinary("GroupMembers", everyone, sizeof everyone);
      groups.Update();
    }
  }
  return SendSpeedDialRecords(rows.get(), count);
}

DWORD MFPServices::SendSpeedDialRecords(const SPEEDDIALRECORD* rows, int count) {
  SetSpeedDialMode(kDownloadMode);
  // The count must fit the byte at packet[8]. The largest packet is 9 + 68 * 255 = 17349 bytes.
  count = std::clamp(count, 0, kMaxSpeedDialRows);
  DWORD length = kDownloadHeader + sizeof(SPEEDDIALRECORD) * count;
  std::unique_ptr<BYTE[]> packet(new (std::nothrow) BYTE[length]);
  if (!packet) return kNoMemory;
  packet[7] = kDownload;
  packet[8] = static_cast<BYTE>(count);
  // With no rows the packet is the bare header, and rows is not read.
  if (count) std::memcpy(packet.get() + kDownloadHeader, rows, sizeof(SPEEDDIALRECORD) * count);
  BYTE reply[kStatusReplySize];
  return SendPacket(kCommandWrite, packet.get(), length, reply, sizeof reply);
}

DWORD MFPServices::SetSpeedDialMode(BYTE mode) {
  BYTE packet[9] = {};
  packet[7] = kModeCommand;
  packet[8] = mode;
  BYTE reply[kStatusReplySize];
  return SendPacket(kCommandSpeedDialMode, packet, sizeof packet, reply, sizeof reply);
}

// Moves the list's current record, so don't call it inside a loop over the same list. Records
// without a number still count towards the position, which keeps it in step with MoveTo; among
// duplicates the first wins.
int MFPServices::FindGroup(CRegRecordList& groups, int number) {
  int position = 0;
  for (groups.MoveFirst(); !groups.IsEOF(); groups.MoveNext(), ++position) {
    DWORD index = 0;
    if (groups.GetDWord("GroupIndex", index) && static_cast<int>(index) == number) return position;
  }
  return kListNotFound;
}

// Entry numbers start at 1, bits at 0: entry 9 is bit 0 of byte 1, and entry 368 is bit 7 of byte
// 45.
bool MFPServices::IsGroupMember(int entry, const BYTE members[kGroupMemberBytes]) {
  if (entry < 1 || entry > kLastMemberNumber) return false;
  return (members[(entry - 1) / 8] >> ((entry - 1) % 8)) & 1;
}

// Changes one bit in place, so a new set must start zeroed.
void MFPServices::SetGroupMember(int entry, BYTE members[kGroupMemberBytes], bool on) {
  if (entry < 1 || entry > kLastMemberNumber) return;  // no bit outside the set
  BYTE bit = static_cast<BYTE>(1 << ((entry - 1) % 8));
  if (on) {
    members[(entry - 1) / 8] |= bit;
  } else {
    members[(entry - 1) / 8] &= static_cast<BYTE>(~bit);
  }
}

}  // namespace utility
