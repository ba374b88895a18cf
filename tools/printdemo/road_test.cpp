// The print road of the demonstration on small pages: what the simulated
// device printed is what was drawn, portrait and landscape, in bands, and
// the job's progress the device status library told meanwhile.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backend/cvvjcc32/test/install_file.h"
#include "common/devstatus.h"
#include "common/inkcart/inkcart_client.h"
#include "tools/printdemo/last_job.h"
#include "tools/printdemo/demo_files.h"
#include "tools/printdemo/driver_printer.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "tools/printdemo/print_road.h"
#include "tools/printdemo/print_server.h"

namespace {

constexpr LONG kWidth = 96, kHeight = 64;  // the application's page, as drawn

using printroad::Fill;

const std::vector<HostPageItem> kItems = {
    Fill(4, 2, 50, 30, RGB(200, 30, 60)),  Fill(30, 20, 90, 40, RGB(0, 120, 255)),
    Fill(0, 50, 96, 52, RGB(0, 0, 0)),     Fill(70, 0, 73, 64, RGB(255, 255, 0)),
    Fill(10, 44, 11, 63, RGB(10, 200, 90)),
};

// Blue, green, red of the drawn page at (x, y).
DWORD Drawn(LONG x, LONG y) {
  COLORREF c = RGB(255, 255, 255);
  for (const HostPageItem& i : kItems)
    if (x >= i.rect.left && x < i.rect.right && y >= i.rect.top && y < i.rect.bottom) c = i.color;
  return GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16;
}

// The tests' graphics driver bin\grxtest\TsyGrxNT.dll, with the back end
// beside it, where the bare name the driver's initialisation writes is found.
HostDriver* LoadGraphicsDriver() {
  char path[MAX_PATH];
  std::string bin(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  bin.resize(bin.find_last_of('\\') + 1);
  if (!InstallFileIfDifferent(bin + "CVVJcc32.dll", bin + "grxtest\\CVVJcc32.dll")) return nullptr;
  const std::string graphics = bin + "grxtest\\TsyGrxNT.dll";
  return HostLoadDriver(std::wstring(graphics.begin(), graphics.end()).c_str(), 0x30000);
}

TEST(PrintRoad, TheDevicePrintsWhatWasDrawn) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "printroad_" + std::to_string(GetCurrentProcessId());
  printroad::Road road;
  std::string error;
  // A band budget of 12 rows of 288 bytes, or 16 columns of 192 bytes.
  ASSERT_TRUE(road.Open(folder, 3456, &error)) << error;
  // While each band is drawn, what the device status library tells.
  int drawing = 0;
  std::vector<std::pair<int, DEVSTATUS>> told;
  const std::function<void()> readStatus = [&] {
    DEVSTATUS status;
    if (DEVSTATUS_GetStatusInfo(&status, road.PrinterName().c_str())) told.emplace_back(drawing, status);
  };
  std::vector<HostPageItem> items = kItems;
  items.push_back(printroad::Call(&readStatus));
  printroad::Page portrait{printroad::DevMode(kWidth, kHeight, 300, 24, false), items};
  printroad::Page landscape{printroad::DevMode(kHeight, kWidth, 300, 24, true), items};
  printroad::Result result;
  ASSERT_TRUE(road.Print({portrait, landscape}, L"print road test", &result, &error, [&](int page) { drawing = page; }))
      << error;
  EXPECT_EQ(result.pages, 2);
  EXPECT_EQ(result.bands, 6 + 6);  // 64 rows in 6 bands; 96 columns in 6 strips
  EXPECT_GT(result.bytesToDevice, 0u);
  // The job's progress rises band by band: the page being drawn of the
  // document's two, each page within its half, below 100 until the job
  // ends (it once read "page 0 of 0, 100 %" throughout).
  ASSERT_EQ(told.size(), 12u);
  DWORD before = 0;
  for (const auto& [page, status] : told) {
    SCOPED_TRACE("page " + std::to_string(page) + ", " + std::to_string(status.nPercentageCompleted) + " %");
    EXPECT_EQ(status.dwPrintingPageNumber, DWORD(page));
    EXPECT_EQ(status.dwTotalPages, 2u);
    EXPECT_GE(status.nPercentageCompleted, before);
    EXPECT_GE(status.nPercentageCompleted, page == 1 ? 0u : 50u);
    EXPECT_LT(status.nPercentageCompleted, page == 1 ? 50u : 100u);
    before = status.nPercentageCompleted;
  }
  EXPECT_GT(told.back().second.nPercentageCompleted, told.front().second.nPercentageCompleted);
  // The road's own reading, once a second and after the last page, ends there too.
  ASSERT_FALSE(result.status.empty());
  EXPECT_EQ(result.status.back().rfind("page 2 of 2, ", 0), 0u) << result.status.back();
  EXPECT_NE(result.status.back(), "page 2 of 2, 100 %");

  printstream::DecodedJob job;
  ASSERT_TRUE(printroad::DecodeLastJob(road.Device(), &job, &error)) << error;
  ASSERT_EQ(job.pages.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    const printstream::DecodedPage& page = job.pages[p];
    // The device page: portrait as drawn; landscape turned, its left edge at
    // the top and its top edge at the device page's right edge.
    const LONG rows = p == 0 ? kHeight : kWidth, columns = p == 0 ? kWidth : kHeight;
    EXPECT_LE(page.height, DWORD(rows)) << p;
    for (LONG y = 0; y < rows; ++y)
      for (LONG x = 0; x < columns; ++x) {
        BYTE px[3];
        page.Pixel(x, y, px);
        const DWORD expected = p == 0 ? Drawn(x, y) : Drawn(y, kHeight - 1 - x);
        ASSERT_EQ(DWORD(px[0] | px[1] << 8 | px[2] << 16), expected) << "page " << p + 1 << " x " << x << " y " << y;
      }
  }
  char picture[64];
  snprintf(picture, sizeof picture, "\\job-%04d-page-2.bmp", result.deviceJob);
  EXPECT_NE(GetFileAttributesA((folder + picture).c_str()), INVALID_FILE_ATTRIBUTES);
  road.Close();
  printroad::RemoveFolder(folder);  // the device's folder goes again
}

// The driver's printer initialisation moves a USB printer to its language
// monitor's port and names the back end from the settings file; the driver
// tells its papers and resolutions through the spooler.
TEST(PrintRoad, TheDriverSetsUpItsPrinterAndTellsItsPapersAndResolutions) {
  printroad::DriverPrinter found;
  std::string error;
  ASSERT_TRUE(printroad::ReadDriverPrinter(&found, &error)) << error;
  const std::string port = "port USB-Corvane_K940, BandSize ", backEnd = ", back end CVVJcc32.dll";
  ASSERT_EQ(found.setUp.rfind(port, 0), 0u) << found.setUp;
  ASSERT_GT(found.setUp.size(), port.size() + backEnd.size()) << found.setUp;
  EXPECT_EQ(found.setUp.substr(found.setUp.size() - backEnd.size()), backEnd) << found.setUp;
  const unsigned long bandSize = std::stoul(found.setUp.substr(port.size()));
  EXPECT_GT(bandSize, 0ul);
  EXPECT_LE(bandSize, 0x2000000ul);
  EXPECT_EQ(found.capabilities, "23 papers; resolutions 600x600 (default), 300x600, 1200x1200, 2400x1200");
}

// Two set-ups in one process (the road's printer and the one the printing
// preferences open beside it) each have a printer and a driver record of
// their own: the second neither replaces the first nor takes it away.
TEST(PrintRoad, TwoDriverPrintersOfOneProcessKeepTheirOwnPrinters) {
  printroad::DriverPrinterSetUp first;
  ASSERT_TRUE(first.ok()) << first.error();
  {
    printroad::DriverPrinterSetUp second("TsyUiNT.dll");
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_NE(first.name(), second.name());
    EXPECT_NE(first.driver(), second.driver());
  }
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(first.name().c_str()), &printer, nullptr));
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  ASSERT_TRUE(needed && GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed));
  ClosePrinter(printer);
  const std::wstring config = reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pConfigFile;
  EXPECT_NE(config.find(L"uitest\\"), std::wstring::npos) << "the first printer's driver is no longer its own";
  EXPECT_FALSE(first.DefaultDevMode().empty());
}

