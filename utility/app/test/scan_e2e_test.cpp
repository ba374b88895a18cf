// COR940SU.exe scanning through the scanner's own data source Fotivo32.ds
// (installed into the Windows directory as its installer puts it), the
// source manager stand-in and the simulated scanner: the panel's Scan To of
// a sheet in the feeder ends as one BMP in entry 1's folder that shows the
// sheet's chart at the mode's resolution.
#include <string>
#include <vector>

#include "common/testing/test_files.h"
#include "device/scanner/scanner.h"
#include "tools/twainscan/chart_check.h"
#include "tools/twainscan/scanned_image.h"
#include "tools/twainscan/source_install.h"
#include "utility/app/test/program_fixture.h"
#include "utility/services/mfp_services.h"
#include "utility/services/scan_to_menu.h"

namespace utility::program_test {
namespace {

const std::string kFolder = UseDeviceFolder("utility-e2e");

int FileCount(const std::string& folder) {
  int count = 0;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do count += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
  while (FindNextFileA(find, &found));
  FindClose(find);
  return count;
}

class ScanEndToEndTest : public ProgramTest {
 protected:
  ScanEndToEndTest() : ProgramTest(kFolder) {}
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(InstallDataSource(&error)) << error;
  }
  static void TearDownTestSuite() { UninstallDataSource(); }
  void SetUp() override {
    ProgramTest::SetUp();
    scanner_.Reset();
    ClearFolder(pages_);
    CreateDirectoryA(pages_.c_str(), nullptr);
    ASSERT_EQ(utility_.StartAndSettle(), "");
  }
  void TearDown() override {
    utility_.End();
    ProgramTest::TearDown();
  }

  std::string pages_ = kFolder + "-pages";
  simdevice::Scanner scanner_{kFolder};
  Instance utility_;
};

TEST_F(ScanEndToEndTest, ScanToSavesTheFeederSheetAsTheChartAtTheModesResolution) {
  CRegRecordList list;
  ASSERT_EQ(list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())), 0);
  ASSERT_GE(list.FindRecord("ScanToIndex", kScanToUserFolder), 0) << "written by the first run";
  ASSERT_TRUE(list.SetString("Application", pages_));
  list.Close();
  const std::string page = MFPServices::MakeImageFileName(pages_, kFileBmp);
  scanner_.LoadFeeder(1);

  // Entry 1, colour at 75 dpi, the device's middle contrast, a BMP file.
  side_.RaiseEvent({3, 0, 100, 3, 2, 0, 0, 0, 0, 0, kFileBmp});
  ASSERT_TRUE(WaitUntil(60000, [&] { return GetFileAttributesA(page.c_str()) != INVALID_FILE_ATTRIBUTES; }))
      << page << "; windows: " << wkit::ProcessWindows(utility_.id());
  ASSERT_TRUE(WaitUntil(60000, [&] { return side_.PendingEvents().empty(); }));
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(utility_.main(), WM_NULL, 0, 0, SMTO_NORMAL, Patient(60000), &answer))
      << "the scan's handler returns";

  ScannedImage image;
  ASSERT_TRUE(ImageFromBmpFile(page, &image)) << page;
  EXPECT_EQ(image.Bits(), 24);
  // The frame of 8.4 x 14 inches at 75 dpi.
  EXPECT_EQ(image.Width(), 630);
  EXPECT_EQ(image.Height(), 1050);
  image.xDpi = image.yDpi = 75;
  image.pixelType = TWPT_RGB;
  EXPECT_EQ(CheckChartThroughTones(image, TW_IMAGELAYOUT{}, 1), "match") << "the feeder's first sheet";
  // The sheet was taken from the feeder and scanned once: one file.
  EXPECT_EQ(scanner_.FeederSheets(), 0);
  EXPECT_EQ(FileCount(pages_), 1);
}

}  // namespace
}  // namespace utility::program_test
