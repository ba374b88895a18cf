// CVVJShEx as the shell uses it: created through COM, its context menu for
// one of the suite's printers (the status-window check item), its help
// text, and its copy hook (deleting the last of the suite's printers starts
// the uninstaller instead). Runs in bin/uitest beside the properties
// program's stand-in, which the status window starts.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "launcher/launcher.h"
#include "launcher/test/launcher_fixture.h"
#include "platform/spooler/testing/spooler_testing.h"

using launcher_testing::DoubleLog;
using launcher_testing::TestSetup;

namespace {

// The same class id twice: as text for the registry and, below, as the GUID passed to COM.
constexpr char kClassIdText[] = "{7c31e0a2-5b94-4d1e-9f27-3a86c4d05e19}";
constexpr GUID kClass = {0x7c31e0a2, 0x5b94, 0x4d1e, {0x9f, 0x27, 0x3a, 0x86, 0xc4, 0xd0, 0x5e, 0x19}};
constexpr GUID kIContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kICopyHookA = {0x000214EF, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// Menu ids start here, while commands are invoked by their offset from it: offset 0 is the item
// with id 100.
constexpr UINT kFirstId = 100;

// The extension's time runs 20 times faster on a PC (the status window's job
// watch polls every 100 ms), set before the library first asks its clock.
HMODULE Extension() {
  // The static is set up on the first call, so the library is loaded once and stays loaded for all
  // tests. The environment variable has to be set before LoadLibraryA. A failed load is kept as
  // null.
  static HMODULE module = [] {
    SetEnvironmentVariableA("K940_CLOCK_SCALE", std::to_string(ClockScaleWithProgramStarts(20)).c_str());
    return LoadLibraryA("CVVJShEx.dll");
  }();
  return module;
}

template <typename Fn>
Fn Export(const char* name) {
  // Gives null when the library or the export is absent, so callers check the result before
  // calling it.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Extension(), name)));
}

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using ServerFn = HRESULT(WINAPI*)();

// What the Printers folder hands an extension: the selected printers'
// names as a dropped-file list under "PrinterFriendlyName".
class PrinterSelection : public IDataObject {
 public:
  // Lives on the test's stack with one reference of its own. Release just counts down and deletes
  // nothing, so a test can read afterwards whether the extension gave back what it took.
  explicit PrinterSelection(std::vector<std::string> names) : names_(std::move(names)) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDataObject)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // Ids of registered formats are handed out at run time, but the same name yields the same id
    // throughout the session, so asking by name here matches what the extension asks for.
    if (format->cfFormat != RegisterClipboardFormatA("PrinterFriendlyName") || !(format->tymed & TYMED_HGLOBAL))
      return DV_E_FORMATETC;
    // The header, each name with its terminating null, and one more null that ends the list. For
    // the names "A" and "BC" that is 20 + 2 + 3 + 1 = 26 bytes.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& name : names_) bytes += name.size() + 1;
    // GHND zeroes the memory. That supplies the final null of the list and leaves fWide at 0,
    // which marks the names as ANSI. An empty selection is thus a list holding just its end mark.
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset from the start of the structure to the first name.
    drop->pFiles = sizeof(DROPFILES);
    char* text = reinterpret_cast<char*>(drop + 1);
    for (const std::string& name : names_) {
      std::memcpy(text, name.c_str(), name.size() + 1);
      text += name.size() + 1;
    }
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // With no release object, whoever receives the medium has to free the memory.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  ULONG references() const { return references_; }

 private:
  std::vector<std::string> names_;
  ULONG references_ = 1;
};

// An extension object made through the library's class factory.
template <typename Interface>
Interface* NewExtension(const GUID& iid) {
  // Follows the route COM takes: the exported function gives a factory and the factory gives the
  // object. The caller owns the one reference returned and must release it.
  auto getClassObject = Export<GetClassObjectFn>("DllGetClassObject");
  IClassFactory* factory = nullptr;
  if (!getClassObject || FAILED(getClassObject(kClass, kIClassFactory, reinterpret_cast<void**>(&factory))))
    return nullptr;
  void* object = nullptr;
  // The result is not checked because CreateInstance clears object before anything can fail, so a
  // refusal comes back as null.
  factory->CreateInstance(nullptr, iid, &object);
  factory->Release();
  // The void pointer already points to the interface named by iid, so Interface has to be that
  // same interface; the cast adjusts nothing.
  return static_cast<Interface*>(object);
}

// A printer of the test's own whose driver counts as the suite's: its
// handler keys name the extension's class (a suite printer's driver is
// "Corvane K940"; the test's own driver name keeps other programs' printers
// out of its counts).
class SuitePrinter {
 public:
  // With suite false the handler keys are left out, which makes the printer one of a foreign
  // driver.
  explicit SuitePrinter(const std::wstring& prefix, bool suite = true) : setup_(prefix, {{kPageGroupStatus, 1}}) {
    if (!suite) return;
    // The spelling "ShellEx" differs from the "shellex" used when registering, but registry key
    // names ignore case.
    for (const char* handlers : {"Printers\\ShellEx\\ContextMenuHandlers\\", "Printers\\shellex\\CopyHookHandlers\\"}) {
      std::string key = handlers + setup_.driver();
      // RegSetValueA creates the subkey if needed and sets its default value. Its size leaves out
      // the terminating null, hence the - 1.
      RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, kClassIdText, sizeof kClassIdText - 1);
      keys_.push_back(key);
    }
  }
  ~SuitePrinter() {
    // The key names were stored when written, so exactly those keys are removed, each with
    // whatever is beneath it.
    for (const std::string& key : keys_) SHDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
  }
  TestSetup& setup() { return setup_; }
  const std::string& name() const { return setup_.printer(); }

