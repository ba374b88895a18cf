/*
 * Wraps the Windows registry in three layers: a single open key, a settings key under
 * HKEY_LOCAL_MACHINE that is created when missing, and a list whose records are the subkeys of one
 * key. A list has to be opened first and then positioned with MoveFirst, FindRecord or AddNew,
 * because its value calls work on the record named in current_. Each of those calls opens that
 * record's key and closes it again, so writes reach the registry at once. Key names come from the
 * application's text resources, with built-in fallbacks.
 */
#include "utility/services/registry_store.h"

#include <cstring>
#include <vector>

#include "utility/services/app_hooks.h"

namespace utility {

namespace {

constexpr REGSAM kFullAccess = KEY_ALL_ACCESS;

// Deletes a key with all its subkeys.
bool DeleteTree(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, name.c_str(), 0, kFullAccess, &key) != ERROR_SUCCESS) return false;
  for (;;) {
    char child[256];
    DWORD length = sizeof child;
    // Index 0 is asked for each time because deleting a child moves the next one into its place.
    if (RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Stopping here prevents an endless loop on a child that cannot be deleted; the parent's
    // deletion below then fails too.
    if (!DeleteTree(key, child)) break;
  }
  RegCloseKey(key);
  // RegDeleteKeyA refuses a key that still has subkeys, which is why the children go first.
  return RegDeleteKeyA(parent, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace

std::string ResourceText(UINT id, const char* fallback) {
  std::string text = Hooks().LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}

// ---------------------------------------------------------------- CRegistryKey

CRegistryKey::~CRegistryKey() { Close(); }

// Tests by opening with full access, so a key the user may not fully open also counts as absent.
bool CRegistryKey::Exists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, kFullAccess, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Succeeds for a key that already exists as well. The handle is closed again, so Open must follow
// before values can be used.
bool CRegistryKey::Create(HKEY root, const std::string& path, DWORD options) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, options, kFullAccess, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

bool CRegistryKey::Open(HKEY root, const std::string& path) {
  // Releases a key from an earlier Open; if the new open fails, the object is left closed.
  Close();
  if (RegOpenKeyExA(root, path.c_str(), 0, kFullAccess, &key_) != ERROR_SUCCESS) {
    key_ = nullptr;
    return false;
  }
  root_ = root;
  path_ = path;
  return true;
}

void CRegistryKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

bool CRegistryKey::GetString(const char* name, std::string& text) {
  if (!key_) return false;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
  // The first query gave the size in bytes; the extra zero byte ends the text even if it was
  // stored without a terminator.
  std::vector<char> data(size + 1, 0);
  if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  // Stops at the first zero, so the stored terminator and anything after it stay out of the
  // string.
  text.assign(data.data(), strnlen(data.data(), size));
  return true;
}

bool CRegistryKey::SetString(const char* name, const std::string& text) {
  return key_ && RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool CRegistryKey::GetDWord(const char* name, DWORD& value) {
  if (!key_) return false;
  DWORD type = 0, number = 0, size = sizeof number;
  // Reads into a local, so the caller's value is unchanged when the entry is missing, of another
  // type or of another size.
  if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof number) {
    return false;
  }
  value = number;
  return true;
}

bool CRegistryKey::SetDWord(const char* name, DWORD value) {
  return key_ && RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                     ERROR_SUCCESS;
}

// ---------------------------------------------------------------- CSettingsKey

bool CSettingsKey::Open(const std::string& name) {
  // An empty name means the settings key itself, otherwise a subkey of it.
  std::string path = name.empty() ? GetKeyPath() : GetKeyPath() + "\\" + name;
  if (!Exists(HKEY_LOCAL_MACHINE, path)) Create(HKEY_LOCAL_MACHINE, path);
  return CRegistryKey::Open(HKEY_LOCAL_MACHINE, path);
}

// Unlike GetDWord, this sets the output to 0 on failure. A larger stored number keeps its low
// byte: 300 gives 44.
bool CSettingsKey::GetByte(const char* name, BYTE& value) {
  DWORD number = 0;
  bool found = GetDWord(name, number);
  value = found ? static_cast<BYTE>(number) : 0;
  return found;
}

// Stored as a REG_DWORD, the type that GetByte reads back.
bool CSettingsKey::SetByte(const char* name, BYTE value) { return SetDWord(name, value); }

bool CSettingsKey::GetBool(const char* name, bool& value) {
  DWORD number = 0;
  bool found = GetDWord(name, number);
  value = found && number != 0;
  return found;
}

bool CSettingsKey::SetBool(const char* name, bool value) { return SetDWord(name, value ? 1 : 0); }

std::string CSettingsKey::GetKeyPath() { return ResourceText(kIdsSettingsKey, "Software\\Corvane\\K940 Settings"); }
std::string CSettingsKey::GetSpeedSendEntriesName() { return ResourceText(kIdsSpeedSendEntries, "SpeedSendEntries"); }
std::string CSettingsKey::GetSpeedSendGroupsName() { return ResourceText(kIdsSpeedSendGroups, "SpeedSendGroups"); }
std::string CSettingsKey::GetScanToEntriesName() { return ResourceText(kIdsScanToEntries, "ScanToEntries"); }
std::string CSettingsKey::ListPath(const std::string& list) { return GetKeyPath() + "\\" + list; }

// ---------------------------------------------------------------- CRegRecordList

CRegRecordList::CRegRecordList(HKEY root) : root_(root) {}

CRegRecordList::~CRegRecordList() { Close(); }

// Creates the list's key when it is missing. A list that is already open is refused rather than
// switched to the new path, so Close must come first.
int CRegRecordList::Open(const std::string& path) {
  if (path.empty()) return kListEmptyName;
  if (open_) return kListOpenState;
  if (RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kFullAccess, nullptr, &list_,
                      nullptr) != ERROR_SUCCESS) {
    list_ = nullptr;
    return kListNoKeyInfo;
  }
  if (Recount() < 0) {
    RegCloseKey(list_);
    list_ = nullptr;
    return kListNoKeyInfo;
  }
  open_ = true;
  cursor_ = 0;
  current_.clear();
  // The cursor is 0 but current_ is still empty, so values can be read only after MoveFirst,
  // FindRecord or AddNew.
  eof_ = count_ == 0;
  newRecord_ = edit_ = false;
  return 0;
}

int CRegRecordList::Recount() {
  DWORD subkeys = 0;
  if (RegQueryInfoKeyA(list_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return -1;
  }
  count_ = static_cast<int>(subkeys);
  return count_;
}

int CRegRecordList::Close() {
  if (!open_) return kListOpenState;
  RegCloseKey(list_);
  list_ = nullptr;
  open_ = false;
  count_ = 0;
  cursor_ = 0;
  current_.clear();
  eof_ = true;
  newRecord_ = edit_ = false;
  return 0;
}

// Records are numbered by the registry's enumeration order, not by the digits in their names. An
// empty result means there is no such record, which the Move methods take as the end.
std::string CRegRecordList::GetRecordName(int index) {
  if (!open_ || index < 0) return {};
  char name[256];
  DWORD length = sizeof name;
  if (RegEnumKeyExA(list_, static_cast<DWORD>(index), name, &length, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_SUCCESS) {
    return {};
  }
  return std::string(name, length);
}

void CRegRecordList::MoveFirst() {
  cursor_ = 0;
  current_ = GetRecordName(0);
  eof_ = current_.empty();  // an empty list has no first record to stand on
  edit_ = false;
}

int CRegRecordList::MoveNext() {
  if (count_ > 0 && cursor_ < count_) {
    // Returns the position being left, not the new one. With two records the calls return 0, then
    // 1 while setting eof_, then kListPastEnd.
    int previous = cursor_++;
    current_ = GetRecordName(cursor_);
    if (current_.empty()) eof_ = true;
    return previous;
  }
  eof_ = true;
  return kListPastEnd;
}

// Compares a number stored inside each record, not its position or name. On a match the cursor
// stays on that record, ready for reading or writing; records without the value are passed over.
int CRegRecordList::FindRecord(const char* indexName, int number) {
  MoveFirst();
  while (GetRecordCount() > 0 && !IsEOF()) {
    DWORD index = 0;
    if (GetDWord(indexName, index) && static_cast<int>(index) == number) return cursor();
    MoveNext();
  }
  return kListNotFound;
}

int CRegRecordList::GetFreeRecordNumber() {
  std::string prefix = ResourceText(kIdsRecordPrefix, "Record");
  // Returns the lowest gap: with Record0 and Record2, n = 1 does not open and is returned. If all
  // names from 0 to count_ - 1 exist, they account for every record, so count_ is free.
  for (int n = 0; n < count_; ++n) {
    HKEY key = nullptr;
    std::string name = prefix + std::to_string(n);
    if (RegOpenKeyExA(list_, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return n;
    RegCloseKey(key);
  }
  return count_;
}

int CRegRecordList::AddNew() {
  if (!open_) return kListCreateFailed;
  std::string name = ResourceText(kIdsRecordPrefix, "Record") + std::to_string(GetFreeRecordNumber());
  HKEY key = nullptr;
  if (RegCreateKeyExA(list_, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kFullAccess, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return kListCreateFailed;
  }
  RegCloseKey(key);
  // If the count cannot be read again, the record just made is added by hand.
  if (Recount() < 0) ++count_;
  // The cursor is where the registry enumerates the new record, which is
  // not the old count once names of two digits sort between others.
  cursor_ = count_ - 1;
  // With Record0 to Record10, for example, Record10 is enumerated after Record1, so the cursor
  // becomes 2 and not 10.
  for (int i = 0; i < count_; ++i) {
    if (GetRecordName(i) == name) {
      cursor_ = i;
      break;
    }
  }
  current_ = name;
  eof_ = false;
  // Lets MayWrite accept values that do not exist yet, until Update or Close clears the flag.
  newRecord_ = true;
  return cursor_;
}

// Saves nothing, since the setters have already written; it ends the new-record state, after which
// only existing values can be changed.
void CRegRecordList::Update() { newRecord_ = edit_ = false; }

// Removes the record with its subkeys. The cursor and current_ are not moved, while the records
// after it shift down one index, so position again before going on.
bool CRegRecordList::Delete(int index) {
  std::string name = GetRecordName(index);
  if (name.empty() || !DeleteTree(list_, name)) return false;
  if (count_ > 0) --count_;
  return true;
}

// The caller closes the returned key; null means no open list, no current record or a key that did
// not open.
HKEY CRegRecordList::OpenCurrent() {
  if (!open_ || current_.empty()) return nullptr;
  HKEY key = nullptr;
  if (RegOpenKeyExA(list_, current_.c_str(), 0, kFullAccess, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

// Returns the value's enumeration index, which MayWrite uses to ask for its type. The comparison
// is case-sensitive, although the registry's own value names are not.
int CRegRecordList::FindValue(const char* name) {
  HKEY key = OpenCurrent();
  if (!key) return kListNotFound;
  int found = kListNotFound;
  for (DWORD i = 0;; ++i) {
    char valueName[256];
    DWORD length = sizeof valueName;
    if (RegEnumValueA(key, i, valueName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (std::strcmp(valueName, name) == 0) {
      found = static_cast<int>(i);
      break;
    }
  }
  RegCloseKey(key);
  return found;
}

// An existing record accepts only values it already has, and only with their present type; a new
// record accepts anything.
bool CRegRecordList::MayWrite(const char* name, DWORD type) {
  if (newRecord_) return true;
  int index = FindValue(name);
  if (index < 0) return false;
  HKEY key = OpenCurrent();
  if (!key) return false;
  char valueName[256];
  DWORD length = sizeof valueName, found = REG_NONE;
  LONG result = RegEnumValueA(key, static_cast<DWORD>(index), valueName, &length, nullptr, &found, nullptr, nullptr);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && found == type;
}

bool CRegRecordList::Write(const char* name, DWORD type, const void* data, DWORD size) {
  if (!MayWrite(name, type)) return false;
  HKEY key = OpenCurrent();
  if (!key) return false;
  bool written = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (written) edit_ = true;
  return written;
}

bool CRegRecordList::SetString(const char* name, const std::string& text) {
  char data[kRecordTextSize] = {};
  // Longer text is cut to kRecordTextSize - 1 bytes, so the zeroed buffer always keeps a
  // terminator. The whole buffer is stored, which gives every text value the same size.
  std::memcpy(data, text.data(), text.size() < kRecordTextSize - 1 ? text.size() : kRecordTextSize - 1);
  return Write(name, REG_SZ, data, kRecordTextSize);
}

bool CRegRecordList::SetDWord(const char* name, DWORD value) { return Write(name, REG_DWORD, &value, sizeof value); }

bool CRegRecordList::SetBinary(const char* name, const void* data, DWORD size) {
  return Write(name, REG_BINARY, data, size);
}

bool CRegRecordList::GetString(const char* name, std::string& text) {
  HKEY key = OpenCurrent();
  if (!key) return false;
  char data[kRecordTextSize + 1] = {};
  // The size offered leaves out the buffer's last byte, which stays zero. A stored text longer
  // than kRecordTextSize makes the query fail, and the result is false.
  DWORD type = 0, size = kRecordTextSize;
  LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return false;
  text.assign(data, strnlen(data, size));
  return true;
}

bool CRegRecordList::GetDWord(const char* name, DWORD& value) {
  HKEY key = OpenCurrent();
  if (!key) return false;
  DWORD type = 0, number = 0, size = sizeof number;
  LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof number) return false;
  value = number;
  return true;
}

bool CRegRecordList::GetBinary(const char* name, void* buffer, DWORD size) {
  // Cleared first, so the buffer is all zeros on failure and a shorter stored value is padded with
  // zeros.
  std::memset(buffer, 0, size);
  HKEY key = OpenCurrent();
  if (!key) return false;
  DWORD type = 0, stored = 0;
  LONG result = RegQueryValueExA(key, name, nullptr, &type, nullptr, &stored);
  // At least one byte, so that an empty value still gives the second query a real buffer.
  std::vector<BYTE> data(stored ? stored : 1);
  if (result == ERROR_SUCCESS && type == REG_BINARY) {
    result = RegQueryValueExA(key, name, nullptr, &type, data.data(), &stored);
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_BINARY) return false;
  // Copies the smaller of the two sizes: 20 stored bytes fill a 16-byte buffer with their first
  // 16, and the call still succeeds.
  std::memcpy(buffer, data.data(), stored < size ? stored : size);
  return true;
}

}  // namespace utility
