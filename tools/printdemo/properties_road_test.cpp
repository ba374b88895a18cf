// The printing preferences end to end on small pages: DocumentPropertiesW
// with a prompt on a printer of TsyUiNT starts the properties program with
// the registered page plug-ins; landscape, draft and monochrome chosen there
// come back to the application, and a document printed with them reaches the
// simulated device turned and in black ink alone, while the status-only
// properties program watches the printer (its progress bar moving from the
// first page to the second) and ends by the close event.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "tools/printdemo/last_job.h"
#include "platform/classlib/testing/window_kit.h"
#include "tools/printdemo/print_road.h"
#include "tools/printdemo/printing_preferences.h"

namespace {

constexpr LONG kWidth = 96, kHeight = 64;  // the application's landscape page, as drawn

using printroad::Fill;

// Saturated colours, which print with colour inks unless monochrome is asked
// for; the black line and the yellow bar reach the page's edges.
const std::vector<HostPageItem> kItems = {
    Fill(4, 2, 50, 30, RGB(200, 30, 60)),
    Fill(30, 20, 90, 40, RGB(0, 120, 255)),
    Fill(0, 50, 96, 52, RGB(0, 0, 0)),
    Fill(70, 0, 73, 64, RGB(255, 255, 0)),
};

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PropertiesRoad, ChoicesInThePropertiesProgramComeBackAndArePrintedTurnedInBlackAlone) {
  wkit::HelpCatcher help;  // a stray help request must not start the viewer
  const std::string screens = ScreensFolder();
  printroad::PreferencesRun run;
  std::string error;
  ASSERT_TRUE(printroad::ChoosePrintingPreferences(screens, &run, &error)) << error;
  ASSERT_EQ(run.pictures.size(), 3u);
  for (const char* name : {"properties-paper.bmp", "properties-quality.bmp", "properties-layout.bmp"})
    EXPECT_TRUE(FileThere(screens + "\\" + name)) << name;
  ASSERT_GE(run.devmode.size(), sizeof(DEVMODEW) - sizeof(DEVMODEW::dmFormName));
  const auto& dm = *reinterpret_cast<const DEVMODEW*>(run.devmode.data());
  EXPECT_EQ(printroad::DescribeChoices(dm), "landscape, draft, monochrome")
      << dm.dmPrintQuality << "x" << dm.dmYResolution;
  EXPECT_TRUE(help.Requests().empty());

  // A document with those settings: two small landscape pages in monochrome.
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "propertiesroad_" + std::to_string(GetCurrentProcessId());
  printroad::Road road;
  ASSERT_TRUE(road.Open(folder, 0, &error)) << error;
  printroad::StatusWindowProgram status(road.PrinterName());
  ASSERT_TRUE(status.started());
  ASSERT_NE(status.Window(30000), nullptr) << wkit::ProcessWindows(0);
  const std::string idle = status.WaitForText("", 10000);
  EXPECT_FALSE(idle.empty()) << "the status window shows the printer's state";
  std::string seen;
  bool captured = false;
  // While each page is drawn, a picture of the status window's progress
  // bar: on the second page once the window shows that page's progress
  // (half the document done), so the bar has moved since the first.
  int drawing = 0, pictured = 0;
  int progress[2] = {-1, -1};
  const std::function<void()> pictureBar = [&] {
    if (drawing == pictured || drawing > 2) return;
    pictured = drawing;
    if (drawing == 2) WaitUntil(5000, [&] { return status.Progress() >= 50; });
    progress[drawing - 1] = status.Progress();
    status.CaptureProgress(screens + "\\status-bar-" + std::to_string(drawing) + ".bmp");
  };
  std::vector<HostPageItem> items = kItems;
  items.push_back(printroad::Call(&pictureBar));
  printroad::Page page{printroad::DevMode(kHeight, kWidth, 150, 24, dm.dmOrientation == DMORIENT_LANDSCAPE), items};
  page.devmode.dmPublic.dmColor = dm.dmColor;
  printroad::Result result;
  ASSERT_TRUE(road.Print({page, page}, L"properties road", &result, &error,
                         [&](int number) {
                           drawing = number;
                           if (number != 1) return;
                           status.WaitForText(idle, 5000);
                           captured = status.Capture(screens + "\\status-window.bmp", &seen);
                         }))
      << error;
  EXPECT_TRUE(captured);
  EXPECT_FALSE(seen.empty());
  EXPECT_NE(seen, idle) << "the status window sees the job";
  EXPECT_LT(progress[0], 50) << "during page 1 of 2";
  EXPECT_GE(progress[1], 50) << "during page 2 of 2";
  const std::string bar1 = ReadWholeFile(screens + "\\status-bar-1.bmp"),
                    bar2 = ReadWholeFile(screens + "\\status-bar-2.bmp");
  EXPECT_FALSE(bar1.empty());
  EXPECT_EQ(bar1.size(), bar2.size());
  EXPECT_NE(bar1, bar2) << "the status window's bar did not move";
  EXPECT_TRUE(status.Close(10000)) << "the close event ends the status-only program";

  printstream::DecodedJob job;
  ASSERT_TRUE(printroad::DecodeLastJob(road.Device(), &job, &error)) << error;
  ASSERT_EQ(job.pages.size(), 2u);
  for (const printstream::DecodedPage& printed : job.pages) {
    // Turned: the application's 96 x 64 page is 64 wide and 96 high on the device.
    EXPECT_EQ(printed.width, DWORD(kHeight));
    EXPECT_EQ(printed.height, DWORD(kWidth));
    // Black ink alone (ink set 0): no cyan, magenta or yellow dots for the
    // coloured fills, black dots for them and the line.
    EXPECT_EQ(printed.header.settings.ink_set, 0u);
    EXPECT_EQ(printed.dots[0] + printed.dots[1] + printed.dots[2], 0u);
    EXPECT_GT(printed.dots[3], 0u);
  }
  road.Close();
  printroad::RemoveFolder(folder);
}

}  // namespace