 private:
  TestSetup setup_;
  std::vector<std::string> keys_;
};

// What the extension added to an empty menu. The defaults stand when no object could be created,
// and E_FAIL then fails the tests' comparison of the result.
struct Menu {
  HRESULT result = E_FAIL;
  int items = 0;
  std::string text;
  UINT state = 0;
};

// Goes through the shell's steps for a right click: create the object, hand it the selection,
// switch to its menu interface and let it fill a popup menu.
Menu QueryMenu(const std::vector<std::string>& selection) {
  Menu menu;
  IShellExtInit* init = NewExtension<IShellExtInit>(kIShellExtInit);
  if (!init) return menu;
  // Declared here so that it outlives the extension, which keeps a pointer to it until its last
  // Release.
  PrinterSelection data(selection);
  init->Initialize(nullptr, &data, nullptr);
  IContextMenu* context = nullptr;
  init->QueryInterface(kIContextMenu, reinterpret_cast<void**>(&context));
  HMENU popup = CreatePopupMenu();
  // Offers the ids 100 to 110; the item is expected at the first of them.
  menu.result = context->QueryContextMenu(popup, 0, kFirstId, kFirstId + 10, CMF_NORMAL);
  menu.items = GetMenuItemCount(popup);
  char text[MAX_PATH] = {};
  if (GetMenuStringA(popup, kFirstId, text, MAX_PATH, MF_BYCOMMAND) > 0) menu.text = text;
  // For an id not in the menu this gives 0xFFFFFFFF, in which MF_CHECKED is set too. A test that
  // expects an unchecked item therefore also fails when the item is missing.
  menu.state = GetMenuState(popup, kFirstId, MF_BYCOMMAND);
  DestroyMenu(popup);
  context->Release();
  // Both pointers belong to one object with one count, so this second Release destroys it. Its
  // destructor releases the data object, which the check below relies on.
  init->Release();
  EXPECT_EQ(1u, data.references()) << "the data object's reference is given back";
  return menu;
}

// Chooses the menu command for one printer in a fresh object. The verb is either a text or,
// through MAKEINTRESOURCEA, a command offset.
HRESULT Invoke(const std::string& printer, LPCSTR verb) {
  IShellExtInit* init = NewExtension<IShellExtInit>(kIShellExtInit);
  if (!init) return E_FAIL;
  PrinterSelection data({printer});
  init->Initialize(nullptr, &data, nullptr);
  IContextMenu* context = nullptr;
  init->QueryInterface(kIContextMenu, reinterpret_cast<void**>(&context));
  HMENU popup = CreatePopupMenu();
  // The menu is queried before the command is invoked, as the shell does it. The popup can go
  // before the invocation, because the command is named by its offset and not by the menu.
  context->QueryContextMenu(popup, 0, kFirstId, kFirstId + 10, CMF_NORMAL);
  DestroyMenu(popup);
  // Sets cbSize and leaves the remaining fields zero, so there is no owner window, parameter or
  // folder.
  CMINVOKECOMMANDINFO invoke = {sizeof invoke};
  invoke.lpVerb = verb;
  HRESULT result = context->InvokeCommand(&invoke);
  context->Release();
  init->Release();
  return result;
}

