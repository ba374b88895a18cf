// The quality and colour page of CVVJqlty.dll in a sheet of the test, on a
// printer whose driver names four resolutions (Draft and Normal with all
// four half-tone methods, Fine and Photo with two): the print quality read
// and written back, positions outside the driver's lists, the half-tone
// method a move of the slider drops, colour type and pause, the defaults
// button, a driver that names no resolutions, and a picture of the page.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/framework/ext_prop_page.h"
#include "pages/quality/quality_ids.h"
#include "platform/classlib/testing/window_kit.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

class CQualityTestApp : public CWinApp {};
CQualityTestApp theQualityTestApp;

template <class T>
T Export(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

EXTDEVMODE DevMode(short quality, WORD colorType = 1, WORD halftone = 1, WORD pageDelay = 0) {
  EXTDEVMODE dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmPublic.dmSize = kExtDevModePublicSize;
  dm.dmPublic.dmDriverExtra = kExtDevModeDriverExtra;
  dm.dmPublic.dmPrintQuality = quality;
  dm.dmPublic.dmColor = DMCOLOR_COLOR;
  dm.dmColorType = colorType;
  dm.dmHalftone = halftone;
  dm.dmPageDelay = pageDelay;
  dm.dmEndMark = kDevModeEndMark;
  return dm;
}

// The plug-in loaded, its one page read from a device mode and shown in a sheet.
class QualityPage {
 public:
  QualityPage(const std::string& printer, const EXTDEVMODE& dm, const EXTDEVMODE* defaults = nullptr,
              BOOL readOnly = FALSE)
      : m_module(LoadLibraryA("CVVJqlty.dll")), m_working(dm), m_sheet("Quality sheet") {
    if (!m_module) return;
    m_create = Export<CExtPropPage* (*)(int)>(m_module, "CreatePropPage");
    m_destroy = Export<void (*)(CExtPropPage*)>(m_module, "DestroyPropPage");
    if (!m_create || !m_destroy) return;
    m_page = m_create(0);
    if (!m_page) return;
    m_page->m_pDevMode = &m_working;
    m_page->m_bReadOnly = readOnly;
    if (defaults) m_page->SetDefaultDevMode(defaults);
    m_page->ReadDevMode(&m_working, printer.c_str());
    m_saved = AfxGetResourceHandle();
    m_sheet.AddPage(m_page);
    m_shown = m_sheet.Create();
    if (m_shown) ::ShowWindow(m_sheet.m_hWnd, SW_SHOW);
  }
  ~QualityPage() {
    if (m_shown) m_sheet.DestroyWindow();
    if (m_saved) AfxSetResourceHandle(m_saved);
    if (m_page) m_destroy(m_page);
    if (m_module) FreeLibrary(m_module);
  }
  bool ok() const { return m_page && m_shown; }
  HWND Control(int id) const { return ::GetDlgItem(m_page->m_hWnd, id); }
  std::string Text(int id) const { return wkit::WindowText(Control(id)); }
  int SliderPos() const { return (int)::SendMessageA(Control(IDC_QUALITY_SLIDER), TBM_GETPOS, 0, 0); }

  // The item values of a list, in list order, and the selected one (-1: none).
  std::vector<int> Values(int id) const {
    std::vector<int> values;
    HWND list = Control(id);
    int count = (int)::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      LVITEMA item = {};
      item.mask = LVIF_PARAM;
      item.iItem = i;
      ::SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item);
      values.push_back((int)item.lParam);
    }
    return values;
  }
  int Selected(int id) const {
    std::vector<int> values = Values(id);
    int item = (int)::SendMessageA(Control(id), LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    return item >= 0 && item < (int)values.size() ? values[item] : -1;
  }

  // The user picks an item of a list (a click on it).
  void Pick(int id, int value) {
    std::vector<int> values = Values(id);
    for (int i = 0; i < (int)values.size(); ++i) {
      if (values[i] != value) continue;
      LVITEMA state = {};
      state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      state.state = LVIS_SELECTED | LVIS_FOCUSED;
      ::SendMessageA(Control(id), LVM_SETITEMSTATE, i, (LPARAM)&state);
      NMITEMACTIVATE click = {};
      click.hdr.hwndFrom = Control(id);
      click.hdr.idFrom = id;
      click.hdr.code = NM_CLICK;
      click.iItem = i;
      ::SendMessageA(m_page->m_hWnd, WM_NOTIFY, id, (LPARAM)&click);
    }
  }
  // The user drags the slider to a position.
  void Slide(int position) {
    HWND slider = Control(IDC_QUALITY_SLIDER);
    ::SendMessageA(slider, TBM_SETPOS, TRUE, position);
    ::SendMessageA(m_page->m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), (LPARAM)slider);
  }
  void Click(int id) { ::SendMessageA(Control(id), BM_CLICK, 0, 0); }

  EXTDEVMODE Written() {
    EXTDEVMODE out = m_working;
    m_page->WriteDevMode(&out);
    return out;
  }

  HMODULE m_module;
  EXTDEVMODE m_working;
  CPropertySheet m_sheet;
  CExtPropPage* (*m_create)(int) = nullptr;
  void (*m_destroy)(CExtPropPage*) = nullptr;
  CExtPropPage* m_page = nullptr;
  HINSTANCE m_saved = nullptr;
  BOOL m_shown = FALSE;
};

