// The settings utility's registry store: everything it knows of the device
// lies below HKEY_LOCAL_MACHINE "Software\Corvane\K940 Settings" (string
// 500): the registry cache of the device settings, the fax forwarding
// record, the cover-page logo, two state flags, and three lists (speed-dial
// entries and groups, Scan To entries), each a key with one subkey a record.
//
// CRegistryKey reads and writes values of one key, CSettingsKey the settings
// key and its subkeys, CRegRecordList walks a list's records by enumeration
// index. Errors are never shown; operations answer false or a negative code
// and leave the registry as it was. User-interface thread only.
#pragma once

#include <windows.h>

#include <string>

#include "platform/classlib/object.h"

namespace utility {

// String resources of the registry layout.
inline constexpr UINT kIdsSettingsKey = 500;
inline constexpr UINT kIdsSpeedSendEntries = 503;
inline constexpr UINT kIdsSpeedSendGroups = 504;
inline constexpr UINT kIdsScanToEntries = 505;
inline constexpr UINT kIdsRecordPrefix = 5532;

// The text of a string resource of the application, or `fallback` when it
// has none.
std::string ResourceText(UINT id, const char* fallback);

class CRegistryKey : public CObject {
 public:
  CRegistryKey() = default;
  ~CRegistryKey() override;
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // The key opens with full access.
  bool Exists(HKEY root, const std::string& path);
  // Creates the key (options as RegCreateKeyEx's) and closes it again.
  bool Create(HKEY root, const std::string& path, DWORD options = REG_OPTION_NON_VOLATILE);
  // Opens with full access and remembers the path.
  bool Open(HKEY root, const std::string& path);
  void Close();
  bool IsOpen() const { return key_ != nullptr; }
  const std::string& path() const { return path_; }

  // True only for an existing value of the type.
  bool GetString(const char* name, std::string& text);
  bool SetString(const char* name, const std::string& text);
  bool GetDWord(const char* name, DWORD& value);
  bool SetDWord(const char* name, DWORD value);

 protected:
  HKEY root_ = nullptr;
  HKEY key_ = nullptr;
  std::string path_;
};

class CSettingsKey : public CRegistryKey {
 public:
  // Opens the settings key, or its subkey `name`, below HKEY_LOCAL_MACHINE;
  // a missing key is created first.
  bool Open(const std::string& name = "");

  // The low byte of the number; 0 when missing or not a number.
  bool GetByte(const char* name, BYTE& value);
  bool SetByte(const char* name, BYTE value);
  // Number != 0; false when missing.
  bool GetBool(const char* name, bool& value);
  bool SetBool(const char* name, bool value);

  static std::string GetKeyPath();
  static std::string GetSpeedSendEntriesName();
  static std::string GetSpeedSendGroupsName();
  static std::string GetScanToEntriesName();
  // "<settings key>\<list>" for a list name above.
  static std::string ListPath(const std::string& list);
};

// Codes of CRegRecordList.
inline constexpr int kListEmptyName = -1;
inline constexpr int kListOpenState = -2;  // already open, or not open
inline constexpr int kListPastEnd = -4;
inline constexpr int kListNotFound = -6;
inline constexpr int kListCreateFailed = -7;
inline constexpr int kListNoKeyInfo = -8;

// REG_SZ values of a record always carry this many bytes, zero-filled.
inline constexpr DWORD kRecordTextSize = 260;

// A list of records: one subkey a record, named string 5532 + a number
// ("Record0", "Record1", ...). Records are addressed by the registry's
// enumeration index (name order: Record0, Record1, Record10, Record2, ...).
class CRegRecordList {
 public:
  explicit CRegRecordList(HKEY root = HKEY_LOCAL_MACHINE);
  ~CRegRecordList();
  CRegRecordList(const CRegRecordList&) = delete;
  CRegRecordList& operator=(const CRegRecordList&) = delete;

  // Creates or opens the list key and counts its records; 0, -1, -2 or -8.
  int Open(const std::string& path);
  int Close();
  bool IsOpen() const { return open_; }
  int GetRecordCount() const { return count_; }

  // To the first record; the end flag is set when there is none.
  void MoveFirst();
  // To the next record; the previous cursor, or -4 at the end.
  int MoveNext();
  bool IsEOF() const { return eof_; }
  int cursor() const { return cursor_; }
  const std::string& currentName() const { return current_; }
  std::string GetRecordName(int index);
  // Makes current the first record whose DWORD value `indexName` is
  // `number`; its cursor, or -6 when no record has it.
  int FindRecord(const char* indexName, int number);
  int GetFreeRecordNumber();
  // Creates a record with the lowest free number and makes it current; its
  // values can be created until Update. The new cursor (the record's
  // enumeration index), or -7.
  int AddNew();
  void Update();
  // Deletes the record at an enumeration index with everything below it.
  bool Delete(int index);

  // The enumeration index of a value of the current record, or -6.
  int FindValue(const char* name);
  // Written only when the value exists with that type, or after AddNew.
  bool SetString(const char* name, const std::string& text);
  bool SetDWord(const char* name, DWORD value);
  bool SetBinary(const char* name, const void* data, DWORD size);
  // True only when the value exists with that type.
  bool GetString(const char* name, std::string& text);
  bool GetDWord(const char* name, DWORD& value);
  // The buffer is zeroed, then filled with at most `size` bytes.
  bool GetBinary(const char* name, void* buffer, DWORD size);

 private:
  HKEY OpenCurrent();
  bool MayWrite(const char* name, DWORD type);
  bool Write(const char* name, DWORD type, const void* data, DWORD size);
  int Recount();

  bool open_ = false;
  HKEY root_;
  HKEY list_ = nullptr;
  int count_ = 0;
  int cursor_ = 0;
  std::string current_;
  bool eof_ = true;
  bool newRecord_ = false;
  bool edit_ = false;
};

}  // namespace utility