std::string Text(UINT id) { return launcher_testing::StringLibraryText(id); }

TEST(ShellExtension, ClassFactoryAndUnloading) {
  auto getClassObject = Export<GetClassObjectFn>("DllGetClassObject");
  auto canUnload = Export<ServerFn>("DllCanUnloadNow");
  ASSERT_TRUE(getClassObject && canUnload);
  // Starts as a non-null pointer so that the check for null shows that the call cleared it.
  void* out = reinterpret_cast<void*>(1);
  // An interface id serves as a class id that the library does not know.
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject(kIContextMenu, kIClassFactory, &out));
  EXPECT_EQ(nullptr, out);
  // Holds if the objects and factories of earlier tests have all been released, since the counts
  // cover the whole process.
  EXPECT_EQ(S_OK, canUnload());
  IContextMenu* object = NewExtension<IContextMenu>(kIContextMenu);
  ASSERT_NE(nullptr, object);
  // The factory was already released in NewExtension, so it is the object alone that keeps the
  // library in use.
  EXPECT_EQ(S_FALSE, canUnload());
  // The three interfaces are one object.
  ICopyHookA* hook = nullptr;
  // The walk goes from the menu to the hook and from there to IUnknown, so it also shows that each
  // interface leads on to the others.
  ASSERT_EQ(S_OK, object->QueryInterface(kICopyHookA, reinterpret_cast<void**>(&hook)));
  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK, hook->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, unknown->QueryInterface(IID_IDataObject, &none));
  EXPECT_EQ(nullptr, none);
  // Three references are open, one from NewExtension and two from the successful queries. After
  // the third Release the object is destroyed and the library may be unloaded again.
  unknown->Release();
  hook->Release();
  object->Release();
  EXPECT_EQ(S_OK, canUnload());
}

// Registered, the class is made by COM from the library's registered path.
TEST(ShellExtension, RegisteredClassIsCreatedThroughCom) {
  auto registerServer = Export<ServerFn>("DllRegisterServer");
  auto unregisterServer = Export<ServerFn>("DllUnregisterServer");
  ASSERT_TRUE(registerServer && unregisterServer);
  HKEY approved;
  // Registration opens the approval key without creating it, so the test makes sure that it
  // exists.
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &approved, nullptr));
  RegCloseKey(approved);
  ASSERT_EQ(S_OK, registerServer());
  // Registering over an existing registration has to succeed as well.
  ASSERT_EQ(S_OK, registerServer());
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IContextMenu* menu = nullptr;
  // Here COM finds the library through the InProcServer32 path just written, not through the
  // exports used in the other tests.
  EXPECT_EQ(S_OK, CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kIContextMenu,
                                   reinterpret_cast<void**>(&menu)));
  // The object has to be released before CoUninitialize, which may unload the library that holds
  // its code.
  if (menu) menu->Release();
  CoUninitialize();
  EXPECT_EQ(S_OK, unregisterServer());
  // Nothing is left to remove the second time, which still counts as success.
  EXPECT_EQ(S_OK, unregisterServer());
}

TEST(ContextMenu, OnlyOneSuitePrinterGetsTheItem) {
  SuitePrinter a(L"ShellExt one"), b(L"ShellExt two");
  SuitePrinter other(L"ShellExt other", false);
  // Two printers of the suite, then no printer, then one printer of a foreign driver.
  for (const auto& selection : std::vector<std::vector<std::string>>{{a.name(), b.name()}, {}, {other.name()}}) {
    Menu menu = QueryMenu(selection);
    // The code part of the result tells the shell how many menu ids were used; here it is 0, and
    // the call is still a success.
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0), menu.result) << selection.size();
    EXPECT_EQ(0, menu.items);
  }
}

