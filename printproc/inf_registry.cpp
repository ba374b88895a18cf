// The registry lines of an INF section: root, subkey, value name, flags and
// data, each written as a string value or (odd flags) as a 32-bit number.
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "printproc/driver_installer.h"

namespace installer9x {

namespace {

constexpr DWORD kSectionChars = 1024;
constexpr char kSystemFolderMarker[] = "%11%";
constexpr size_t kRootChars = 4;

HKEY RootOf(const std::string& field) {
  const std::string root = field.substr(0, kRootChars);
  if (SameText(root, "HKLM")) return HKEY_LOCAL_MACHINE;
  if (SameText(root, "HKCU")) return HKEY_CURRENT_USER;
  return HKEY_CLASSES_ROOT;
}

// A decimal or "0x" hexadecimal number that fills the whole text and 32 bits.
bool ParseNumber(const std::string& text, DWORD* value) {
  if (text.empty()) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(digits, &end, hex ? 16 : 10);
  if (*end != '\0' || errno == ERANGE || number > 0xFFFFFFFFull) return false;
  *value = static_cast<DWORD>(number);
  return true;
}

// One line: false when it lacks a field, its flags or number cannot be read,
// or the value cannot be written.
bool WriteLine(const std::string& line) {
  const std::vector<std::string> fields = Fields(line);
  if (fields.size() < 5) return false;
  DWORD flags = 0;
  if (!ParseNumber(fields[3], &flags)) return false;
  std::string data = fields[4];
  if (data.compare(0, sizeof kSystemFolderMarker - 1, kSystemFolderMarker) == 0)
    data = SystemFolder() + data.substr(sizeof kSystemFolderMarker - 1);
  HKEY key;
  if (RegCreateKeyExA(RootOf(fields[0]), fields[1].c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc;
  if (flags & 1) {
    // The number the text gives, as the 4 bytes of a REG_DWORD.
    DWORD number = 0;
    rc = ParseNumber(Trim(data), &number)
             ? RegSetValueExA(key, fields[2].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number)
             : ERROR_INVALID_DATA;
  } else {
    rc = RegSetValueExA(key, fields[2].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1));
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

bool WriteInfRegistry(const std::string& inf, const std::string& section) {
  bool ok = true;
  for (const std::string& line : SectionLines(inf, section.c_str(), kSectionChars))
    if (!WriteLine(line)) ok = false;
  return ok;
}

}  // namespace installer9x
