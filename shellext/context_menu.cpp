// The context menu of one of the suite's printers: one check item that
// turns the printing status window on or off ("StatusWhilePrinting").
#include <windows.h>
#include <shellapi.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "shellext/extension.h"
#include "shellext/registration.h"

namespace shellext {

namespace {

constexpr char kMenuHandlers[] = "Printers\\ShellEx\\ContextMenuHandlers";

// The one printer the shell selected; false for none or several.
bool SelectedPrinter(IDataObject* data, char* name) {
  // The shell hands over the selected printers' names laid out like a list of dropped files, which
  // is why DragQueryFileA can read them. Index 0xFFFFFFFF asks for the count.
  FORMATETC format = {static_cast<CLIPFORMAT>(RegisterClipboardFormatA("PrinterFriendlyName")), nullptr,
                      DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (FAILED(data->GetData(&format, &medium))) return false;
  auto drop = static_cast<HDROP>(medium.hGlobal);
  bool one = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) == 1 && DragQueryFileA(drop, 0, name, MAX_PATH) > 0;
  // The names live in the medium's memory, so it is released only after the last query.
  ReleaseStgMedium(&medium);
  return one;
}

// The printer's driver name through its level-2 information; false when it
// cannot be read.
bool DriverName(HANDLE printer, std::vector<BYTE>* info) {
  // The first call has no buffer and only reports the size needed. The strings of PRINTER_INFO_2
  // lie in the same buffer as the structure, so its pDriverName is valid only as long as `info`
  // is.
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  info->assign(needed, 0);
  return GetPrinterA(printer, 2, info->data(), needed, &needed) != FALSE;
}

// Also false when the stored data is larger than a DWORD. Callers then use the command's default
// value.
bool ReadDword(HANDLE printer, const char* name, DWORD* value) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataA(printer, const_cast<char*>(name), &type, reinterpret_cast<BYTE*>(value), sizeof *value,
                         &needed) == ERROR_SUCCESS;
}

bool WriteDword(HANDLE printer, const char* name, DWORD value) {
  return SetPrinterDataA(printer, const_cast<char*>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                         sizeof value) == ERROR_SUCCESS;
}

}  // namespace

// A row's position is its command's offset from the shell's first id: AddMenuItems hands it out,
// and InvokeCommand and GetCommandString index with it. MF_CHECKED marks a command whose state is
// kept in the printer's data under the value name.
const ContextMenuCommand kContextMenuCommands[2] = {
    {1500, 1501, MF_CHECKED, 1, "StatusWhilePrinting", &OnStatusWhilePrintingChanged},
    {0, 0, 0, 0, nullptr, nullptr},
};

// Reads the default value of the driver's subkey under the given handlers key and compares it with
// the class id, ignoring case. The buffer is zeroed and one byte longer than the size passed, so
// the text stays terminated.
bool HandlerIsOurs(const char* handlersKey, const char* driverName) {
  std::string path = std::string(handlersKey) + "\\" + (driverName ? driverName : "");
  char value[MAX_PATH + 1] = {};
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD size = MAX_PATH;
    RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
  }
  return lstrcmpiA(value, kClassId) == 0;
}

// InvokeCommand calls this through the table after storing the new value. Turning the setting off
// needs no action here, and a printer that cannot be opened still gives S_OK.
HRESULT OnStatusWhilePrintingChanged(DWORD newValue, const CMINVOKECOMMANDINFO*, const char* printerName) {
  if (!newValue) return S_OK;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_READ};
  if (!OpenPrinterA(const_cast<char*>(printerName), &printer, &defaults)) return S_OK;
  CDPrintProcessorUI launcher;
  launcher.OpenStatusWindow(printer, nullptr, 0);
  ClosePrinter(printer);
  return S_OK;
}

STDMETHODIMP PrinterFolderExtension::QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) {
  try {
    return AddMenuItems(menu, index, firstId, lastId, flags);
  } catch (...) {
    // A success code with count 0 tells the shell that no command ids were taken.
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  }
}

