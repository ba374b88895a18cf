// The driver's property pages through the spooler's DocumentPropertiesW and
// PrinterPropertiesW, and through sheets of the test's own (with a parent
// window and an extra page), with the properties program's stand-in playing
// the user. The same program runs twice: with the whole string library (the
// Summary page) and, with K940_PAGES_SETUP_PAGE=1, with a string library
// lacking text 1015 (the Setup page).
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <winddiui.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/devmode.h"
#include "common/testing/patience.h"
#include "common/testing/wine_version.h"
#include "common/testing/window_capture.h"
#include "driverui/ddi_ui.h"
#include "launcher/test/launcher_fixture.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;
using launcher_testing::DoubleLog;

namespace {

constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";
// Offsets in the exchange file (the 618-byte ANSI record).
constexpr int kCopiesOffset = 54, kOrientationOffset = 44;

bool SetupPageRun() {
  char value[8] = {};
  return GetEnvironmentVariableA("K940_PAGES_SETUP_PAGE", value, sizeof value) && value[0] == '1';
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

int TempFilesNamedCV() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((std::string(folder) + "CV*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do ++count;
  while (FindNextFileA(search, &found));
  FindClose(search);
  return count;
}

// The program's driver folder and printer (whose driver's configuration file
// is TsyUiNT), made once.
class PagesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "k940-pages-" + std::to_string(GetCurrentProcessId());
    SetEnvironmentVariableA("K940_PRINTER_DRIVER_DIR", root_.c_str());
    const std::string three = root_ + "\\w32x86\\3\\";
    SHCreateDirectoryExA(nullptr, three.c_str(), nullptr);
    const std::string from = ProgramFolder();
    for (const char* file : {"TsyUiNT.dll", "CVVJTSY.INI", "CVTSYUI.exe"})
      CopyFileA((from + file).c_str(), (three + file).c_str(), FALSE);
    const std::string strings = SetupPageRun() ? from + "nosummary\\CVtsystr.dll" : from + "CVtsystr.dll";
    CopyFileA(strings.c_str(), (three + "CVtsystr.dll").c_str(), FALSE);

    // Printer initialisation asks nobody when the suite's setup installed it.
    HKEY key;
    hadUninstallKey_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (hadUninstallKey_) RegCloseKey(key);
    if (!hadUninstallKey_ && RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr) == ERROR_SUCCESS)
      RegCloseKey(key);
    char name[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (GetDefaultPrinterA(name, &size)) defaultPrinter_ = name;

    printer.name = UniqueName(L"Pages");
    printer.driver = UniqueName(L"Pages driver");
    printer.port = L"K940PAGES:";
    printer.files.configFile = L"TsyUiNT.dll";
    printer.files.driverPath = L"TsyUiNT.dll";
    created = CreatePrinter(printer);
    driverKey_ = "Software\\Corvane\\" + Narrow(printer.driver);
    RegSetValueA(HKEY_CLASSES_ROOT, (driverKey_ + "\\Document Properties\\020\\DllName").c_str(), REG_SZ, "D1.dll", 6);
  }
  void TearDown() override {
    DeletePrinter(printer.name);
    SHDeleteKeyA(HKEY_CLASSES_ROOT, driverKey_.c_str());
    if (!hadUninstallKey_) SHDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    if (!defaultPrinter_.empty()) SetDefaultPrinterA(defaultPrinter_.c_str());
  }

  static inline TestPrinter printer;
  static inline bool created = false;

 private:
  std::string root_, driverKey_, defaultPrinter_;
  bool hadUninstallKey_ = false;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PagesEnvironment);

struct TitleSearch {
  const std::wstring* text;
  HWND hit;
};

BOOL CALLBACK MatchTitle(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<TitleSearch*>(p);
  wchar_t text[512] = L"";
  GetWindowTextW(w, text, 512);
  if (*s->text != text) return TRUE;
  s->hit = w;
  return FALSE;
}

BOOL CALLBACK ContainsText(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<TitleSearch*>(p);
  wchar_t text[512] = L"";
  GetWindowTextW(w, text, 512);
  if (!wcsstr(text, s->text->c_str())) return TRUE;
  s->hit = w;
  return FALSE;
}

HWND FindTopWindow(const std::wstring& title) {
  TitleSearch search{&title, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.hit;
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD ms) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < Patient(ms); Sleep(50))
    if (condition()) return true;
  return condition();
}

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PagesEnvironment::created);
    name_ = PagesEnvironment::printer.name;
    ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, nullptr));
    tempFiles_ = TempFilesNamedCV();
    // The record sent to the sheet: the printer's own with two copies.
    ASSERT_EQ(1, DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(&sent_), nullptr,
                                     DM_OUT_BUFFER));
    sent_.dmPublic.dmCopies = 2;
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    EXPECT_EQ(tempFiles_, TempFilesNamedCV()) << "exchange files left behind";
  }
  std::wstring SheetTitle() const { return name_ + L" Printing Preferences"; }

  // DocumentPropertiesW with a prompt on a thread of its own.
  struct Preferences {
    std::thread thread;
    std::atomic<LONG> answer{-100};
    std::atomic<bool> done{false};
    EXTDEVMODEW out = {};
    EXTDEVMODEW in = {};
  };
  void StartPreferences(Preferences* p) {
    p->in = sent_;
    p->out = {};
    p->thread = std::thread([this, p] {
      p->answer = DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(&p->out),
                                      reinterpret_cast<DEVMODEW*>(&p->in), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
      p->done = true;
    });
  }
  bool Finish(Preferences* p) {
    bool ended = WaitFor([p] { return p->done.load(); }, 20000);
    if (!ended) {
      if (HWND sheet = FindTopWindow(SheetTitle())) PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      WaitFor([p] { return p->done.load(); }, 10000);
    }
    if (p->done) p->thread.join(); else p->thread.detach();
    return ended;
  }

  std::wstring name_;
  HANDLE printer_ = nullptr;
  EXTDEVMODEW sent_ = {};
  int tempFiles_ = 0;
  DoubleLog log_;
};