// A printer that prints at once (no queued jobs) gets back-end banding from
// the driver's device mode for its device context: the graphics driver, on
// the record the user-interface library prepared, answers that it hands its
// bands to the back end (which it finds beside itself by the bare name the
// driver's initialisation wrote).
TEST(PrintRoad, TheDriverChoosesBackEndBandingForAPrinterThatPrintsAtOnce) {
  HostDriver* driver = LoadGraphicsDriver();
  ASSERT_NE(driver, nullptr);
  printroad::DriverPrinterSetUp printer;
  ASSERT_TRUE(printer.ok()) << printer.error();
  std::vector<BYTE> dm = printer.DefaultDevMode();
  ASSERT_FALSE(dm.empty());
  struct Case {
    bool atOnce;
    int answer;  // of the graphics driver: 1 back-end banding, 2 records
  } cases[] = {{false, 2}, {true, 1}};
  for (const Case& c : cases) {
    if (c.atOnce) {
      ASSERT_TRUE(printer.PrintAtOnce());
    }
    HDC dc = HostCreatePrinterDC(driver, printer.name().c_str(), reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(dc, nullptr) << "at once " << c.atOnce;
    EXPECT_EQ(HostDCEscape(dc, 0x44000001, 0, nullptr, 0, nullptr), c.answer) << "at once " << c.atOnce;
    HostDeleteDC(dc);
  }
  HostUnloadDriver(driver);
}

// The document's device modes as an application gets them from the driver
// (A4 in draft quality, the second page turned): the driver keeps the paper,
// the orientation and a draft resolution other than its default one, and the
// graphics driver lays the page out by them, rendering both pages at fewer
// dots per inch than the default device mode's.
TEST(PrintRoad, TheDriverMakesTheDocumentsDeviceModesAndTheGraphicsDriverFollowsThem) {
  HostDriver* driver = LoadGraphicsDriver();
  ASSERT_NE(driver, nullptr);
  printroad::DriverPrinterSetUp printer;
  ASSERT_TRUE(printer.ok()) << printer.error();
  const std::vector<BYTE> standard = printer.DefaultDevMode();
  ASSERT_FALSE(standard.empty());
  const auto* byDefault = reinterpret_cast<const DEVMODEW*>(standard.data());
  // Dots per inch the graphics driver renders at, for a device mode.
  auto rendering = [&](const DEVMODEW* dm, GDIINFO* gdi) {
    HDC dc = HostCreatePrinterDC(driver, printer.name().c_str(), dm);
    if (!dc) return false;
    const GDIINFO* found = HostGdiInfo(HostDCDevice(dc));
    if (found) *gdi = *found;
    HostDeleteDC(dc);
    return found != nullptr;
  };
  GDIINFO base = {};
  ASSERT_TRUE(rendering(byDefault, &base));
  for (short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
    SCOPED_TRACE(orientation == DMORIENT_PORTRAIT ? "page 1, portrait" : "page 2, landscape");
    const std::vector<BYTE> bytes = printer.DevMode(DMPAPER_A4, DMRES_DRAFT, orientation);
    ASSERT_FALSE(bytes.empty());
    const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(dm->dmOrientation, orientation);
    EXPECT_GT(dm->dmPrintQuality, 0);
    EXPECT_GT(dm->dmYResolution, 0);
    EXPECT_FALSE(dm->dmPrintQuality == byDefault->dmPrintQuality && dm->dmYResolution == byDefault->dmYResolution)
        << dm->dmPrintQuality << "x" << dm->dmYResolution;
    GDIINFO gdi = {};
    ASSERT_TRUE(rendering(dm, &gdi));
    EXPECT_LE(gdi.ulLogPixelsX, base.ulLogPixelsX);
    EXPECT_LE(gdi.ulLogPixelsY, base.ulLogPixelsY);
    EXPECT_LT(gdi.ulLogPixelsX * gdi.ulLogPixelsY, base.ulLogPixelsX * base.ulLogPixelsY)
        << gdi.ulLogPixelsX << "x" << gdi.ulLogPixelsY << " against " << base.ulLogPixelsX << "x" << base.ulLogPixelsY;
    // A4 is 210 x 297 mm; the page in millimetres and in dots keeps the turn.
    const bool turned = orientation == DMORIENT_LANDSCAPE;
    EXPECT_EQ(gdi.ulHorzSize > gdi.ulVertSize, turned) << gdi.ulHorzSize << " x " << gdi.ulVertSize << " mm";
    EXPECT_EQ(gdi.ulHorzRes > gdi.ulVertRes, turned) << gdi.ulHorzRes << " x " << gdi.ulVertRes << " dots";
    EXPECT_LE(std::max(gdi.ulHorzSize, gdi.ulVertSize), 297ul);
    EXPECT_LE(std::min(gdi.ulHorzSize, gdi.ulVertSize), 210ul);
    EXPECT_GE(std::min(gdi.ulHorzSize, gdi.ulVertSize), 190ul);
  }
  HostUnloadDriver(driver);
}

// The cartridges read once when the driver's printer is set up: the start of
// a document then finds cached ink information, no changed cartridge and no
// low ink, so it starts at once (no Control pages, no box) on the driver's
// own printer, printing at once with the driver's device mode.
TEST(PrintRoad, InkReadOnceAtSetUpLetsTheDriversPrinterStartADocument) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "printroad_ink_" + std::to_string(GetCurrentProcessId());
  printroad::Road road;  // the device, its language monitor and its port
  std::string error;
  ASSERT_TRUE(road.Open(folder, 0, &error)) << error;
  HostDriver* driver = LoadGraphicsDriver();
  ASSERT_NE(driver, nullptr);
  {
    printroad::DriverPrinterSetUp printer("uitest\\TsyUiNT.dll", true);
    ASSERT_TRUE(printer.ok()) << printer.error();
    ASSERT_TRUE(printer.PrintAtOnce());
    ASSERT_TRUE(printer.ReadInkOnce());

    _INKINFO cached = {}, fresh = {};
    ASSERT_TRUE(INKCART_GetCachedInkInfo(&cached));
    ASSERT_TRUE(INKCART_GetInkInfo(&fresh));
    ASSERT_GT(fresh.nCartridges, 0);
    for (int s = 0; s < fresh.nCartridges && s < kInkSlotCount; ++s) {
      EXPECT_FALSE(fresh.aCart[s].bChanged) << "slot " << s;
      for (int c = 0; c < fresh.aCart[s].nColors && c < 3; ++c)
        EXPECT_FALSE(INKCART_IsInkLow(fresh.aCart[s].aColor[c].eColor)) << "slot " << s << " colour " << c;
    }

    const std::vector<BYTE> dm = printer.DevMode(DMPAPER_A4, DMRES_DRAFT, DMORIENT_PORTRAIT);
    ASSERT_FALSE(dm.empty());
    HDC dc = HostCreatePrinterDC(driver, printer.name().c_str(), reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(HostDCEscape(dc, 0x44000001, 0, nullptr, 0, nullptr), 1);  // back-end banding
    EXPECT_NE(HostDCStartDoc(dc, L"ink read once"), 0u);
    HostDCEndDoc(dc, TRUE);
    HostDeleteDC(dc);
    spooler_testing::ShutdownSpooler();
  }
  HostUnloadDriver(driver);
  road.Close();
  printroad::RemoveFolder(folder);
}

// The road on the driver's own printer: the document's device modes come
// from the driver (A4 in draft, the second page turned, or a record handed
// back by the preferences merged in), and the graphics driver lays the page
// out at one resolution in both directions, the one the document is drawn at.
TEST(PrintRoad, OnTheDriversPrinterThePagesTakeTheDriversDeviceModes) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "printroad_driver_" + std::to_string(GetCurrentProcessId());
  printroad::Road road;
  std::string error;
  ASSERT_TRUE(road.OpenOnDriversPrinter(folder, &error)) << error;
  EXTDEVMODEW pages[2] = {};
  ASSERT_TRUE(road.DriverDevMode(DMPAPER_A4, DMRES_DRAFT, DMORIENT_PORTRAIT, &pages[0]));
  ASSERT_TRUE(road.DriverDevMode(DMPAPER_A4, DMRES_DRAFT, DMORIENT_LANDSCAPE, &pages[1]));
  EXTDEVMODEW chosen = pages[1], merged = {};
  chosen.dmPublic.dmColor = DMCOLOR_MONOCHROME;
  ASSERT_TRUE(road.DriverDevMode(chosen, &merged));
  EXPECT_EQ(merged.dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(merged.dmPublic.dmColor, DMCOLOR_MONOCHROME);
  for (const EXTDEVMODEW* dm : {&pages[0], &pages[1], &merged}) {
    const bool turned = dm->dmPublic.dmOrientation == DMORIENT_LANDSCAPE;
    SCOPED_TRACE(turned ? "landscape" : "portrait");
    EXPECT_EQ(dm->dmPublic.dmPaperSize, DMPAPER_A4);
    GDIINFO gdi = {};
    ASSERT_TRUE(road.PageGeometry(*dm, &gdi));
    EXPECT_EQ(gdi.ulLogPixelsX, gdi.ulLogPixelsY);
    EXPECT_GE(gdi.ulLogPixelsX, 72ul);
    EXPECT_EQ(gdi.ulHorzRes > gdi.ulVertRes, turned) << gdi.ulHorzRes << " x " << gdi.ulVertRes;
    // A4 at that resolution holds the page.
    EXPECT_LE(std::max(gdi.ulHorzRes, gdi.ulVertRes), 297 * gdi.ulLogPixelsX / 25 + 1);
  }
  road.Close();
  printroad::RemoveFolder(folder);
}

// The printer's device context tells the driver's user-interface library
// each step, here the spooler tests' recording library, which refuses every
// document: the refused document leaves no job at the spooler, and an escape
// reaches the library and then the graphics driver.
// Catches: a client printer whose ink does not come through the print
// server (the driver not starting the server from its folder, the share not
// found, the client falling back to stored values), a read through the
// server that differs from the shared printer's own, and a server that
// outlives the printers or leaves its Run value behind.
TEST(PrintServer, InkThroughTheServerIsTheDirectReadAndTheServerEndsWithThePrinters) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "printserver_" + std::to_string(GetCurrentProcessId());
  printroad::Road road;
  std::string error;
  ASSERT_TRUE(road.Open(folder, 0, &error)) << error;
  constexpr uint16_t kMagentaDots = 0x0402;
  road.Device().AddToRegister(kMagentaDots, 4321);

  printroad::PrintServerRun run;
  const bool ok = printroad::InkThroughPrintServer(spooler_testing::UniqueName(L"K940"), &run, &error);
  road.Close();
  EXPECT_TRUE(run.serverStarted);
  EXPECT_TRUE(run.throughServer) << error;
  EXPECT_TRUE(run.sameAsDirect) << run.difference;
  EXPECT_TRUE(run.serverEnded);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ("same as direct", printroad::PrintServerLine(run, error));
  DWORD used = 0;
  for (int slot = 0; slot < run.client.nCartridges && slot < kInkSlotCount; ++slot)
    for (int c = 0; c < run.client.aCart[slot].nColors && c < 3; ++c) used += run.client.aCart[slot].aColor[c].dwUsed;
  EXPECT_GE(used, 4321u) << "the device's dot count, read through the server";

  HKEY run_key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                         KEY_READ, &run_key));
  EXPECT_NE(ERROR_SUCCESS, RegQueryValueExA(run_key, "CVTSYSRV", nullptr, nullptr, nullptr, nullptr))
      << "the ended server's Run value";
  RegCloseKey(run_key);
  const std::string drivers = printroad::DriverFolder();
  ASSERT_FALSE(drivers.empty());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((drivers + "CVTSYSRV.exe").c_str()))
      << "later printers of the driver would start a server";
  printroad::RemoveFolder(folder);
}

