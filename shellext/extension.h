// The shell extension's one COM class, at once the context-menu handler and
// the copy hook of the suite's printers in the Printers folder, and its
// class factory.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

namespace shellext {

// Process-wide counts of live objects and factories (DllCanUnloadNow).
LONG LiveObjects();
LONG LiveFactories();

// One command of the context menu: a check item bound to a DWORD printer-data value.
struct ContextMenuCommand {
  UINT textId;      // menu text in the string library
  UINT helpTextId;  // help text
  UINT menuFlags;   // MF_CHECKED: a check item bound to the value
  DWORD defaultValue;
  const char* valueName;
  HRESULT (*changed)(DWORD newValue, const CMINVOKECOMMANDINFO* invoke, const char* printer);
};
extern const ContextMenuCommand kContextMenuCommands[2];  // one command, then an all-zero record
inline constexpr UINT kContextMenuCommandCount = 1;

// Turning the status window on opens it at once while the printer has jobs.
HRESULT OnStatusWhilePrintingChanged(DWORD newValue, const CMINVOKECOMMANDINFO* invoke, const char* printer);

// Whether HKCR "<handlers>\<driver>" names this extension's class.
bool HandlerIsOurs(const char* handlersKey, const char* driverName);

class PrinterFolderExtension : public ICopyHookA, public IShellExtInit, public IContextMenu {
 public:
  PrinterFolderExtension();
  virtual ~PrinterFolderExtension();
  PrinterFolderExtension(const PrinterFolderExtension&) = delete;
  PrinterFolderExtension& operator=(const PrinterFolderExtension&) = delete;

  // IUnknown (shared by the three interfaces)
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // ICopyHookA
  STDMETHODIMP_(UINT) CopyCallback(HWND window, UINT operation, UINT flags, LPCSTR source, DWORD sourceAttributes,
                                   LPCSTR target, DWORD targetAttributes) override;
  // IShellExtInit
  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY programKey) override;
  // IContextMenu
  STDMETHODIMP QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) override;
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* invoke) override;
  STDMETHODIMP GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, CHAR* buffer, UINT size) override;

 private:
  // The work of QueryContextMenu and CopyCallback (which catch what it throws).
  HRESULT AddMenuItems(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags);
  UINT JudgeDelete(UINT operation, LPCSTR source);

  IDataObject* data_ = nullptr;
  volatile LONG references_ = 0;
  char printer_[MAX_PATH] = {};
};

class PrinterFolderExtensionFactory : public IClassFactory {
 public:
  PrinterFolderExtensionFactory();
  virtual ~PrinterFolderExtensionFactory();
  PrinterFolderExtensionFactory(const PrinterFolderExtensionFactory&) = delete;
  PrinterFolderExtensionFactory& operator=(const PrinterFolderExtensionFactory&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  volatile LONG references_ = 0;
};

// The extension's class, as 16 raw bytes.
extern const GUID kExtensionClass;

}  // namespace shellext