std::string Script(const char* verb, int copies, int orientation = 0) {
  std::string script = std::string(verb) + ":" + std::to_string(kCopiesOffset) + "=" + std::to_string(copies);
  if (orientation) script += "," + std::to_string(kOrientationOffset) + "=" + std::to_string(orientation);
  return script;
}

// Alone in the spooler's sheet (no parent window) either page hides the
// sheet and starts the program at once; the program's OK presses the
// sheet's OK, so the sheet ends with IDOK and the program's record.
TEST_F(PagesTest, AlonePageHandsTheProgramsOkToTheCaller) {
  log_.SetScript(Script("ok", 3, DMORIENT_LANDSCAPE));
  Preferences p;
  StartPreferences(&p);
  ASSERT_TRUE(Finish(&p));
  EXPECT_EQ(IDOK, p.answer.load());
  EXPECT_EQ(3, p.out.dmPublic.dmCopies);
  EXPECT_EQ(DMORIENT_LANDSCAPE, p.out.dmPublic.dmOrientation);
  EXPECT_EQ(name_, std::wstring(p.out.dmPublic.dmDeviceName));
  // Started for the document properties with the record sent.
  std::vector<BYTE> exchanged = log_.DevModeBytes();
  ASSERT_EQ(618u, exchanged.size());
  EXPECT_EQ(2, exchanged[kCopiesOffset]);
}