TEST(PrinterDC, TellsTheUserInterfaceLibraryEachStepAndHeedsItsRefusal) {
  using namespace spooler_testing;
  char path[MAX_PATH];
  std::string bin(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  bin.resize(bin.find_last_of('\\') + 1);
  GetTempPathA(MAX_PATH, path);
  const std::string log = std::string(path) + "printdc_" + std::to_string(GetCurrentProcessId()) + ".log";
  DeleteFileA(log.c_str());
  SetEnvironmentVariableA("K940_TESTUI_LOG", log.c_str());
  TestPrinter printer;
  printer.name = UniqueName(L"K940 printer DC");
  printer.driver = UniqueName(L"K940 printer DC driver");
  printer.port = L"K940PRINTERDC:";
  const std::string ui = bin + "k940testui.dll", graphics = bin + "grxtest\\TsyGrxNT.dll";
  printer.files.configFile.assign(ui.begin(), ui.end());
  ASSERT_TRUE(CreatePrinter(printer));
  HostDriver* driver = HostLoadDriver(std::wstring(graphics.begin(), graphics.end()).c_str(), 0x30000);
  ASSERT_NE(driver, nullptr);

  EXTDEVMODEW dm = printroad::DevMode(kWidth, kHeight, 300, 24, false);
  dm.dmGraphicsBlock.dgFlags = 0;  // record mode: nothing of the back end needed
  HDC dc = HostCreatePrinterDC(driver, printer.name.c_str(), reinterpret_cast<const DEVMODEW*>(&dm));
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(HostDCDevice(dc), nullptr);
  EXPECT_EQ(HostDCEscape(dc, 0x44000001, 0, nullptr, 0, nullptr), 2);  // the driver's answer: record mode
  EXPECT_EQ(HostDCStartDoc(dc, L"refused"), 0u);
  DWORD needed = 0, jobs = 0;
  EnumJobsW(HostDCPrinter(dc), 0, 16, 1, nullptr, 0, &needed, &jobs);
  EXPECT_EQ(jobs, 0u);
  EXPECT_FALSE(HostDCEndDoc(dc, FALSE));  // no document to end
  HostDeleteDC(dc);
  HostUnloadDriver(driver);
  DeletePrinter(printer.name);
  SetEnvironmentVariableA("K940_TESTUI_LOG", nullptr);

  std::vector<int> events;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" event=");
    if (line.rfind("DocumentEvent ", 0) == 0 && at != std::string::npos) events.push_back(std::stoi(line.substr(at + 7)));
  }
  in.close();
  DeleteFileA(log.c_str());
  // CREATEDCPRE, CREATEDCPOST, ESCAPE, STARTDOC (refused), DELETEDC.
  EXPECT_EQ(events, (std::vector<int>{1, 2, 11, 5, 10}));
}

}  // namespace
