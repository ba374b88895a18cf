// Per-user device modes: HKCU "Printers\DevModePerUser", one binary DEVMODEW
// a printer, as level 9 of GetPrinter and SetPrinter reads and writes them.
#include "platform/spooler/user_devmode.h"

#include <winspool.h>

#include "platform/spooler/packing.h"
#include "platform/spooler/store.h"

namespace spooler {

namespace {

// Keeps one device mode for each printer of the current user, as a binary registry value named
// after the printer. The registry holds the wide form; both functions convert for ANSI callers, so
// wide and ANSI programs share one setting.
constexpr wchar_t kUserDevModesKey[] = L"Printers\\DevModePerUser";

}  // namespace

BOOL GetPrinterUserDevMode(const std::wstring& printer, BYTE* buf, DWORD size, DWORD* needed, bool wide) {
  std::vector<BYTE> devMode;
  Key key;
  // When the key cannot be opened the vector stays empty, and the record is packed with a null
  // pDevMode instead of the call failing.
  if (key.Open(HKEY_CURRENT_USER, kUserDevModesKey) == ERROR_SUCCESS) devMode = key.Binary(printer.c_str());
  if (!wide) devMode = DevModeWtoA(devMode);
  return PackInto(buf, size, needed, wide, [&](Packer& p) {
    auto* info = reinterpret_cast<PRINTER_INFO_9W*>(p.Fixed(sizeof(PRINTER_INFO_9W)));
    void* packed = devMode.empty() ? nullptr : p.Bytes(devMode.data(), static_cast<DWORD>(devMode.size()));
    if (info) info->pDevMode = static_cast<DEVMODEW*>(packed);
  });
}

BOOL SetPrinterUserDevMode(const std::wstring& printer, const BYTE* info, DWORD command, bool wide) {
  if (!info || command) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const void* given = reinterpret_cast<const PRINTER_INFO_9W*>(info)->pDevMode;
  Key key;
  LONG rc = key.Create(HKEY_CURRENT_USER, kUserDevModesKey);
  if (rc != ERROR_SUCCESS) return SetLastError(rc), FALSE;
  if (!given) {
    // The result of the delete is not looked at, so removing a device mode that was never stored
    // also succeeds.
    RegDeleteValueW(key.get(), printer.c_str());
    return TRUE;
  }
  std::vector<BYTE> devMode = wide ? CopyDevModeW(static_cast<const DEVMODEW*>(given))
                                   : DevModeAtoW(static_cast<const DEVMODEA*>(given));
  // An empty conversion result is refused here, so that it does not replace the stored device
  // mode.
  if (devMode.empty()) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  rc = key.SetBinary(printer.c_str(), devMode.data(), static_cast<DWORD>(devMode.size()));
  if (rc != ERROR_SUCCESS) return SetLastError(rc), FALSE;
  return TRUE;
}

}  // namespace spooler
