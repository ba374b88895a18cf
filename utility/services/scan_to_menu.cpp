// The Scan To menu: reading an entry of the registry list, sending the whole
// menu to the device, the two fixed entries of the first run, and the user
// folder that scans go to.
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"

namespace utility {

namespace {

constexpr BYTE kMenuItem = 'F';
// Ten bytes up to the text, the 16 bytes of text, and two that stay zero.
constexpr DWORD kItemPacketSize = 28;
constexpr DWORD kClearPacketSize = 9;
constexpr DWORD kClearReplySize = 10;
// Lets a reader tell an entry with no stored type from type 0, which is bmp.
constexpr BYTE kMissingFileType = 0xFF;
constexpr BYTE kDefaultMode = 4;
constexpr BYTE kDefaultContrast = 2;

// A text of 16 characters or more fills the field with no terminator, so readers must go by
// kScanToTextSize and not treat it as a C string.
void PutMenuText(char text[kScanToTextSize], const std::string& value) {
  std::memset(text, 0, kScanToTextSize);
  std::memcpy(text, value.data(), std::min<size_t>(value.size(), kScanToTextSize));
}

DWORD Number(CRegRecordList& list, const char* name, DWORD fallback) {
  DWORD value = fallback;
  if (!list.GetDWord(name, value)) value = fallback;
  return value;
}

bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Looks the entry up by its stored ScanToIndex, not by its place in the list, because enumeration
// follows key names (Record10 comes before Record2). The first match wins. Returns 0 when found;
// otherwise 1, with entry left untouched.
int MFPServices::ReadScanToEntry(SCANTOENTRY& entry, int number) {
  CRegRecordList list;
  if (list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())) != 0) return 1;
  for (list.MoveFirst(); !list.IsEOF(); list.MoveNext()) {
    DWORD index = 0;
    if (!list.GetDWord("ScanToIndex", index) || static_cast<int>(index) != number) continue;
    std::string name, application;
    list.GetString("DisplayName", name);
    list.GetString("Application", application);
    entry.Number = static_cast<BYTE>(index);
    PutMenuText(entry.Text, name);
    entry.Application = application;
    entry.FileType = static_cast<BYTE>(Number(list, "FileType", kMissingFileType));
    entry.Mode = static_cast<BYTE>(Number(list, "Mode", kDefaultMode));
    entry.Contrast = static_cast<BYTE>(Number(list, "Contrast", kDefaultContrast));
    return 0;
  }
  return 1;
}

// An empty or unopenable list answers 0 without touching the device, so Refresh carries on with
// the speed dial. Mode and Contrast are not read, since the item packet has no place for them.
DWORD MFPServices::SendScanToMenu() {
  CRegRecordList list;
  if (list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())) != 0) return 0;
  if (list.GetRecordCount() == 0) return 0;
  SCANTOENTRY entries[kScanToEntryCount];
  int count = 0;
  for (list.MoveFirst(); !list.IsEOF() && count < kScanToEntryCount; list.MoveNext()) {
    SCANTOENTRY& entry = entries[count++];
    DWORD index = Number(list, "ScanToIndex", 0);
    std::string name;
    list.GetString("DisplayName", name);
    list.GetString("Application", entry.Application);
    entry.Number = static_cast<BYTE>(index);
    entry.FileType = static_cast<BYTE>(Number(list, "FileType", 0));
    // The text is cut at 16 bytes: "Email" with index 2 becomes "Email:2", while a name of 16
    // characters or more loses its number.
    PutMenuText(entry.Text, name + ":" + std::to_string(index));
  }
  return SendScanToMenuItems(entries, count);
}

// Clears all 14 items first, so that entries deleted from the registry also leave the device. The
// results of clearing are ignored. With count 0 the menu is still cleared, but the answer is 1.
DWORD MFPServices::SendScanToMenuItems(const SCANTOENTRY* entries, int count) {
  for (int number = 1; number <= kScanToEntryCount; ++number) ClearScanToMenuItem(number);
  if (count <= 0) return 1;
  DWORD result = 0;
  for (int i = 0; i < count; ++i) {
    result = SendScanToMenuItem(entries[i], entries[i].Number);
    if (result != 0) {
      // The menu is now only partly filled; the flag makes a later Refresh push the registry
      // again.
      SetRefreshPending(true);
      break;
    }
  }
  return result;
}

// Entry 1 goes to item 100 and entry 14 to item 113. Number 0 is refused with 1 before anything is
// sent.
DWORD MFPServices::SendScanToMenuItem(const SCANTOENTRY& entry, int number) {
  if (number == 0) return 1;
  BYTE packet[kItemPacketSize] = {};
  packet[7] = kMenuItem;
  packet[8] = static_cast<BYTE>(number + kScanToItemBase);
  packet[9] = entry.FileType;
  std::memcpy(packet + 10, entry.Text, kScanToTextSize);
  BYTE reply[kStatusReplySize];
  return SendPacket(kCommandWrite, packet, sizeof packet, reply, sizeof reply);
}

// The same address as in SendScanToMenuItem, but the packet ends right after it, with no type or
// text.
DWORD MFPServices::ClearScanToMenuItem(int number) {
  if (number == 0) return 1;
  BYTE packet[kClearPacketSize] = {};
  packet[7] = kMenuItem;
  packet[8] = static_cast<BYTE>(number + kScanToItemBase);
  BYTE reply[kClearReplySize];
  return SendPacket(kCommandWrite, packet, sizeof packet, reply, sizeof reply);
}

// Fills only an empty list, so existing entries are never altered; false also means that there
// were some. Between AddNew and Update the record accepts values it does not have yet.
bool MFPServices::CreateDefaultScanTo() {
  CRegRecordList list;
  if (list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())) != 0) return false;
  if (list.GetRecordCount() != 0) return false;
  std::string folder = GetUserFolder();
  struct Fixed {
    int number;
    std::string name;
    BYTE fileType;
  } fixed[] = {{kScanToUserFolder, ResourceText(kIdsUserFolderEntry, "User Folder"), kFileBmp},
               {kScanToEmail, ResourceText(kIdsEmailEntry, "Email"), kFileTxt}};
  bool written = true;
  for (const Fixed& f : fixed) {
    if (list.AddNew() < 0) return false;
    // The write stands before the && so that it runs even when an earlier one failed.
    written = list.SetDWord("ScanToIndex", f.number) && written;
    written = list.SetString("Application", folder) && written;
    written = list.SetString("DisplayName", f.name) && written;
    written = list.SetDWord("FileType", f.fileType) && written;
    list.Update();
  }
  return written;
}

// Prefers the system's pictures folder when it exists, otherwise a pictures folder below the
// documents folder. The path is returned even if it could not be created.
std::string MFPServices::GetUserFolder() {
  char path[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, path)) &&
      FolderExists(path)) {
    return path;
  }
  std::string documents;
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0]) {
    documents = path;
  } else {
    documents = ResourceText(kIdsMyDocumentsFallback, "c:\\My Documents");
  }
  std::string pictures = documents + "\\" + ResourceText(kIdsMyPictures, "My Pictures");
  if (!FolderExists(pictures)) {
    // CreateDirectoryA makes one level only, so the parent comes first; if it already exists, that
    // call fails harmlessly.
    CreateDirectoryA(documents.c_str(), nullptr);
    CreateDirectoryA(pictures.c_str(), nullptr);
  }
  return pictures;
}

}  // namespace utility
