// The copy hook: deleting the last of the suite's printers in the Printers
// folder starts the suite's uninstaller instead, and the shell's own
// deletion of that printer is refused. Anything it cannot judge goes on.
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "setup/common/uninstall_entry.h"
#include "shellext/extension.h"

namespace shellext {

namespace {

constexpr char kCopyHookHandlers[] = "Printers\\shellex\\CopyHookHandlers";
constexpr UINT kPrinterDelete = 0x13;  // PO_DELETE

// Level-2 information, size first; empty when it cannot be read.
std::vector<BYTE> Info2(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> bytes(needed);
  if (!GetPrinterA(printer, 2, bytes.data(), needed, &needed)) return {};
  return bytes;
}

// No other local printer has this printer's driver; true also when the list
// cannot be read.
bool LastOfItsDriver(const char* name, const char* driver) {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return true;
  std::vector<BYTE> bytes(needed);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, bytes.data(), needed, &needed, &count)) return true;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(bytes.data());
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2A& other = printers[i];
    if (other.pPrinterName && other.pDriverName && lstrcmpiA(other.pPrinterName, name) != 0 &&
        lstrcmpiA(other.pDriverName, driver) == 0)
      return false;
  }
  return true;
}

}  // namespace

STDMETHODIMP_(UINT) PrinterFolderExtension::CopyCallback(HWND, UINT operation, UINT, LPCSTR source, DWORD, LPCSTR,
                                                         DWORD) {
  try {
    return JudgeDelete(operation, source);
  } catch (...) {
    return IDYES;
  }
}

UINT PrinterFolderExtension::JudgeDelete(UINT operation, LPCSTR source) {
  if (operation != kPrinterDelete || !source) return IDYES;
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<char*>(source), &printer, nullptr)) return IDYES;
  UINT answer = IDYES;
  std::vector<BYTE> bytes = Info2(printer);
  const auto* info = bytes.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2A*>(bytes.data());
  if (info && info->pDriverName && HandlerIsOurs(kCopyHookHandlers, info->pDriverName) &&
      LastOfItsDriver(info->pPrinterName ? info->pPrinterName : source, info->pDriverName) &&
      setup::StartUninstaller())
    answer = IDNO;  // the uninstaller removes the printers
  ClosePrinter(printer);
  return answer;
}

}  // namespace shellext