HRESULT PrinterFolderExtension::AddMenuItems(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) {
  if ((flags & CMF_DEFAULTONLY) || !data_) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  char name[MAX_PATH + 1] = {};
  if (!SelectedPrinter(data_, name)) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  // InvokeCommand receives only a command offset, so the printer's name is kept here for it.
  lstrcpynA(printer_, name, MAX_PATH);
  HANDLE printer = nullptr;
  if (!OpenPrinterA(printer_, &printer, nullptr)) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  {
    std::vector<BYTE> info;
    // The items are left out only when the driver name was read and its handler is another one. If
    // the driver name cannot be read, the menu is still extended.
    if (DriverName(printer, &info) &&
        !HandlerIsOurs(kMenuHandlers, reinterpret_cast<const PRINTER_INFO_2A*>(info.data())->pDriverName)) {
      ClosePrinter(printer);
      return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    }
  }
  UINT looked = 0;
  bool separated = false;
  CDPrintProcessorUI launcher;
  // `looked` also counts commands skipped for want of a text. The shell needs the highest offset
  // used plus one, so a gap must not lower the result.
  for (UINT offset = 0; offset < kContextMenuCommandCount && offset < lastId - firstId; ++offset, ++looked) {
    const ContextMenuCommand& command = kContextMenuCommands[offset];
    char text[MAX_PATH] = {};
    if (launcher.LoadText(command.textId, text, sizeof text) <= 0) continue;
    UINT itemFlags = command.menuFlags;
    if (itemFlags & MF_CHECKED) {
      DWORD value = 0;
      // A printer without the value is given the default. The check mark follows the local copy,
      // whether or not the write succeeds.
      if (!ReadDword(printer, command.valueName, &value)) {
        value = command.defaultValue;
        WriteDword(printer, command.valueName, value);
      }
      if (value == 0) itemFlags &= ~static_cast<UINT>(MF_CHECKED);
    }
    // The separator waits for the first text that loads, so a menu that gains no item gains no
    // stray line either.
    if (!separated) {
      InsertMenuA(menu, index, MF_SEPARATOR | MF_BYPOSITION, 0, nullptr);
      separated = true;
    }
    InsertMenuA(menu, index + 1, itemFlags | MF_BYPOSITION, firstId + offset, text);
  }
  ClosePrinter(printer);
  return MAKE_HRESULT(SEVERITY_SUCCESS, 0, looked);
}

STDMETHODIMP PrinterFolderExtension::InvokeCommand(CMINVOKECOMMANDINFO* invoke) {
  if (!invoke) return E_INVALIDARG;
  const UINT_PTR verb = reinterpret_cast<UINT_PTR>(invoke->lpVerb);
  // A nonzero high word means the verb is a string pointer rather than an offset; only offsets are
  // served.
  if (HIWORD(verb) != 0 || LOWORD(verb) >= kContextMenuCommandCount) return E_INVALIDARG;
  const ContextMenuCommand& command = kContextMenuCommands[LOWORD(verb)];
  DWORD newValue = 0;
  if (command.menuFlags & MF_CHECKED) {
    HANDLE printer = nullptr;
    // Changing printer data needs administer access. If it is refused, newValue stays 0 and the
    // callback for the status window does nothing.
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (OpenPrinterA(printer_, &printer, &defaults)) {
      DWORD value = 0;
      if (!ReadDword(printer, command.valueName, &value)) value = command.defaultValue;
      // Any nonzero value counts as on: a stored 0 becomes 1, a stored 1 becomes 0, and a missing
      // value with default 1 becomes 0.
      newValue = value == 0 ? 1 : 0;
      WriteDword(printer, command.valueName, newValue);
      ClosePrinter(printer);
    }
  }
  return command.changed ? command.changed(newValue, invoke, printer_) : S_OK;
}

STDMETHODIMP PrinterFolderExtension::GetCommandString(UINT_PTR offset, UINT type, UINT*, CHAR* buffer, UINT size) {
  if (offset >= kContextMenuCommandCount) return E_INVALIDARG;
  if (type != GCS_HELPTEXTA && type != GCS_HELPTEXTW) return E_NOTIMPL;
  if (!buffer || size == 0) return S_OK;
  CDPrintProcessorUI launcher;
  const UINT id = kContextMenuCommands[offset].helpTextId;
  if (type == GCS_HELPTEXTA) {
    buffer[0] = 0;
    launcher.LoadText(id, buffer, static_cast<int>(size));
  } else {
    // For GCS_HELPTEXTW the shell passes a wide buffer through the CHAR pointer, and `size` counts
    // characters, not bytes.
    auto* wide = reinterpret_cast<wchar_t*>(buffer);
    wide[0] = 0;
    launcher.LoadTextW(id, wide, static_cast<int>(size));
  }
  return S_OK;
}

}  // namespace shellext
