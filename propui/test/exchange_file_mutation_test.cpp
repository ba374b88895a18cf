// The /DEVMODE exchange file as the properties program reads it when it may
// have been damaged (it lies in the user's temporary folder): a seeded run of
// damaged copies of a sound 618-byte record, each read with the program's own
// reader into a working record that has a page behind it that may not be
// touched, then read by the four page plug-ins and written back by them, as
// the program's sheet does, over a printer of the test driver model. Every
// twentieth record goes to a sheet that is shown, with every page made active
// once, so the pages' controls show the damaged values too.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/testing/devmode_mutation.h"
#include "common/testing/guard_touches.h"
#include "common/testing/mutation.h"
#include "common/testing/test_files.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "propui/devmode_file.h"
#include "propui/property_sheet.h"

namespace {

constexpr uint32_t kSeed = 0xC07E8C01;
const char* const kPlugins[] = {"CVVJpapr.dll", "CVVJlay.dll", "CVVJqlty.dll", "CVVJsts.dll"};

class CMutationApp : public CWinApp {};
CMutationApp theMutationApp;

// What the sheet needs of the program: the working record and the printer.
class MutationHost : public CPropertiesHost {
 public:
  EXTDEVMODE* devMode = nullptr;
  CString printer;
  EXTDEVMODE* WorkingDevMode() override { return devMode; }
  CString PrinterName() override { return printer; }
  HWND OwnerWindow() override { return nullptr; }
  BOOL DisableControls() override { return FALSE; }
  HINSTANCE UiResources() override { return AfxGetResourceHandle(); }
  BOOL ApplyChanges() override { return TRUE; }
  void HideStatusToTray(BOOL) override {}
  void EndStatusWindow() override {}
  void PublishCloseTarget(HWND) override {}
  void ShowFullSheet() override {}
  void ModelessSheetEnded() override {}
};

// The class library's message boxes (a page refusing a damaged value) are
// answered at once.
int AnswerMessageBox(LPCSTR, UINT, UINT) { return IDOK; }

// A record as the driver side writes it for a printer.
EXTDEVMODE SoundRecord(const std::string& printer) {
  EXTDEVMODE dm;
  InitWorkingDevMode(&dm);
  PublicDevModeA& p = dm.dmPublic;
  std::strncpy(p.dmDeviceName, printer.c_str(), sizeof p.dmDeviceName - 1);
  p.dmSpecVersion = 0x401;
  p.dmDriverVersion = 0x400;
  p.dmSize = kExtDevModePublicSize;
  p.dmDriverExtra = kExtDevModeDriverExtra;
  p.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_COLLATE |
               DM_FORMNAME | DM_MEDIATYPE | DM_DEFAULTSOURCE;
  p.dmOrientation = DMORIENT_LANDSCAPE;
  p.dmPaperSize = DMPAPER_A4;
  p.dmPaperLength = 2970;
  p.dmPaperWidth = 2100;
  p.dmCopies = 3;
  p.dmDefaultSource = DMBIN_AUTO;
  p.dmPrintQuality = DMRES_HIGH;
  p.dmColor = DMCOLOR_COLOR;
  p.dmDuplex = DMDUP_SIMPLEX;
  p.dmCollate = DMCOLLATE_TRUE;
  std::strcpy(p.dmFormName, "A4");
  p.dmMediaType = DMMEDIA_GLOSSY;
  dm.dmHalftone = 1;
  dm.dmColorType = 2;
  dm.dmQuality = DMRES_HIGH;
  dm.dmColorAdjust[0] = 10;
  dm.dmReverseOrder = 1;
  tag_DMLayout& layout = dm.dmLayout;
  layout.dwSize = sizeof layout;
  std::strcpy(layout.szStyleName, "Confidential");
  layout.Watermark.dwSize = sizeof layout.Watermark;
  std::strcpy(layout.Watermark.szText, "Confidential");
  layout.Header.dwSize = layout.Footer.dwSize = sizeof layout.Header;
  std::strcpy(layout.Footer.szText, "Page <PAGE#> of <#PAGES>");
  layout.Arrangement.dwSize = sizeof layout.Arrangement;
  layout.Arrangement.dwPagesPerSheet = 2;
  layout.Arrangement.dwDuplex = DMDUP_SIMPLEX;
  dm.dmEndMark = kDevModeEndMark;
  return dm;
}

// The sheet of the four plug-ins over the host's working record.
struct Sheet {
  explicit Sheet(MutationHost* host) : sheet(host) {
    for (const char* plugin : kPlugins) sheet.AddPageLibraryName(plugin);
    sheet.m_bModal = FALSE;
    pages = sheet.LoadPlugins();
  }
  CPrinterPropertySheet sheet;
  int pages = 0;
};

// Catches: a damaged exchange record (codes out of range, texts without
// their end, sizes and counts out of range) that a page reads past, writes
// past, or cannot show without failing; a short file taken for a record.
TEST(ExchangeFileMutation, PagesReadShowAndWriteAnyRecord) {
  spooler_testing::ModelPrinter printer(L"exchange");
  ASSERT_TRUE(printer.created());
  const AfxMessageBoxHandler previous = AfxSetMessageBoxHandler(&AnswerMessageBox);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "k940-exchange-" + std::to_string(GetCurrentProcessId()) + ".dm";

  const EXTDEVMODE sound = SoundRecord(printer.a());
  MutationRun run(BytesOf(sound), ExtDevModeLayout(), kSeed);
  GuardedCopy working;
  GuardTouches touches;
  MutationHost host;
  EXTDEVMODE initial;
  InitWorkingDevMode(&initial);
  working.Assign(&initial, sizeof initial);
  host.devMode = reinterpret_cast<EXTDEVMODE*>(working.data());
  Sheet reader(&host);
  ASSERT_EQ(4, reader.pages);

  // The shown sheet stays for the whole run (hiding a window costs seconds
  // here); its pages first come up with the first damaged record it is given.
  Sheet shown(&host);
  ASSERT_EQ(4, shown.pages);
  const size_t count = MutationCaseCount(200, 20);
  const size_t shownEvery = 20;
  for (size_t index : run.Indexes(count)) {
    const MutationCase c = run.Case(index);
    const std::string where = "case " + std::to_string(index) + " (" + c.what + ")";
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size())) << where;
    working.Assign(&initial, sizeof initial);
    touches.Reset();
    touches.WatchPageAfter(working.data(), working.size());
    const bool read = ReadDevModeFile(host.devMode, path.c_str());
    ASSERT_EQ(c.bytes.size() >= kExtDevModeSize, read) << where;
    ASSERT_EQ(0, std::memcmp(working.data(), read ? c.bytes.data() : reinterpret_cast<const BYTE*>(&initial),
                             kExtDevModeSize))
        << where;
    // Without /PRINTER the pages take the record's own device name.
    host.printer = index % 3 ? CString(printer.a()) : CString();
    CPrinterPropertySheet& sheet = index % shownEvery ? reader.sheet : shown.sheet;
    sheet.ReadPagesFromDevMode();
    if (&sheet == &shown.sheet) {
      if (!shown.sheet.m_hWnd) {
        ASSERT_TRUE(shown.sheet.Create(nullptr)) << where;
      }
      // Each page comes up (reading the record again) and shows it.
      for (int page = 0; page < shown.pages; ++page) shown.sheet.SetActivePage(page);
    }
    sheet.WritePagesToDevMode();
    touches.Stop();
    ASSERT_EQ(0, touches.Reads() + touches.Writes()) << where << ": past the working record";
    ASSERT_LT(strnlen(host.devMode->dmLayout.szStyleName, 32), 32u) << where;
  }
  if (shown.sheet.m_hWnd) shown.sheet.DestroyWindow();
  AfxSetMessageBoxHandler(previous);
  DeleteFileA(path.c_str());
}

}  // namespace