TEST(ContextMenu, CheckItemFollowsTheStatusSetting) {
  SuitePrinter printer(L"ShellExt check");
  // Without the value: checked, and the default 1 written.
  Menu menu = QueryMenu({printer.name()});
  // The code is 1 although two entries were added, because the separator uses up no id.
  EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1), menu.result);
  EXPECT_EQ(2, menu.items);  // a separator and the item
  EXPECT_EQ(Text(1500), menu.text);
  EXPECT_TRUE(menu.state & MF_CHECKED);
  EXPECT_EQ(1u, printer.setup().PrinterDword("StatusWhilePrinting", 99));

  // Invoking a checked item turns it off and starts nothing.
  DoubleLog log;
  log.SetScript("stay");
  // Offset 0 means the item with id 100. The query inside Invoke finds the value 1 written above,
  // so the command switches it to 0.
  EXPECT_EQ(S_OK, Invoke(printer.name(), MAKEINTRESOURCEA(0)));
  EXPECT_EQ(0u, printer.setup().PrinterDword("StatusWhilePrinting", 99));
  // The stored 0 has to survive another query; the default is for a printer without the value.
  EXPECT_FALSE(QueryMenu({printer.name()}).state & MF_CHECKED);
  EXPECT_TRUE(log.Empty());

  // Commands are accepted by offset alone, and 0 is the one valid offset, so a text verb and
  // offset 1 are both refused.
  EXPECT_EQ(E_INVALIDARG, Invoke(printer.name(), "open"));
  EXPECT_EQ(E_INVALIDARG, Invoke(printer.name(), MAKEINTRESOURCEA(1)));
}

// Turning the item on while a job is open opens the status window, which
// closes when the job ends.
TEST(ContextMenu, TurningStatusOnOpensTheStatusWindowWhileAJobRuns) {
  SuitePrinter printer(L"ShellExt status");
  // Starts from off, so that invoking the command turns the setting on.
  printer.setup().SetPrinterDword("StatusWhilePrinting", 0);
  DoubleLog log;
  log.SetScript("stay");
  // The job has to be open before the command runs, because turning the setting on opens the
  // window only while the printer has jobs.
  ASSERT_NE(0u, printer.setup().StartJob());
  EXPECT_EQ(S_OK, Invoke(printer.name(), MAKEINTRESOURCEA(0)));
  EXPECT_EQ(1u, printer.setup().PrinterDword("StatusWhilePrinting", 99));
  ASSERT_TRUE(log.WaitForLine("arg /STSONLY", Patient(10000)));
  printer.setup().EndJob();
  // Either way of closing is accepted; what matters is that the end of the job leads to one of
  // them.
  EXPECT_TRUE(log.WaitForAnyLine({"closed by WM_CLOSE", "closed by event"}, Patient(20000)));
}

TEST(ContextMenu, HelpTextInBothForms) {
  // Initialize is not called: the help text does not depend on a selected printer.
  IContextMenu* menu = NewExtension<IContextMenu>(kIContextMenu);
  ASSERT_NE(nullptr, menu);
  char ansi[MAX_PATH] = {};
  EXPECT_EQ(S_OK, menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, ansi, MAX_PATH));
  EXPECT_EQ(Text(1501), ansi);
  wchar_t wide[MAX_PATH] = {};
  // The wide form goes through the same CHAR pointer, and the size counts characters, not bytes.
  EXPECT_EQ(S_OK, menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), MAX_PATH));
  // Compares just the lengths, which agree as long as each character of the text takes one byte in
  // the ANSI form.
  EXPECT_EQ(Text(1501).size(), std::wcslen(wide));
  EXPECT_EQ(E_NOTIMPL, menu->GetCommandString(0, GCS_VERBA, nullptr, ansi, MAX_PATH));
  // Offset 1 lies past the single command.
  EXPECT_EQ(E_INVALIDARG, menu->GetCommandString(1, GCS_HELPTEXTA, nullptr, ansi, MAX_PATH));
  menu->Release();
}

// ---------------------------------------------------------------- copy hook

constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";
// The printer operations that the shell passes to a copy hook, PO_DELETE and PO_RENAME in
// shellapi.h.
constexpr UINT kDelete = 0x13, kRename = 0x14;

