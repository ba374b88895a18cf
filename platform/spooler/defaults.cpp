// The user's default printer, kept where Windows NT keeps it (HKCU
// Software\Microsoft\Windows NT\CurrentVersion\Windows, "Device" =
// "<printer>,winspool,<port>").
#include <windows.h>
#include <winspool.h>

#include <string>

#include "platform/spooler/store.h"

using namespace spooler;

namespace {

constexpr wchar_t kWindowsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr wchar_t kDeviceValue[] = L"Device";

BOOL SetDefaultPrinterCommon(const std::wstring& wanted) {
  std::wstring name = wanted;
  if (name.empty()) {
    // No name: the first printer there is, as Windows does.
    auto names = PrinterNames();
    if (names.empty()) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
    name = names.front();
  }
  PrinterRecord record;
  if (!ReadPrinter(name, &record)) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
  Key key;
  LONG rc = key.Create(HKEY_CURRENT_USER, kWindowsKey);
  if (rc == ERROR_SUCCESS) rc = key.SetString(kDeviceValue, record.name + L",winspool," + record.port);
  if (rc != ERROR_SUCCESS) return SetLastError(rc), FALSE;
  return TRUE;
}

// The default printer's name; empty when none is set.
std::wstring DefaultPrinter() {
  Key key;
  if (key.Open(HKEY_CURRENT_USER, kWindowsKey) != ERROR_SUCCESS) return {};
  std::wstring device = key.String(kDeviceValue);
  return device.substr(0, device.find(L','));
}

// pcch counts characters with the terminating NUL, in the caller's set.
template <class Ch>
BOOL GetDefaultPrinterCommon(Ch* buffer, DWORD* chars) {
  if (!chars) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::wstring name = DefaultPrinter();
  if (name.empty()) return SetLastError(ERROR_FILE_NOT_FOUND), FALSE;
  std::basic_string<Ch> text;
  if constexpr (sizeof(Ch) == 2)
    text = name;
  else
    text = Narrow(name.c_str());
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || *chars < needed) {
    *chars = needed;
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  memcpy(buffer, text.c_str(), needed * sizeof(Ch));
  *chars = needed;
  return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI SetDefaultPrinterW(LPCWSTR printer) { return SetDefaultPrinterCommon(printer ? printer : L""); }
BOOL WINAPI SetDefaultPrinterA(LPCSTR printer) { return SetDefaultPrinterCommon(Widen(printer)); }
BOOL WINAPI GetDefaultPrinterW(LPWSTR buffer, LPDWORD chars) { return GetDefaultPrinterCommon(buffer, chars); }
BOOL WINAPI GetDefaultPrinterA(LPSTR buffer, LPDWORD chars) { return GetDefaultPrinterCommon(buffer, chars); }

}  // extern "C"