using Values = std::vector<int>;

TEST(QualityPlugin, OnePageAndANullDestroy) {
  HMODULE module = LoadLibraryA("CVVJqlty.dll");
  ASSERT_NE(module, nullptr);
  auto create = Export<CExtPropPage* (*)(int)>(module, "CreatePropPage");
  auto destroy = Export<void (*)(CExtPropPage*)>(module, "DestroyPropPage");
  ASSERT_TRUE(create && destroy);
  EXPECT_EQ(create(1), nullptr);
  EXPECT_EQ(create(-1), nullptr);
  CExtPropPage* page = create(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_hResourceLib, GetModuleHandleA("CVQLTY.RDL"));
  EXPECT_STREQ(page->GetRuntimeClass()->m_lpszClassName, "CQualityColorPage");
  destroy(page);
  destroy(nullptr);
  FreeLibrary(module);
}

// Catches: a quality read onto the wrong position, a position outside the
// driver's four entries indexing past its lists (a name or half-tone methods
// from beyond them), a value written back that was never read.
TEST(QualityPage, PrintQualityReadOntoTheSliderAndWrittenBack) {
  ModelPrinter printer(L"quality");
  struct Case {
    short read;
    int position;  // on the slider, which ends at 3
    const char* name;
    Values halftones;
    short written;
  };
  const Case cases[] = {
      {DMRES_DRAFT, 0, "Draft", {1, 2, 8, 4}, DMRES_DRAFT},
      {DMRES_LOW, 1, "Normal", {1, 2, 8, 4}, DMRES_LOW},
      {DMRES_MEDIUM, 2, "Fine", {1, 2}, DMRES_MEDIUM},
      {DMRES_HIGH, 3, "Photo", {1, 2}, DMRES_HIGH},
      {600, 2, "Fine", {1, 2}, DMRES_MEDIUM},  // dots per inch: not a listed value
      {0, 2, "Fine", {1, 2}, DMRES_MEDIUM},
      {-5, 3, "", {}, -5},  // beyond the driver's list: no name, no methods, kept
  };
  for (const Case& c : cases) {
    QualityPage page(printer.a(), DevMode(c.read));
    ASSERT_TRUE(page.ok()) << c.read;
    EXPECT_EQ(page.SliderPos(), c.position) << c.read;
    EXPECT_EQ(page.Text(IDC_QUALITY_NAME), c.name) << c.read;
    EXPECT_EQ(page.Values(IDC_QUALITY_HALFTONE_LIST), c.halftones) << c.read;
    EXPECT_EQ(page.Values(IDC_QUALITY_COLOR_LIST), (Values{0, 1, 2, 3})) << c.read;
    EXPECT_EQ(page.Written().dmPublic.dmPrintQuality, c.written) << c.read;
  }
}

