// The paper page as the properties program hosts it: the plug-in loaded
// with its resource library, the page on a sheet over a printer of the model
// driver. Device mode read and written, lists from drivers that answer
// unevenly or not at all, copies, defaults, and a user paper chosen in the
// custom paper dialog that the page finds again after a reopen.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/test_files.h"
#include "pages/paper/paper_ids.h"
#include "pages/paper/paper_page.h"
#include "pages/paper/test/paper_test_support.h"
#include "platform/classlib/testing/window_kit.h"

namespace {

using paper_testing::MessageBoxes;
using paper_testing::ModelPrinter;
using paper_testing::ScratchFolder;
using spooler_testing::PrinterValue;

using CreateFn = CExtPropPage* (*)(int);
using DestroyFn = void (*)(CExtPropPage*);

template <class T>
T Export(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string g_printerArg;  // what the host gives ReadDevMode

BOOL ReloadFromHost(CExtPropPage* page) { return page->ReadDevMode(page->m_pDevMode, g_printerArg.c_str()); }
BOOL StoreToHost(CExtPropPage* page) { return page->WriteDevMode(page->m_pDevMode); }

EXTDEVMODE DevModeFor(const char* printer, short paper) {
  EXTDEVMODE mode;
  std::memset(&mode, 0, sizeof mode);
  std::strncpy(mode.dmPublic.dmDeviceName, printer, 31);
  mode.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
  mode.dmPublic.dmPaperSize = paper;
  mode.dmPublic.dmCopies = 1;
  mode.dmPublic.dmDefaultSource = DMBIN_AUTO;
  mode.dmPublic.dmMediaType = DMMEDIA_STANDARD;
  mode.dmCustomPaper.cpSize = 48;
  return mode;
}

// The plug-in loaded, its page made, read and (on Show) put on a sheet, as
// the host does it.
class HostedPage {
 public:
  HostedPage(const std::string& printerArg, const EXTDEVMODE& mode, const std::string& dataFolder = "")
      : m_plugin(LoadLibraryA("CVVJpapr.dll")), m_folder(dataFolder) {
    working = mode;
    if (!m_plugin) return;
    auto create = Export<CreateFn>(m_plugin, "CreatePropPage");
    m_destroy = Export<DestroyFn>(m_plugin, "DestroyPropPage");
    if (!create || !m_destroy) return;
    EXPECT_EQ(nullptr, create(1)) << "one page only";
    page = static_cast<CPaperPage*>(create(0));
    if (!page) return;
    g_printerArg = printerArg;
    page->m_pDevMode = &working;
    page->m_pfnReloadFromHost = &ReloadFromHost;
    page->m_pfnStoreToHost = &StoreToHost;
    page->ReadDevMode(&working, printerArg.c_str());
    page->LoadDataFiles(m_folder.c_str());
  }
  ~HostedPage() {
    Close();
    if (page) m_destroy(page);
    if (m_plugin) FreeLibrary(m_plugin);
  }
  bool Show() {
    m_saved = AfxGetResourceHandle();
    m_sheet = std::make_unique<CPropertySheet>("Paper test");
    m_sheet->AddPage(page);
    if (!m_sheet->Create()) return false;
    m_sheet->ShowWindow(SW_SHOWNA);
    return page->m_hWnd != nullptr;
  }
  // As the host's OK: data files saved, the page written.
  void Ok() {
    page->SaveDataFiles(m_folder.c_str());
    page->m_bApplying = TRUE;
    page->WriteDevMode(&working);
    page->m_bApplying = FALSE;
  }
  void Close() {
    if (!m_sheet) return;
    m_sheet->DestroyWindow();
    m_sheet.reset();
    AfxSetResourceHandle(m_saved);  // the host's business once the sheet is gone
  }
  HWND Item(int id) const { return ::GetDlgItem(page->m_hWnd, id); }
  HWND sheet() const { return m_sheet ? m_sheet->m_hWnd : nullptr; }
  // Selects the first paper with the code as a click would.
  bool SelectPaper(WORD code) {
    for (size_t i = 0; i < page->m_papers.size(); ++i) {
      if (page->m_papers[i].wPaperSize != code) continue;
      ListView_SetItemState(Item(IDC_PAPER_LIST), (int)i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      return true;
    }
    return false;
  }
  std::string SelectedName() const {
    return page && page->m_nSelectedPaper >= 0 && page->m_nSelectedPaper < (int)page->m_papers.size()
               ? page->m_papers[page->m_nSelectedPaper].szName
               : "";
  }

  EXTDEVMODE working;
  CPaperPage* page = nullptr;

 private:
  HMODULE m_plugin;
  DestroyFn m_destroy = nullptr;
  std::string m_folder;
  std::unique_ptr<CPropertySheet> m_sheet;
  HINSTANCE m_saved = nullptr;
};

// Catches: the banner paper lost or kept wrongly, orientation not following
// envelopes, media side effects missing, a banner layout left on a plain
// paper, the paper list usable under a booklet paper.
TEST(PaperPage, DeviceModeReadAndWritten) {
  ModelPrinter printer(L"modes");
  struct Case {
    const char* what;
    short paper;
    DWORD layoutType, bannerPaper, bookletPaper;
    WORD select;  // 0: leave the selection
    int media;    // 0: as the combo box has it
    short wantPaper, wantOrientation;
    DWORD wantLayoutType, wantBanner;
    WORD wantMirror, wantColorType;
    bool listEnabled;
  } cases[] = {
      {"banner A4 shows A4, stays", 337, 4, 337, 0, 0, 0, 337, 1, 4, 337, 0, 0, true},
      {"another paper drops the banner", 337, 4, 337, 0, DMPAPER_LETTER, 0, DMPAPER_LETTER, 1, 0, 0, 0, 0, true},
      {"envelope turns landscape", DMPAPER_LETTER, 0, 0, 0, DMPAPER_ENV_10, 0, DMPAPER_ENV_10, 2, 0, 0, 0, 0, true},
      {"mirrored media", DMPAPER_A4, 0, 0, 0, 0, 258, DMPAPER_A4, 1, 0, 0, 1, 0, true},
      {"media 260 sets the colour type", DMPAPER_A4, 0, 0, 0, 0, 260, DMPAPER_A4, 1, 0, 0, 0, 2, true},
      {"banner layout on a plain paper", DMPAPER_A4, 4, 337, 0, 0, 0, DMPAPER_A4, 1, 0, 0, 0, 0, true},
      {"booklet paper", DMPAPER_A4, 2, 0, 321, 0, 0, DMPAPER_A4, 1, 2, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXTDEVMODE mode = DevModeFor(printer.a(), c.paper);
    mode.dmLayout.Arrangement.dwLayoutType = c.layoutType;
    mode.dmLayout.Arrangement.dwBannerPaper = c.bannerPaper;
    mode.dmLayout.Arrangement.dwBookletPaper = c.bookletPaper;
    if (c.media == 258) mode.dmPublic.dmMediaType = 258;
    HostedPage host(printer.a(), mode);
    ASSERT_NE(host.page, nullptr);
    ASSERT_TRUE(host.Show());
    EXPECT_EQ(c.listEnabled, ::IsWindowEnabled(host.Item(IDC_PAPER_LIST)) != FALSE);
    if (c.select) {
      ASSERT_TRUE(host.SelectPaper(c.select));
    }
    if (c.media == 260) host.page->m_nMediaType = 260;  // no driver of ours offers it
    EXTDEVMODE out = host.working;
    ASSERT_TRUE(host.page->WriteDevMode(&out));
    EXPECT_EQ(c.wantPaper, out.dmPublic.dmPaperSize);
    EXPECT_EQ(c.wantOrientation, out.dmPublic.dmOrientation);
    EXPECT_EQ(c.wantLayoutType, out.dmLayout.Arrangement.dwLayoutType);
    EXPECT_EQ(c.wantBanner, out.dmLayout.Arrangement.dwBannerPaper);
    EXPECT_EQ(c.wantMirror, out.dmMirror);
    EXPECT_EQ(c.wantColorType, out.dmColorType);
  }
  // Letter after an envelope turns portrait again.
  HostedPage host(printer.a(), DevModeFor(printer.a(), DMPAPER_ENV_10));
  ASSERT_TRUE(host.Show());
  ASSERT_TRUE(host.SelectPaper(DMPAPER_LETTER));
  EXPECT_EQ(0, host.page->m_nOrientation);
  EXPECT_EQ(BST_CHECKED, ::SendMessageA(host.Item(IDC_ORIENT_PORTRAIT), BM_GETCHECK, 0, 0));
}

// Catches: the description in the wrong unit or format, a printer asked by
// an empty name, a page that writes before it was ever shown, and defaults
// that do not reach the working device mode.
TEST(PaperPage, DescriptionsDefaultsAndAPageNeverShown) {
  ModelPrinter printer(L"texts");
  EXTDEVMODE mode = DevModeFor(printer.a(), DMPAPER_LETTER);
  HostedPage host("", mode);  // the host gave no printer name
  ASSERT_NE(host.page, nullptr);
  EXPECT_EQ(std::string(printer.a()), (LPCSTR)host.page->m_strDeviceName);
  EXTDEVMODE untouched = host.working;
  EXPECT_FALSE(host.page->WriteDevMode(&untouched));
  EXPECT_EQ(0, std::memcmp(&untouched, &host.working, sizeof untouched));

  EXTDEVMODE defaults = DevModeFor(printer.a(), DMPAPER_A5);
  defaults.dmPublic.dmCopies = 3;
  host.page->SetDefaultDevMode(&defaults);
  ASSERT_TRUE(host.Show());
  EXPECT_EQ(42, host.page->m_nHelpContext);
  EXPECT_EQ(std::string("CVTSY.HLP"), (LPCSTR)host.page->m_strHelpFile);
  struct Case {
    WORD code;
    const char* text;
  } cases[] = {
      {DMPAPER_LETTER, "Letter: 8 1/2 x 11 in"},
      {DMPAPER_A4, "A4: 210 x 297 mm"},
      {DMPAPER_STATEMENT, "Statement: 5 1/2 x 8 1/2 in"},
      {268, "Photo 4 x 6 in, small margins: 4 x 6 in"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(host.SelectPaper(c.code)) << c.code;
    EXPECT_EQ(c.text, wkit::WindowText(host.Item(IDC_PAPER_TEXT)));
  }
  ASSERT_TRUE(::IsWindowEnabled(host.Item(IDC_DEFAULTS)));
  ::SendMessageA(host.Item(IDC_DEFAULTS), BM_CLICK, 0, 0);
  EXPECT_EQ(0, std::memcmp(&host.working, &defaults, sizeof defaults)) << "every page reads the defaults next";
  EXPECT_EQ("3", wkit::WindowText(host.Item(IDC_COPIES)));
  EXPECT_EQ(DMPAPER_A5, host.page->m_papers[host.page->m_nSelectedPaper].wPaperSize);
}

// Catches: buffers sized by the smallest count while the driver fills its
// whole list (heap overrun), more entries used than all lists hold.
TEST(PaperPage, DriverListsOfUnequalLength) {
  ModelPrinter printer(L"uneven", {PrinterValue::Dword(L"DC 16 count", 30), PrinterValue::Dword(L"DC 2 count", 3),
                                   PrinterValue::Dword(L"DC 3 count", 40), PrinterValue::Dword(L"DC 12 count", 1),
                                   PrinterValue::Dword(L"DC 6 count", 9), PrinterValue::Dword(L"DC 1027 count", 2),
                                   PrinterValue::Dword(L"DC 1028 count", 12)});
  HostedPage host(printer.a(), DevModeFor(printer.a(), DMPAPER_LETTER));
  ASSERT_NE(host.page, nullptr);
  ASSERT_TRUE(host.Show());
  EXPECT_EQ(_HEAPOK, _heapchk());
  ASSERT_EQ(3u, host.page->m_papers.size());
  EXPECT_EQ(std::string("Letter"), host.page->m_papers[0].szName);
  EXPECT_EQ(DMPAPER_EXECUTIVE, host.page->m_papers[2].wPaperSize);
  EXPECT_EQ(3, ListView_GetItemCount(host.Item(IDC_PAPER_LIST)));
  EXPECT_EQ(1, ::SendMessageA(host.Item(IDC_SOURCE), CB_GETCOUNT, 0, 0));
  EXPECT_EQ(2, ::SendMessageA(host.Item(IDC_MEDIA), CB_GETCOUNT, 0, 0));
  host.Close();
  EXPECT_EQ(_HEAPOK, _heapchk());
}

// Catches: an empty paper list read at index 0 on write, copy and size
// limits of -1 taken at face value (every count refused, limits of 65535).
TEST(PaperPage, DriverWithoutPapersOrLimits) {
  ModelPrinter printer(L"none", {PrinterValue::Dword(L"DC 2", 0), PrinterValue::Dword(L"DC 18", 0xFFFFFFFF),
                                 PrinterValue::Dword(L"DC 4", 0xFFFFFFFF), PrinterValue::Dword(L"DC 5", 0xFFFFFFFF)});
  EXTDEVMODE mode = DevModeFor(printer.a(), DMPAPER_A4);
  mode.dmPublic.dmPaperWidth = 2100;
  std::strcpy(mode.dmPublic.dmFormName, "A4");
  HostedPage host(printer.a(), mode);
  ASSERT_NE(host.page, nullptr);
  EXPECT_EQ(99, host.page->m_nMaxCopies);
  ASSERT_TRUE(host.Show());
  EXPECT_TRUE(host.page->m_papers.empty());
  int low = 0, high = 0;
  ::SendMessageA(host.Item(IDC_COPIES_SPIN), UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
  EXPECT_EQ(1, low);
  EXPECT_EQ(99, high);
  MessageBoxes boxes;
  ::SetWindowTextA(host.Item(IDC_COPIES), "12");
  EXPECT_TRUE(boxes.Shown().empty());
  EXTDEVMODE out = host.working;
  ASSERT_TRUE(host.page->WriteDevMode(&out));
  EXPECT_EQ(12, out.dmPublic.dmCopies);
  EXPECT_EQ(DMPAPER_A4, out.dmPublic.dmPaperSize);
  EXPECT_EQ(2100, out.dmPublic.dmPaperWidth);
  EXPECT_STREQ("A4", out.dmPublic.dmFormName);

  // The custom paper dialog keeps its own limits: a named slot's default
  // size is taken without a word.
  bool named = false;
  {
    wkit::ModalDriver driver([&] {
      HWND dialog = wkit::WaitForWindow(GetCurrentProcessId(), "Custom Paper Sizes", nullptr);
      if (!dialog) return false;
      HWND combo = ::GetDlgItem(dialog, IDC_SLOTS);
      ::SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
      HWND edit = ::FindWindowExA(combo, nullptr, "Edit", nullptr);
      ::SendMessageA(edit, WM_CHAR, 'X', 1);
      named = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_WIDTH)) != FALSE;
      return wkit::ClickButton(dialog, IDOK);
    });
    ::SendMessageA(host.Item(IDC_CUSTOM_SIZES), BM_CLICK, 0, 0);
  }
  EXPECT_TRUE(named);
  EXPECT_TRUE(boxes.Shown().empty()) << (boxes.Shown().empty() ? "" : boxes.Shown()[0]);
  ASSERT_EQ(1u, host.page->m_papers.size()) << "the new user paper";
  EXPECT_STREQ("X", host.page->m_papers[0].szName);
}

// Catches: a count outside the printer's limit kept, the edit left showing
// it, the spin running past the limit or the wrong way.
TEST(PaperPage, CopiesStayWithinTheLimit) {
  ModelPrinter printer(L"copies", {PrinterValue::Dword(L"DC 18", 20)});
  HostedPage host(printer.a(), DevModeFor(printer.a(), DMPAPER_LETTER));
  ASSERT_TRUE(host.Show());
  MessageBoxes boxes;
  struct Typed {
    const char* text;
    int copies;
    bool message;
  } typed[] = {{"150", 20, true}, {"0", 1, true}, {"7", 7, false}};
  for (const Typed& c : typed) {
    boxes.Shown().clear();
    ::SetWindowTextA(host.Item(IDC_COPIES), c.text);
    EXPECT_EQ(c.message, !boxes.Shown().empty()) << c.text;
    EXPECT_EQ(c.copies, host.page->m_nCopies) << c.text;
    EXPECT_EQ(std::to_string(c.copies), wkit::WindowText(host.Item(IDC_COPIES)));
  }
  struct Click {
    const char* from;
    bool up;
    const char* to;
  } clicks[] = {{"7", true, "8"}, {"8", false, "7"}, {"20", true, "20"}, {"1", false, "1"}};
  HWND spin = host.Item(IDC_COPIES_SPIN);
  for (const Click& c : clicks) {
    ::SetWindowTextA(host.Item(IDC_COPIES), c.from);
    RECT r;
    ::GetClientRect(spin, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, c.up ? r.bottom / 4 : r.bottom * 3 / 4);
    ::SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(spin, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(c.to, wkit::WindowText(host.Item(IDC_COPIES))) << c.from << (c.up ? " up" : " down");
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

// Catches: a user paper the page cannot find again from the device mode it
// wrote (its code, its block), the user paper file not written, help of the
// dialog going to the page's topic.
TEST(PaperPage, UserPaperChosenWrittenAndFoundAgain) {
  ModelPrinter printer(L"user");
  ScratchFolder data("k940-paper-data");
  MessageBoxes boxes;
  EXTDEVMODE written;
  {
    HostedPage host(printer.a(), DevModeFor(printer.a(), DMPAPER_LETTER), data.path());
    ASSERT_NE(host.page, nullptr);
    ASSERT_TRUE(host.Show());
    EXPECT_EQ(5u, host.page->m_userPapers.size()) << "padded to five slots";
    paper_testing::HelpRequests().clear();
    {
      wkit::ModalDriver driver([&] {
        HWND dialog = wkit::WaitForWindow(GetCurrentProcessId(), "Custom Paper Sizes", nullptr);
        if (!dialog) return false;
        HWND combo = ::GetDlgItem(dialog, IDC_SLOTS);
        ::SendMessageA(combo, CB_SETCURSEL, 1, 0);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SLOTS, CBN_SELCHANGE), (LPARAM)combo);
        ::SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        HWND edit = ::FindWindowExA(combo, nullptr, "Edit", nullptr);
        for (char c : std::string("Poster 40")) ::SendMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)c, 1);
        ::SendMessageA(::GetDlgItem(dialog, IDC_UNIT_MM), BM_CLICK, 0, 0);
        ::SetWindowTextA(::GetDlgItem(dialog, IDC_WIDTH), "200");
        ::SetWindowTextA(::GetDlgItem(dialog, IDC_LENGTH), "400");
        ::SendMessageA(::GetDlgItem(dialog, IDC_HELP_BUTTON), BM_CLICK, 0, 0);
        wkit::CaptureWindow(dialog, "custom_paper_dialog");
        return wkit::ClickButton(dialog, IDOK);
      });
      ::SendMessageA(host.Item(IDC_CUSTOM_SIZES), BM_CLICK, 0, 0);
    }
    EXPECT_TRUE(boxes.Shown().empty()) << (boxes.Shown().empty() ? "" : boxes.Shown()[0]);
    ASSERT_EQ(1u, paper_testing::HelpRequests().size());
    EXPECT_EQ(100u, paper_testing::HelpRequests()[0].command);
    EXPECT_EQ(43u, paper_testing::HelpRequests()[0].data);
    EXPECT_EQ("Poster 40", host.SelectedName());
    EXPECT_EQ("Poster 40: 200 x 400 mm", wkit::WindowText(host.Item(IDC_PAPER_TEXT)));
    wkit::CaptureWindow(host.sheet(), "paper_page");
    host.Ok();
    written = host.working;
  }
  EXPECT_EQ(385, written.dmPublic.dmPaperSize);
  EXPECT_EQ(2000, written.dmPublic.dmPaperWidth);
  EXPECT_EQ(4000, written.dmPublic.dmPaperLength);
  EXPECT_STREQ("Poster 40", written.dmPublic.dmFormName);
  EXPECT_EQ(2u, written.dmCustomPaper.cpIndex);
  EXPECT_STREQ("Poster 40", written.dmCustomPaper.cpName);
  EXPECT_EQ(8u + 5 * 52, ReadText(data.path() + "CVCPaper.dat").size());

  // Reopened with what was written: the same paper is chosen.
  HostedPage again(printer.a(), written, data.path());
  ASSERT_NE(again.page, nullptr);
  ASSERT_TRUE(again.Show());
  EXPECT_EQ("Poster 40", again.SelectedName());
  EXTDEVMODE out = again.working;
  ASSERT_TRUE(again.page->WriteDevMode(&out));
  EXPECT_EQ(0, std::memcmp(&out.dmPublic, &written.dmPublic, sizeof out.dmPublic));
  EXPECT_EQ(0, std::memcmp(&out.dmCustomPaper, &written.dmCustomPaper, sizeof out.dmCustomPaper));
}

}  // namespace
