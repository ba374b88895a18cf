// The main job's roads on small pages: the driver's own printer prints what
// was drawn in the device modes the driver makes (the smallest paper of its
// list, in draft), and the jobs of every road the main job prints on (the
// driver's printer, the Windows 9x road, the utility's PC copy on the road's
// own printer) report their ink usage to the device.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "tools/printdemo/demo_files.h"
#include "tools/printdemo/ink_levels.h"
#include "tools/printdemo/last_job.h"
#include "tools/printdemo/print_road.h"

namespace {

// The smallest paper of the driver's list: Index Card 3 x 5 in.
constexpr short kIndexCard = 257;

// Fills placed by hundredths of the page's width and height, so that any
// page holds them; a later fill covers an earlier one.
struct Area {
  LONG left, top, right, bottom;
  COLORREF colour;
};
constexpr Area kAreas[] = {{5, 4, 55, 40, RGB(220, 20, 60)},
                           {30, 30, 90, 60, RGB(0, 110, 240)},
                           {0, 80, 100, 83, RGB(0, 0, 0)},
                           {70, 0, 74, 100, RGB(250, 230, 0)},
                           {10, 66, 12, 98, RGB(10, 190, 80)}};

RECT Placed(const Area& a, LONG width, LONG height) {
  return {width * a.left / 100, height * a.top / 100, width * a.right / 100, height * a.bottom / 100};
}

std::vector<HostPageItem> Items(LONG width, LONG height) {
  std::vector<HostPageItem> items;
  for (const Area& a : kAreas) {
    const RECT r = Placed(a, width, height);
    items.push_back(printroad::Fill(r.left, r.top, r.right, r.bottom, a.colour));
  }
  return items;
}

// Blue, green, red of the drawn page at (x, y).
DWORD Drawn(LONG width, LONG height, LONG x, LONG y) {
  COLORREF c = RGB(255, 255, 255);
  for (const Area& a : kAreas) {
    const RECT r = Placed(a, width, height);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) c = a.colour;
  }
  return GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16;
}

std::string DeviceFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + std::to_string(GetCurrentProcessId());
}

// The driver's device mode for the index card in draft, and the page the
// graphics driver lays out for it.
bool IndexCardPage(const printroad::Road& road, short orientation, printroad::Page* page, GDIINFO* gdi) {
  if (!road.DriverDevMode(kIndexCard, DMRES_DRAFT, orientation, &page->devmode) ||
      !road.PageGeometry(page->devmode, gdi))
    return false;
  page->items = Items(static_cast<LONG>(gdi->ulHorzRes), static_cast<LONG>(gdi->ulVertRes));
  return true;
}

TEST(DriversPrinterRoad, TheDevicePrintsWhatWasDrawnOnTheSmallestPaperInDraft) {
  const std::string folder = DeviceFolder("driverroad_");
  printroad::Road road;
  std::string error;
  ASSERT_TRUE(road.OpenOnDriversPrinter(folder, &error)) << error;
  std::vector<printroad::Page> pages(2);
  GDIINFO gdi[2] = {};
  ASSERT_TRUE(IndexCardPage(road, DMORIENT_PORTRAIT, &pages[0], &gdi[0]));
  ASSERT_TRUE(IndexCardPage(road, DMORIENT_LANDSCAPE, &pages[1], &gdi[1]));
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(pages[p].devmode.dmPublic.dmPaperSize, kIndexCard) << p;
    EXPECT_EQ(gdi[p].ulLogPixelsX, gdi[p].ulLogPixelsY) << p;
  }
  printroad::Result result;
  ASSERT_TRUE(road.Print(pages, L"driver's printer road test", &result, &error)) << error;
  EXPECT_EQ(result.pages, 2);

  printstream::DecodedJob job;
  ASSERT_TRUE(printroad::DecodeLastJob(road.Device(), &job, &error)) << error;
  ASSERT_EQ(job.pages.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    // The application's page; the device's is the landscape page turned,
    // its left edge at the top and its top edge at the device page's right.
    const LONG width = static_cast<LONG>(gdi[p].ulHorzRes), height = static_cast<LONG>(gdi[p].ulVertRes);
    const LONG rows = p == 0 ? height : width, columns = p == 0 ? width : height;
    const printstream::DecodedPage& page = job.pages[p];
    EXPECT_LE(page.height, DWORD(rows)) << p;
    for (LONG y = 0; y < rows; ++y)
      for (LONG x = 0; x < columns; ++x) {
        BYTE px[3];
        page.Pixel(x, y, px);
        const DWORD expected = p == 0 ? Drawn(width, height, x, y) : Drawn(width, height, y, height - 1 - x);
        ASSERT_EQ(DWORD(px[0] | px[1] << 8 | px[2] << 16), expected) << "page " << p + 1 << " x " << x << " y " << y;
      }
  }
  road.Close();
  printroad::RemoveFolder(folder);
}

// One job on each road of the main job, in its order, on one device: the
// device's dot counters then hold the dots of all three jobs (a 9x job that
// named no printer, or a copy whose printer went with its usage pending,
// would leave them short).
TEST(MainJobRoads, EveryJobsInkUsageReachesTheDevicesDotCounters) {
  const std::string folder = DeviceFolder("mainroads_");
  std::string error;
  {
    printroad::Road road;
    ASSERT_TRUE(road.OpenOnDriversPrinter(folder, &error)) << error;
    std::vector<printroad::Page> page(1);
    GDIINFO gdi = {};
    ASSERT_TRUE(IndexCardPage(road, DMORIENT_PORTRAIT, &page[0], &gdi));
    printroad::Result result;
    ASSERT_TRUE(road.Print(page, L"driver's printer", &result, &error)) << error;
  }
  // The Windows 9x demonstration, small, into the same device.
  std::string command = "\"" + printroad::ProgramFolder() + "printdemo9x.exe\" \"" + folder + "\" 50";
  STARTUPINFOA start = {sizeof start};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process));
  const bool ended = WaitForSingleObject(process.hProcess, Patient(120000)) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(ended);
  ASSERT_EQ(exitCode, 0u) << "printdemo9x.exe";
  {
    // The utility's PC copy: a page on the road's own printer, which goes
    // again right after.
    printroad::Road road;
    ASSERT_TRUE(road.Open(folder, 0, &error, true, true)) << error;
    constexpr LONG kWidth = 120, kHeight = 90;
    const std::vector<printroad::Page> page = {{printroad::DevMode(kWidth, kHeight, 300, 24, false), Items(kWidth, kHeight)}};
    printroad::Result result;
    ASSERT_TRUE(road.Print(page, L"PC copy", &result, &error)) << error;
  }
  simdevice::Device device(folder);
  EXPECT_EQ(device.Jobs().size(), 3u);
  EXPECT_NE(device.RegisterValue(simdevice::kRegDotCounterFirst), 0u) << "no black dots reported";
  EXPECT_EQ(printroad::DotCountersAgainstPrintedDots(device), "");
  printroad::RemoveFolder(folder);
}

}  // namespace