// A damaged exchange file read back after the program's OK (its words set
// by the program's stand-in: codes and sizes out of range, texts without
// their end): the caller gets the record with its names ended and its sizes
// the driver's, and a device context made with it gets a sound record.
TEST_F(PagesTest, DamagedExchangeFileIsReadBackAndHealsAtTheDeviceContext) {
  auto event = reinterpret_cast<PFN_DrvDocumentEvent>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"TsyUiNT.dll"), "DrvDocumentEvent")));
  ASSERT_NE(nullptr, event);
  std::string texts;
  for (int at : {0, 70, 192, 228, 572})
    for (int word = 0; word < 16; ++word) texts += "," + std::to_string(at + 2 * word) + "=0x4141";
  const std::string scripts[] = {
      "ok:36=0xFFFF,38=0,44=7,46=0x7FFF,54=0,58=0x8000,60=9,62=0xFFFF,64=0xFFFF,68=0x7F7F,150=0xFFFF,152=0xFFFF,"
      "158=0x8000,176=0xFFFF,512=0xFFFF,514=0xFFFF,528=0x7F",
      "ok" + texts.replace(0, 1, ":"),
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    log_.SetScript(script);
    Preferences p;
    StartPreferences(&p);
    ASSERT_TRUE(Finish(&p));
    ASSERT_EQ(IDOK, p.answer.load());
    const PublicDevModeW& back = p.out.dmPublic;
    EXPECT_EQ(1288, back.dmSize + back.dmDriverExtra);
    EXPECT_LT(wcsnlen(back.dmDeviceName, 32), 32u);
    EXPECT_LT(wcsnlen(back.dmFormName, 32), 32u);
    DOCEVENT_CREATEDCPRE create = {nullptr, name_.data(), reinterpret_cast<DEVMODEW*>(&p.out), FALSE};
    DEVMODEW* prepared = nullptr;
    ASSERT_EQ(DOCUMENTEVENT_SUCCESS, event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create,
                                           sizeof prepared, &prepared));
    ASSERT_NE(nullptr, prepared);
    const auto* dm = reinterpret_cast<const EXTDEVMODEW*>(prepared);
    EXPECT_TRUE(dm->dmPublic.dmOrientation == DMORIENT_PORTRAIT || dm->dmPublic.dmOrientation == DMORIENT_LANDSCAPE);
    EXPECT_GE(dm->dmPublic.dmCopies, 1);
    EXPECT_TRUE(dm->dmPublic.dmColor == DMCOLOR_COLOR || dm->dmPublic.dmColor == DMCOLOR_MONOCHROME);
    EXPECT_EQ(1u, dm->dmLayoutBlock.dlLayout.Arrangement.dwPagesPerSheet);
    event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof prepared, &prepared, 0, nullptr);
  }
}

TEST_F(PagesTest, ProgramsCancelKeepsTheRecordAsSent) {
  log_.SetScript("cancel");
  Preferences p;
  StartPreferences(&p);
  ASSERT_TRUE(Finish(&p));
  EXPECT_EQ(IDOK, p.answer.load());
  EXPECT_EQ(2, p.out.dmPublic.dmCopies);
  EXPECT_EQ(sent_.dmPublic.dmOrientation, p.out.dmPublic.dmOrientation);
}

// Apply updates the caller's record while the (hidden) sheet stays; the
// sheet's Cancel then closes the program's window.
TEST_F(PagesTest, ProgramsApplyUpdatesTheRecordAndKeepsTheSheet) {
  log_.SetScript(Script("apply", 5));
  Preferences p;
  StartPreferences(&p);
  EXPECT_TRUE(WaitFor([&p] { return p.out.dmPublic.dmCopies == 5; }, 10000));
  HWND sheet = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (sheet = FindTopWindow(SheetTitle())) != nullptr; }, 5000));
  EXPECT_FALSE(p.done.load());
  if (sheet) {
    EXPECT_FALSE(IsWindowVisible(sheet));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }
  ASSERT_TRUE(Finish(&p));
  EXPECT_TRUE(log_.WaitForLine("closed by WM_CLOSE", Patient(5000)));
  // The Summary page reports OK on the sheet's Cancel; the Setup page Cancel.
  EXPECT_EQ(SetupPageRun() ? IDCANCEL : IDOK, p.answer.load());
}