// Catches: a half-tone method kept that the new resolution does not allow,
// one dropped that it does, or the list not rebuilt.
TEST(QualityPage, SliderMoveKeepsOnlyAllowedHalftones) {
  ModelPrinter printer(L"slider");
  struct Case {
    short read;
    WORD halftone;
    int to;
    const char* name;
    Values listed;
    int halftoneAfter;
    short quality;
  };
  const Case cases[] = {
      {DMRES_LOW, 8, 2, "Fine", {1, 2}, 1, DMRES_MEDIUM},      // mask 15 -> 3: 8 goes
      {DMRES_LOW, 2, 2, "Fine", {1, 2}, 2, DMRES_MEDIUM},      // 2 is allowed at both
      {DMRES_DRAFT, 8, 1, "Normal", {1, 2, 8, 4}, 8, DMRES_LOW},  // same mask: nothing changes
      {DMRES_HIGH, 2, 0, "Draft", {1, 2, 8, 4}, 2, DMRES_DRAFT},
  };
  for (const Case& c : cases) {
    QualityPage page(printer.a(), DevMode(c.read, 1, c.halftone));
    ASSERT_TRUE(page.ok());
    page.Slide(c.to);
    EXPECT_EQ(page.Text(IDC_QUALITY_NAME), c.name) << c.read << " to " << c.to;
    EXPECT_EQ(page.Values(IDC_QUALITY_HALFTONE_LIST), c.listed) << c.read << " to " << c.to;
    EXPECT_EQ(page.Selected(IDC_QUALITY_HALFTONE_LIST), c.halftoneAfter) << c.read << " to " << c.to;
    EXTDEVMODE written = page.Written();
    EXPECT_EQ(written.dmHalftone, c.halftoneAfter) << c.read << " to " << c.to;
    EXPECT_EQ(written.dmPublic.dmPrintQuality, c.quality) << c.read << " to " << c.to;
  }
}

// Catches: monochrome not written as such, a colour type or half-tone pick
// lost, the pause not following its check box.
TEST(QualityPage, ColourTypeHalftoneAndPauseWritten) {
  ModelPrinter printer(L"colour");
  QualityPage page(printer.a(), DevMode(DMRES_DRAFT, 2, 1, 30));
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page.Selected(IDC_QUALITY_COLOR_LIST), 2);
  EXPECT_EQ(::SendMessageA(page.Control(IDC_QUALITY_PAUSE), BM_GETCHECK, 0, 0), BST_CHECKED);
  struct Case {
    int colorType;
    short color;
  };
  for (const Case& c : {Case{0, DMCOLOR_MONOCHROME}, Case{3, DMCOLOR_COLOR}, Case{1, DMCOLOR_COLOR}}) {
    page.Pick(IDC_QUALITY_COLOR_LIST, c.colorType);
    EXTDEVMODE written = page.Written();
    EXPECT_EQ(written.dmColorType, c.colorType);
    EXPECT_EQ(written.dmPublic.dmColor, c.color) << c.colorType;
  }
  page.Pick(IDC_QUALITY_HALFTONE_LIST, 4);
  EXPECT_EQ(page.Written().dmHalftone, 4);
  page.Click(IDC_QUALITY_PAUSE);
  EXPECT_EQ(page.Written().dmPageDelay, 0);
  page.Click(IDC_QUALITY_PAUSE);
  EXPECT_EQ(page.Written().dmPageDelay, 30);
  EXTDEVMODE written = page.Written();
  EXTDEVMODE expected = page.m_working;
  expected.dmPublic.dmPrintQuality = DMRES_DRAFT;
  expected.dmPublic.dmColor = DMCOLOR_COLOR;
  expected.dmColorType = 1;
  expected.dmHalftone = 4;
  expected.dmPageDelay = 30;
  EXPECT_EQ(std::memcmp(&written, &expected, sizeof written), 0) << "nothing else is touched";
}