// The machine's uninstall entry for the test, kept aside under HKCU while
// the test runs and put back after it.
class UninstallEntryForTest {
 public:
  // Copies an existing entry aside and then deletes the original, so the test starts without one
  // whatever is installed on the machine.
  UninstallEntryForTest() {
    HKEY key;
    // Remembered for the destructor, which puts an entry back only if there was one.
    had_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (had_) {
      HKEY saved = nullptr;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, kSavedKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &saved, nullptr) ==
          ERROR_SUCCESS) {
        SHCopyKeyA(key, nullptr, saved, 0);
        RegCloseKey(saved);
      }
      RegCloseKey(key);
    }
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  }
  ~UninstallEntryForTest() {
    // The test's entry goes first, so that none of its values mix with the restored ones.
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    if (!had_) return;
    HKEY saved = nullptr, key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSavedKey, 0, KEY_READ, &saved) == ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS)
      SHCopyKeyA(saved, nullptr, key, 0);
    // Either handle can still be null here, as the second open is skipped when the first fails.
    if (key) RegCloseKey(key);
    if (saved) RegCloseKey(saved);
    SHDeleteKeyA(HKEY_CURRENT_USER, kSavedKey);
  }
  // An empty display name removes the value instead of storing an empty text. A failed ASSERT in
  // here leaves Set but not the test that called it.
  void Set(const std::string& displayName, const std::string& command) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    if (displayName.empty())
      RegDeleteValueA(key, "DisplayName");
    else
      RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(displayName.c_str()),
                     static_cast<DWORD>(displayName.size() + 1));
    RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
  }

 private:
  static constexpr char kSavedKey[] = "Software\\K940 tests\\saved uninstall entry";
  bool had_ = false;
};

// Asks a fresh hook about one operation on a printer. IDYES lets the shell go on, IDNO stops it.
UINT CopyCallback(const std::string& printer, UINT operation) {
  ICopyHookA* hook = NewExtension<ICopyHookA>(kICopyHookA);
  // 0 is neither IDYES nor IDNO, so a failed creation matches no expected answer.
  if (!hook) return 0;
  UINT answer = hook->CopyCallback(nullptr, operation, 0, printer.c_str(), 0, nullptr, 0);
  hook->Release();
  return answer;
}

TEST(CopyHook, DeletingTheLastSuitePrinterStartsTheUninstaller) {
  UninstallEntryForTest entry;
  DoubleLog log;
  log.SetScript("exit");
  // The properties program's stand-in plays the uninstaller: it logs its start.
  const std::string uninstaller = "\"" + launcher_testing::ProgramFolder() + "CVTSYUI.exe\" /UNINSTALL";
  entry.Set("Corvane K940", uninstaller);
  SuitePrinter printer(L"ShellExt hook");
  {
    // A second printer of the same driver: not the last one.
    spooler_testing::TestPrinter second;
    second.name = spooler_testing::UniqueName(L"ShellExt hook second");
    // Widens the driver name character by character, which is right for plain ASCII names. The
    // same driver makes this printer count beside the first.
    second.driver = std::wstring(printer.setup().driver().begin(), printer.setup().driver().end());
    second.port = L"K940HOOK:";
    ASSERT_TRUE(spooler_testing::CreatePrinter(second));
    EXPECT_EQ(static_cast<UINT>(IDYES), CopyCallback(printer.name(), kDelete));
    // Deleted again, so that the first printer is the last of its driver from here on.
    spooler_testing::DeletePrinter(second.name);
  }
  EXPECT_TRUE(log.Empty());
  // The same last printer, but a rename: the operation decides, not just the count.
  EXPECT_EQ(static_cast<UINT>(IDYES), CopyCallback(printer.name(), kRename));
  // IDNO keeps the shell from deleting the printer, since the uninstaller takes over. The printer
  // thus still exists for the next step.
  EXPECT_EQ(static_cast<UINT>(IDNO), CopyCallback(printer.name(), kDelete));
  EXPECT_TRUE(log.WaitForLine("arg /UNINSTALL", Patient(10000)));

  // Without a display name the shell deletes the printer itself.
  log.Clear();
  entry.Set("", uninstaller);
  EXPECT_EQ(static_cast<UINT>(IDYES), CopyCallback(printer.name(), kDelete));
  EXPECT_TRUE(log.Empty());

  // Another driver's printer is none of the hook's business.
  SuitePrinter other(L"ShellExt hook other", false);
  // The display name is back, so the driver is the one remaining reason for the hook to stand
  // aside.
  entry.Set("Corvane K940", uninstaller);
  EXPECT_EQ(static_cast<UINT>(IDYES), CopyCallback(other.name(), kDelete));
}

}  // namespace