TEST_F(PagesTest, WithoutSheetAnswersSizeAndRecord) {
  EXPECT_EQ(1288, DocumentPropertiesW(nullptr, printer_, name_.data(), nullptr, nullptr, 0));
  EXPECT_EQ(0x400, sent_.dmPublic.dmDriverVersion);
  HMODULE driver = GetModuleHandleW(L"TsyUiNT.dll");
  ASSERT_NE(nullptr, driver);
  auto sheets = reinterpret_cast<PFN_DrvDocumentPropertySheets>(
      reinterpret_cast<void*>(GetProcAddress(driver, "DrvDocumentPropertySheets")));
  ASSERT_NE(nullptr, sheets);
  EXTDEVMODEW out = {};
  DOCUMENTPROPERTYHEADER header = {sizeof header, 0, printer_, name_.data(), nullptr,
                                   reinterpret_cast<DEVMODEW*>(&out), 1287, DM_OUT_BUFFER};
  SetLastError(0);
  EXPECT_EQ(-1, sheets(nullptr, reinterpret_cast<LPARAM>(&header)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  header.fMode = 0;
  header.cbOut = 0;
  EXPECT_EQ(1288, sheets(nullptr, reinterpret_cast<LPARAM>(&header)));
  EXPECT_EQ(1288u, header.cbOut);
}

TEST_F(PagesTest, PrinterPropertiesShowThePlaceholderPage) {
  std::atomic<bool> done{false};
  std::atomic<BOOL> answer{FALSE};
  std::thread thread([&] {
    answer = PrinterProperties(nullptr, printer_);
    done = true;
  });
  const std::wstring title = name_ + L" Properties";
  HWND sheet = nullptr;
  bool shown = WaitFor([&] { return (sheet = FindTopWindow(title)) != nullptr; }, 10000);
  bool textSeen = false;
  if (shown) {
    const std::wstring placeholder = L"This page is not used";
    textSeen = WaitFor(
        [&] {
          TitleSearch search{&placeholder, nullptr};
          EnumChildWindows(sheet, ContainsText, reinterpret_cast<LPARAM>(&search));
          return search.hit != nullptr;
        },
        5000);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }
  WaitFor([&] { return done.load(); }, 10000);
  if (done) thread.join(); else thread.detach();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(textSeen);
  EXPECT_TRUE(answer.load());
}

// ---------------------------------------------------------------- sheets of the test's own

// A sheet with a parent window, an extra page first and the driver's pages
// after it, run on a thread of its own.
class OwnSheet {
 public:
  OwnSheet(HANDLE printer, std::wstring name, EXTDEVMODEW* in, EXTDEVMODEW* out, DWORD cbOut, bool withParent,
           bool extraPage)
      : name_(std::move(name)), withParent_(withParent), extraPage_(extraPage) {
    header_ = {sizeof header_, 0, printer, name_.data(), reinterpret_cast<DEVMODEW*>(in),
               reinterpret_cast<DEVMODEW*>(out), cbOut, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER};
    title_ = name_ + L" own sheet";
    thread_ = std::thread([this] { Run(); });
  }
  ~OwnSheet() {
    if (thread_.joinable()) {
      if (!WaitFor([this] { return done_.load(); }, 10000)) {
        if (HWND s = FindTopWindow(title_)) PostMessageW(s, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        WaitFor([this] { return done_.load(); }, 10000);
      }
      if (done_) thread_.join(); else thread_.detach();
    }
  }
  HWND WaitForSheet() {
    HWND sheet = nullptr;
    WaitFor([&] { return (sheet = FindTopWindow(title_)) != nullptr; }, 10000);
    return sheet;
  }
  bool WaitDone() { return WaitFor([this] { return done_.load(); }, 20000); }
  ULONG_PTR driverResult() const { return driverResult_; }
  HWND extraPage() const { return extraWindow_; }

 private:
  static INT_PTR CALLBACK ExtraProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      reinterpret_cast<OwnSheet*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam)->extraWindow_ = window;
      return TRUE;
    }
    return FALSE;
  }
  static LONG CALLBACK Driver(PROPSHEETUI_INFO* info, LPARAM param) {
    static PFN_DrvDocumentPropertySheets entry = reinterpret_cast<PFN_DrvDocumentPropertySheets>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"TsyUiNT.dll"), "DrvDocumentPropertySheets")));
    LONG answer = entry(info, param);
    if (info->Reason == PROPSHEETUI_REASON_DESTROY) g_lastResult = info->Result;
    return answer;
  }
  static LONG CALLBACK Top(PROPSHEETUI_INFO* info, LPARAM param) {
    auto* self = reinterpret_cast<OwnSheet*>(info->lParamInit);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT: {
        if (self->extraPage_) {
          PROPSHEETPAGEW page = {};
          page.dwSize = sizeof page;
          page.hInstance = GetModuleHandleW(L"TsyUiNT.dll");
          page.pszTemplate = MAKEINTRESOURCEW(101);
          page.pfnDlgProc = &OwnSheet::ExtraProc;
          page.lParam = reinterpret_cast<LPARAM>(self);
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0);
        }
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                              reinterpret_cast<LPARAM>(&OwnSheet::Driver), reinterpret_cast<LPARAM>(&self->header_));
        info->Result = 1;
        return 1;
      }
      case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
        header->Flags = PSUIHDRF_EXACT_PTITLE;
        header->pTitle = reinterpret_cast<decltype(header->pTitle)>(const_cast<wchar_t*>(self->title_.c_str()));
        header->hWndParent = self->parent_;
        header->hInst = GetModuleHandleW(nullptr);
        return 1;
      }
      default:
        return 1;
    }
  }
  void Run() {
    if (withParent_)
      parent_ = CreateWindowExW(0, L"STATIC", L"pages test parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
    static const auto run = reinterpret_cast<PFN_CommonPropertySheetUIW>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"compstui.dll"), "CommonPropertySheetUIW")));
    g_lastResult = 99;
    DWORD ignored = 0;
    if (run) run(parent_, &OwnSheet::Top, reinterpret_cast<LPARAM>(this), &ignored);
    driverResult_ = g_lastResult;
    if (parent_) DestroyWindow(parent_);
    done_ = true;
  }

  static inline ULONG_PTR g_lastResult = 99;
  std::wstring name_, title_;
  DOCUMENTPROPERTYHEADER header_ = {};
  bool withParent_, extraPage_;
  HWND parent_ = nullptr;
  HWND extraWindow_ = nullptr;
  ULONG_PTR driverResult_ = 99;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The driver's page of an own sheet (the second), selected and made. Found
