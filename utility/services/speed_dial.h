// The device's speed-dial list: entries 1 to 59 and groups 60 to 69 from
// the registry lists "SpeedSendEntries" and "SpeedSendGroups", and the
// all-entries group 70, sent to the device as rows of 68 bytes.
#pragma once

#include <windows.h>

#include <cstddef>

namespace utility {

inline constexpr int kGroupMemberBytes = 46;
inline constexpr int kLastMemberNumber = kGroupMemberBytes * 8;  // 368
inline constexpr int kFirstGroupNumber = 60;
inline constexpr int kLastSentGroupNumber = 69;
inline constexpr int kAllEntriesGroup = 70;
inline constexpr int kMaxSpeedDialRows = 255;  // the row count is one byte
inline constexpr UINT kIdsAllEntriesGroup = 506;

inline constexpr BYTE kRowGroup = 0x01;
inline constexpr BYTE kRowHasEmail = 0x02;
inline constexpr BYTE kRowHasFax = 0x04;

#pragma pack(push, 1)
struct SPEEDDIALRECORD {
  BYTE Index;                    // "SpeedSendIndex" or "GroupIndex", low byte
  char Name[20];                 // zero-padded, not always terminated
  BYTE Flags;                    // kRowGroup, or kRowHasEmail | kRowHasFax
  BYTE Data[kGroupMemberBytes];  // an entry's fax number, zero-padded; a group's member set
};
#pragma pack(pop)
static_assert(sizeof(SPEEDDIALRECORD) == 68);
static_assert(offsetof(SPEEDDIALRECORD, Flags) == 21);

}  // namespace utility
