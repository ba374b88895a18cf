/*
 * Prepares the settings and the printer for the panel's scans and copies, and judges a saved scan.
 * The folder function changes one stored settings record, so a scan started later lands in a
 * folder emptied beforehand. The scan description reloads the saved bitmap and passes it to the
 * chart check. The printer class does its work in its constructor and undoes it in its destructor,
 * with ok_ as the link between them.
 */
#include "tools/utilitydemo/panel_scans.h"

#include <windows.h>
#include <winspool.h>

#include "backend/cvvjcc32/test/install_file.h"
#include "common/testing/test_files.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "tools/twainscan/chart_check.h"
#include "tools/twainscan/twain_app.h"
#include "utility/services/mfp_services.h"
#include "utility/services/registry_store.h"
#include "utility/services/scan_to_menu.h"

namespace {

// Widens char by char without a code page, which is enough for plain ASCII names.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  // Keeps the trailing backslash, so a file name can be appended directly. With no backslash, npos
  // + 1 wraps to 0 and the result is empty.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

}  // namespace

bool UseScanFolder(const std::string& folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  ClearFolder(folder);
  utility::CRegRecordList list;
  if (list.Open(utility::CSettingsKey::ListPath(utility::CSettingsKey::GetScanToEntriesName())) != 0) return false;
  // The && skips the write when no record matches, and Close still runs in either case.
  bool set = list.FindRecord("ScanToIndex", utility::kScanToUserFolder) >= 0 && list.SetString("Application", folder);
  list.Close();
  return set;
}

std::string DescribeScan(const std::string& path, int dpi, int page) {
  ScannedImage image;
  if (!ImageFromBmpFile(path, &image)) return "not readable";
  // The resolution comes from the caller, and the pixel type is derived from the bit depth: 24 is
  // colour, 8 grey, the rest black and white.
  image.xDpi = image.yDpi = dpi;
  image.pixelType = image.Bits() == 24 ? TWPT_RGB : image.Bits() == 8 ? TWPT_GRAY : TWPT_BW;
  TW_IMAGELAYOUT layout = {};
  return std::to_string(image.Width()) + " x " + std::to_string(image.Height()) + ", " +
         std::to_string(image.Bits()) + " bits, chart through the scan's tones: " +
         CheckChartThroughTones(image, layout, page);
}

CopySettingsPrinter::CopySettingsPrinter() {
  constexpr char kUiFile[] = "k940testui.dll";
  char drivers[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(drivers), MAX_PATH, &needed)) return;
  std::string folder = std::string(drivers) + "\\3\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  // An early return leaves ok_ false, so the destructor deletes no printer that was not created
  // here.
  if (!InstallFileIfDifferent(ProgramFolder() + kUiFile, folder + kUiFile)) return;
  spooler_testing::TestPrinter printer;
  printer.name = Wide(utility::MFPServices::GetPrinterName());
  printer.driver = spooler_testing::UniqueName(L"K940 Copy Settings");
  printer.port = L"K940COPY:";
  printer.files.configFile = Wide(kUiFile);
  printer.files.driverPath = L"k940grx.dll";
  printer.files.datatype = L"RAW";
  ok_ = spooler_testing::CreatePrinter(printer);
}

CopySettingsPrinter::~CopySettingsPrinter() {
  if (ok_) spooler_testing::DeletePrinter(Wide(utility::MFPServices::GetPrinterName()));
}