// by its place, not as the current page: the Setup page hands the selection
// back to the first page at once.
HWND SelectDriverPage(HWND sheet) {
  PostMessageW(sheet, PSM_SETCURSEL, 1, 0);
  HWND page = nullptr;
  WaitFor(
      [&] {
        page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0));
        return page && (GetDlgItem(page, 1011) || GetDlgItem(page, 2043));
      },
      10000);
  return page;
}

std::wstring ControlText(HWND page, int id) {
  wchar_t text[512] = L"";
  GetDlgItemTextW(page, id, text, 512);
  return text;
}

std::wstring StringText(UINT id) {
  HMODULE library = LoadLibraryExA("CVtsystr.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  wchar_t text[512] = L"";
  if (library) {
    LoadStringW(library, id, text, 512);
    FreeLibrary(library);
  }
  return text;
}

// The Setup page among other pages: the program's OK selects the first page
// instead of closing the sheet; the sheet's OK then hands the record over.
TEST_F(PagesTest, SetupPageAmongOthersSelectsTheFirstPage) {
  if (!SetupPageRun()) GTEST_SKIP() << "the Setup page's run only";
  log_.SetScript(Script("ok", 4));
  EXTDEVMODEW in = sent_, out = {};
  OwnSheet own(printer_, name_, &in, &out, sizeof out, true, true);
  HWND sheet = own.WaitForSheet();
  ASSERT_NE(nullptr, sheet);
  ASSERT_NE(nullptr, SelectDriverPage(sheet));
  EXPECT_TRUE(log_.WaitForLine("sent 3", Patient(10000)));
  EXPECT_TRUE(WaitFor(
      [&] { return own.extraPage() && reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) ==
                                           own.extraPage(); },
      10000));
  EXPECT_TRUE(IsWindowVisible(sheet));
  EXPECT_EQ(4, out.dmPublic.dmCopies);
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  ASSERT_TRUE(own.WaitDone());
  EXPECT_EQ(static_cast<ULONG_PTR>(CPSUI_OK), own.driverResult());
}

