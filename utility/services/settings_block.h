// The device's settings block and the three parts of it that the settings
// utility edits (fax, copy and scan settings), with their defaults. The
// block travels at offset 9 of the read reply (command 0xC1, 112 bytes) and
// offset 8 of the write packet (command 0xC2 "A", 111 bytes); the registry
// cache keeps each part under the settings key's "Fax", "Copy" and "Scan".
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace utility {

#pragma pack(push, 1)
struct MFPSETTINGS {
  char SystemID[20];    // zero-filled, at most 19 characters sent
  char SystemName[40];  // zero-filled, at most 39 characters sent
  BYTE RingerVolume, SpeakerVolume, Type, Resolution, Contrast;
  BYTE ClockDay, ClockMonth, ClockYear[2], ClockHour, ClockMinute, ClockSecond;  // year: two digits, big-endian
  BYTE PaperSize, MessageConfirm, TXRXJournal, RemoteReceive, DialMode, UseECM, AutoReduction, DiscardSize,
      RetryInterval, RetryCount, AnswerRings, ForcedMemory, PrintID, ReceiveMode, PrintQuality;
  BYTE Device87;  // device settings the utility does not edit
  BYTE CopyMode, CopyContrast, CopyScale, CopyCollate;
  BYTE Device92;
  BYTE CopyPaperType, CopyOrder;
  BYTE Device95[5];
  BYTE ScanMode, ScanContrast;
  BYTE Trailer;  // written as the caller says, ignored on reading
};
#pragma pack(pop)
static_assert(sizeof(MFPSETTINGS) == 103);
static_assert(offsetof(MFPSETTINGS, RingerVolume) == 60);
static_assert(offsetof(MFPSETTINGS, ClockDay) == 65);
static_assert(offsetof(MFPSETTINGS, PaperSize) == 72);
static_assert(offsetof(MFPSETTINGS, PrintQuality) == 86);
static_assert(offsetof(MFPSETTINGS, CopyMode) == 88);
static_assert(offsetof(MFPSETTINGS, CopyPaperType) == 93);
static_assert(offsetof(MFPSETTINGS, ScanMode) == 100);

inline constexpr DWORD kSettingsReplySize = 112;
inline constexpr DWORD kSettingsReplyBlockOffset = 9;
inline constexpr DWORD kSettingsPacketSize = 111;
inline constexpr DWORD kSettingsPacketBlockOffset = 8;
inline constexpr DWORD kStatusReplySize = 9;  // A5 .. command, sub-command, status

struct FAXSETTINGS {
  std::string SystemID;
  std::string SystemName;
  BYTE Type = 0, RingerVolume = 0, SpeakerVolume = 0, Resolution = 0, Contrast = 0;
  BYTE Day = 0, Month = 0;  // the device clock: from the device only, never stored
  WORD Year = 0;
  BYTE Hour = 0, Minute = 0, Second = 0;
  BYTE PaperSize = 0, MessageConfirm = 0, TXRXJournal = 0, RemoteReceive = 0, DialMode = 0, UseECM = 0,
       AutoReduction = 0, DiscardSize = 0, RetryInterval = 0, RetryCount = 0, AnswerRings = 0, ForcedMemory = 0,
       PrintID = 0, ReceiveMode = 0, PrintQuality = 0;
  bool SyncTime = false;  // set the device clock from the computer; registry only
};

struct COPYSETTINGS {
  BYTE Mode = 0, Scale = 0, Collate = 0, Order = 0, PaperType = 0, Contrast = 0;
};

struct SCANSETTINGS {
  BYTE Mode = 0, Contrast = 0;
};

// Day, month, four-digit year, hour, minute, second.
struct DEVICEDATETIME {
  BYTE Day = 0, Month = 0;
  WORD Year = 0;
  BYTE Hour = 0, Minute = 0, Second = 0;
};

}  // namespace utility