// Catches: a defaults button that works without defaults, defaults that
// reach the controls but not the working device mode, read-only mode left
// editable.
TEST(QualityPage, DefaultsButtonAndReadOnly) {
  ModelPrinter printer(L"defaults");
  {
    QualityPage page(printer.a(), DevMode(DMRES_DRAFT));
    ASSERT_TRUE(page.ok());
    EXPECT_FALSE(::IsWindowEnabled(page.Control(IDC_QUALITY_DEFAULTS)));
  }
  EXTDEVMODE defaults = DevMode(DMRES_HIGH, 0, 2, 0);
  defaults.dmPublic.dmColor = DMCOLOR_MONOCHROME;
  defaults.dmPublic.dmCopies = 3;
  {
    QualityPage page(printer.a(), DevMode(DMRES_DRAFT, 1, 8, 30), &defaults);
    ASSERT_TRUE(page.ok());
    ASSERT_TRUE(::IsWindowEnabled(page.Control(IDC_QUALITY_DEFAULTS)));
    page.Click(IDC_QUALITY_DEFAULTS);
    EXPECT_EQ(page.SliderPos(), 3);
    EXPECT_EQ(page.Text(IDC_QUALITY_NAME), "Photo");
    EXPECT_EQ(page.Selected(IDC_QUALITY_COLOR_LIST), 0);
    EXPECT_EQ(page.Selected(IDC_QUALITY_HALFTONE_LIST), 2);
    EXPECT_EQ(::SendMessageA(page.Control(IDC_QUALITY_PAUSE), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(std::memcmp(&page.m_working, &defaults, sizeof defaults), 0) << "the whole default is copied";
  }
  {
    QualityPage page(printer.a(), DevMode(DMRES_DRAFT), &defaults, TRUE);
    ASSERT_TRUE(page.ok());
    for (int id : {IDC_QUALITY_COLOR_LIST, IDC_QUALITY_HALFTONE_LIST, IDC_QUALITY_PAUSE, IDC_QUALITY_SLIDER,
                   IDC_QUALITY_DEFAULTS}) {
      EXPECT_FALSE(::IsWindowEnabled(page.Control(id))) << id;
    }
    EXPECT_TRUE(::IsWindowEnabled(page.Control(IDC_QUALITY_ABOUT)));
  }
}

// Catches: a driver answer of 0 or -1 taken as a count (a crash or garbage
// names), a slider left working with nothing to choose.
TEST(QualityPage, DriverWithoutResolutions) {
  for (DWORD answer : {0ul, 0xFFFFFFFFul}) {
    ModelPrinter printer(L"none", {PrinterValue::Dword(L"DC 1025", answer), PrinterValue::Dword(L"DC 1026", answer)});
    ASSERT_TRUE(printer.created());
    QualityPage page(printer.a(), DevMode(DMRES_LOW, 1, 8));
    ASSERT_TRUE(page.ok()) << answer;
    EXPECT_FALSE(::IsWindowEnabled(page.Control(IDC_QUALITY_SLIDER))) << answer;
    EXPECT_EQ(page.Text(IDC_QUALITY_NAME), "") << answer;
    EXPECT_EQ(page.Values(IDC_QUALITY_HALFTONE_LIST), Values{}) << answer;
    EXPECT_EQ(page.Values(IDC_QUALITY_COLOR_LIST), (Values{0, 1, 2, 3})) << answer;
    EXTDEVMODE written = page.Written();
    EXPECT_EQ(written.dmPublic.dmPrintQuality, DMRES_LOW) << answer;
    EXPECT_EQ(written.dmHalftone, 8) << answer;
  }
}

TEST(QualityPage, Picture) {
  ModelPrinter printer(L"picture");
  QualityPage page(printer.a(), DevMode(DMRES_LOW, 2, 2));
  ASSERT_TRUE(page.ok());
  ::UpdateWindow(page.m_sheet.m_hWnd);
  ASSERT_TRUE(wkit::CaptureWindow(page.m_sheet.m_hWnd, "quality_page"));
}

}  // namespace