// The Summary page among other pages shows the record's settings in its
// fonts and its picture; its button brings a running program forward.
TEST_F(PagesTest, SummaryPageShowsTheSettings) {
  if (SetupPageRun()) GTEST_SKIP() << "the Summary page's run only";
  log_.SetScript("stay");
  EXTDEVMODEW in = sent_, out = {};
  in.dmPublic.dmCollate = DMCOLLATE_TRUE;
  OwnSheet own(printer_, name_, &in, &out, sizeof out, true, true);
  HWND sheet = own.WaitForSheet();
  ASSERT_NE(nullptr, sheet);
  HWND page = SelectDriverPage(sheet);
  ASSERT_NE(nullptr, page);
  // The values are in once the last of them is; then the page is painted whole.
  ASSERT_TRUE(WaitFor([&] { return !ControlText(page, 1008).empty(); }, 5000));

  EXPECT_EQ(L"2", ControlText(page, 1009));
  EXPECT_EQ(StringText(in.dmPublic.dmOrientation == DMORIENT_PORTRAIT ? 1370 : 1371), ControlText(page, 1004));
  EXPECT_EQ(StringText(1401), ControlText(page, 1005));
  EXPECT_EQ(StringText(1015), ControlText(page, 1011));
  EXPECT_EQ(StringText(1017), ControlText(page, 1021));
  // Paper, media and resolution names as the printer's capabilities give them.
  std::vector<wchar_t> papers(64 * 64);
  std::vector<WORD> codes(64);
  int count = DeviceCapabilitiesW(name_.c_str(), L"K940PAGES:", DC_PAPERS, reinterpret_cast<LPWSTR>(codes.data()),
                                  nullptr);
  DeviceCapabilitiesW(name_.c_str(), L"K940PAGES:", DC_PAPERNAMES, papers.data(), nullptr);
  std::wstring paper;
  for (int i = 0; i < count && i < 64; ++i)
    if (codes[i] == static_cast<WORD>(in.dmPublic.dmPaperSize)) paper = &papers[i * 64];
  EXPECT_FALSE(paper.empty());
  EXPECT_EQ(paper, ControlText(page, 1002));
  EXPECT_FALSE(ControlText(page, 1003).empty());
  std::wstring resolution = ControlText(page, 1012);
  size_t open = resolution.find(L'(');
  if (open != std::wstring::npos && open > 1) {
    EXPECT_EQ(L"\r\n", resolution.substr(open - 2, 2)) << Narrow(resolution);
  }
  EXPECT_FALSE(ControlText(page, 1008).empty());

  HFONT heading = reinterpret_cast<HFONT>(SendDlgItemMessageW(page, 1021, WM_GETFONT, 0, 0));
  LOGFONTW font = {};
  ASSERT_TRUE(heading && GetObjectW(heading, sizeof font, &font));
  EXPECT_TRUE(font.lfUnderline);
  EXPECT_EQ(FW_BOLD, font.lfWeight);

  // The picture: its own colours inside, the page's background where the
  // picture is transparent, never the transparent colour itself.
  HWND picture = GetDlgItem(page, 1013);
  ASSERT_NE(nullptr, picture);
  RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(picture) != FALSE; }, 5000)) << "shown once drawn";
  RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT area;
  GetClientRect(picture, &area);
  const int cx = area.right / 2, cy = area.bottom / 2;
  WindowCapture shot;
  WaitFor([&] {  // painted once the picture's blue is on the page
    shot = CaptureWindow(page);
    return shot.PixelOf(page, picture, cx, cy - 10) == RGB(0, 64, 192);
  }, 5000);
  shot.SaveBmp(SetupPageRun() ? "setup_page" : "summary_page");
  EXPECT_EQ(RGB(0, 64, 192), shot.PixelOf(page, picture, cx, cy - 10));
  EXPECT_EQ(RGB(255, 255, 255), shot.PixelOf(page, picture, cx, cy));
  EXPECT_EQ(shot.Pixel(1, 1), shot.PixelOf(page, picture, cx - 22, cy - 14)) << "the page's own background";
  for (int x = 0; x < area.right; ++x)
    for (int y = 0; y < area.bottom; ++y) ASSERT_NE(RGB(255, 0, 255), shot.PixelOf(page, picture, x, y));

  // Button 1011 starts the program once; a second press finds it running.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 1011)));
  HWND program = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (program = FindWindowA("K940PropertiesDouble", nullptr)) != nullptr; }, 10000));
  const int running = CountProcesses("CVTSYUI.exe");
  ASSERT_GE(running, 1) << "the started program is not found by its file name";
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 1011)));
  EXPECT_EQ(running, CountProcesses("CVTSYUI.exe")) << "the press started another program";
  int starts = 0;
  for (const std::string& line : log_.Lines()) starts += line.rfind("args ", 0) == 0;
  EXPECT_EQ(1, starts);

  // The sheet's OK closes the program's window; the fonts go with the page.
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  ASSERT_TRUE(own.WaitDone());
  EXPECT_TRUE(log_.WaitForLine("closed by WM_CLOSE", Patient(5000)));
  EXPECT_EQ(static_cast<ULONG_PTR>(CPSUI_OK), own.driverResult());
  EXPECT_EQ(0u, GetObjectType(heading));
}

// An output size of 0 gets the record on Windows XP only: here, and in a
// copy of this program that Wine tells it runs on Windows XP.
// The program also runs as a second test entry (the Setup page's) side by
// side, in a Wine machine of its own, so each entry names its own copy: one
// file for both was taken from under either, and a process id does not tell
// them apart (every machine hands out the same ids).
constexpr char kXpChildVariable[] = "K940_PAGES_XP_CHILD";
std::string XpProgram() { return SetupPageRun() ? "k940pages_xp_setup.exe" : "k940pages_xp.exe"; }

TEST_F(PagesTest, OutputSizeZeroIsWrittenOnlyOnWindowsXp) {
  OSVERSIONINFOA version = {sizeof version};
  GetVersionExA(&version);
  const bool xp = version.dwMajorVersion == 5 && version.dwMinorVersion == 1;
  log_.SetScript(Script("ok", 6));
  EXTDEVMODEW in = sent_, out = {};
  {
    OwnSheet own(printer_, name_, &in, &out, 0, false, false);
    ASSERT_TRUE(own.WaitDone());
    EXPECT_EQ(static_cast<ULONG_PTR>(CPSUI_OK), own.driverResult());
  }
  EXPECT_EQ(xp ? 6 : 0, out.dmPublic.dmCopies) << version.dwMajorVersion << "." << version.dwMinorVersion;
  char child[8] = {};
  if (xp || GetEnvironmentVariableA(kXpChildVariable, child, sizeof child)) return;
  const std::string program = XpProgram();
  ASSERT_TRUE(SetProgramWindowsVersion(program, "winxp"));
  DWORD code = launcher_testing::RunCopyOfThisProgram(ProgramFolder() + program,
                                                      "PagesTest.OutputSizeZeroIsWrittenOnlyOnWindowsXp",
                                                      kXpChildVariable, "1");
  SetProgramWindowsVersion(program, "");
  EXPECT_EQ(0u, code);
}

}  // namespace
