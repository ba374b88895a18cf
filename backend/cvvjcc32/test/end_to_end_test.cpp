// The back end as the graphics driver drives it, printing through the
// spooler stand-in to a capture port; the captured job data is decoded the
// way the simulated device prints it and compared with the rows sent.
#include <gtest/gtest.h>
#include <windows.h>

#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/cvvjcc32/test/inkcart_double.h"
#include "backend/cvvjcc32/test/install_file.h"
#include "backend/cvvjcc32/test/driver_calls.h"
#include "common/devmode.h"
#include "device/printstream/device_hook.h"
#include "device/printstream/print_stream_decoder.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

// Prints small pages through the back end's six table entries and checks the decoded result pixel
// by pixel, along with the dot counts told to a double of the ink library. Open creates the
// printer, starts the spooler job and loads the back end. After it come settings, document start,
// pages and document end, in that order. Captured then ends the spooler job, so the port's file is
// read only after the job is closed. The tests work on the context, table and handles kept in the
// fixture, which Close releases and clears so that one test can open twice.
constexpr DWORD kWidth = 40, kHeight = 30;
// Rows are padded to a multiple of four bytes. At 40 pixels the 120 bytes need no padding; 41
// pixels would take 123 bytes and be rounded up to 124.
constexpr DWORD kStride = (kWidth * 3 + 3) & ~3u;

EXTDEVMODEW MakeDevMode() {
  EXTDEVMODEW w = {};
  w.dmPublic.dmSize = kExtDevModeWPublicSize;
  w.dmPublic.dmDriverExtra = kExtDevModeWDriverExtra;
  w.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
  w.dmPublic.dmPaperSize = DMPAPER_LETTER;
  w.dmPublic.dmColor = DMCOLOR_COLOR;
  w.dmPublic.dmMediaType = 1;
  BYTE* g = w.dmGraphicsBlock.dgGdiInfo;
  DWORD values[] = {kWidth, kHeight, 24};
  memcpy(g + 16, values, sizeof values);
  // These two values come back as the page header's left and top margins, which ExpectPagesAsSent
  // compares with 150 and 75.
  LONG offsets[] = {150, 75};
  memcpy(g + 88, offsets, sizeof offsets);
  return w;
}

// A band of `rows` rows; row r of the page has colour Colour(r), some rows white.
DWORD Colour(DWORD row) { return row % 7 == 3 ? 0xFFFFFF : (row * 0x0813u) & 0xFFFFFF; }
std::vector<BYTE> Band(DWORD firstRow, DWORD rows) {
  std::vector<BYTE> bits(kStride * rows, 0xFF);
  for (DWORD r = 0; r < rows; ++r)
    for (DWORD x = 0; x < kWidth; ++x) {
      // The colour follows the row's place on the page, not in the band, so bands join without a
      // seam. Row 14, for instance, is 14 * 0x0813 = 0x710A, stored low byte first as 0A 71 00.
      DWORD c = Colour(firstRow + r);
      BYTE* p = &bits[r * kStride + x * 3];
      p[0] = BYTE(c);
      p[1] = BYTE(c >> 8);
      p[2] = BYTE(c >> 16);
    }
  return bits;
}

// The job holds `pages` pages, each with the rows PrintPage sent; adds their
// dots by colour to `total`.
void ExpectPagesAsSent(const printstream::Decoder& d, size_t pages, DWORD total[7]) {
  // A failed ASSERT leaves only this function, not the calling test, so `total` may then be short
  // of some pages.
  ASSERT_TRUE(d.Finish()) << d.Error();
  ASSERT_EQ(d.Jobs().size(), 1u);
  const printstream::DecodedJob& job = d.Jobs()[0];
  EXPECT_TRUE(job.ended);
  ASSERT_EQ(job.pages.size(), pages);
  for (const printstream::DecodedPage& page : job.pages) {
    EXPECT_EQ(page.header.left_margin, 150u);
    EXPECT_EQ(page.header.top_margin, 75u);
    EXPECT_EQ(page.header.settings.paper_size, 0u);  // Letter
    EXPECT_EQ(page.height, kHeight);
    EXPECT_EQ(page.width, kWidth);
    for (DWORD y = 0; y < kHeight; ++y) {
      // PrintPage sends rows 0 and 1 blank. Colour cannot be asked for them, as Colour(0) is 0,
      // which is black.
      DWORD expected = y < 2 ? 0xFFFFFF : Colour(y);
      if (expected == 0xFFFFFF) {
        EXPECT_TRUE(page.rows[y].empty()) << "white row " << y << " was sent";
        continue;
      }
      for (DWORD x = 0; x < kWidth; ++x) {
        BYTE px[3];
        page.Pixel(x, y, px);
        ASSERT_EQ(DWORD(px[0] | px[1] << 8 | px[2] << 16), expected) << "row " << y << " column " << x;
      }
    }
    EXPECT_EQ(0, memcmp(page.dots, page.reportedDots, sizeof page.dots));
    uint32_t colours[7];
    printstream::PageDotsByColour(page, colours);
    // Added rather than assigned, because the ink library's usage is compared with the sum over
    // both pages of the job.
    for (int i = 0; i < 7; ++i) total[i] += colours[i];
  }
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // A device folder of this program's own, should anything reach the device.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process ID keeps programs running at the same time out of each other's folder.
    deviceFolder_ = std::string(temp) + "backend_e2e_device_" + std::to_string(GetCurrentProcessId());
    SetEnvironmentVariableA("K940_DEVICE_DIR", deviceFolder_.c_str());
    char folder[MAX_PATH];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed));
    std::string imaging = std::string(folder) + "\\3\\";
    CreateDirectoryA(imaging.c_str(), nullptr);
    char self[MAX_PATH];
    std::string bin(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
    // Keeps the trailing backslash, so a file name can be appended directly.
    bin = bin.substr(0, bin.find_last_of('\\') + 1);
    for (const char* name : {"qzvjicur.dll", "qzvjclr.dll"})
      ASSERT_TRUE(InstallFileIfDifferent(bin + name, imaging + name)) << name;
    InkDoubleReset();
    ASSERT_TRUE(InstallCaptureMonitor());
  }
  // A printer on a capture port, with the suite's language monitor in front
  // of the port when asked; a job started on it and the back end loaded.
  void Open(bool languageMonitor) {
    port_ = UniqueName(languageMonitor ? L"BACKENDLM" : L"BACKEND") + L":";
    capture_ = AddCapturePort(port_);
    printer_.name = UniqueName(L"Back end printer whose name is longer than thirty-one characters");
    // Windows ties a language monitor to the driver, not to the printer, so the two kinds of
    // printer need different driver names.
    printer_.driver = languageMonitor ? L"Corvane K940 Back End Test" : L"Corvane K940 Back End Test Raw";
    printer_.port = port_;
    if (languageMonitor) {
      printer_.languageMonitor = L"Corvane K940 Language Monitor";
      printer_.languageMonitorDll = L"CVTSYMON.dll";
    }
    ASSERT_TRUE(CreatePrinter(printer_));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer_.name.c_str()), &printerHandle_, nullptr));
    DOC_INFO_1W doc = {const_cast<LPWSTR>(L"Back end job"), nullptr, const_cast<LPWSTR>(L"RAW")};
    // The spooler job is started before the back end gets the printer handle. Its ID is kept so
    // that a test can cancel the job.
    jobId_ = StartDocPrinterW(printerHandle_, 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(jobId_, 0u);
    module_ = LoadLibraryA("CVVJcc32.dll");
    ASSERT_NE(module_, nullptr);
    auto load = Proc<LoadDll>(module_, "_LoadDLL@24");
    ASSERT_TRUE(load(reinterpret_cast<HANDLE>(0x7777), printerHandle_, module_, kBackEndNames, table_, &context_));
    added_ = Proc<AddedFn>(module_, "_AddedFunction@24");
  }
  void TearDown() override {
    Close();
    if (!deviceFolder_.empty()) RemoveFolderWithFiles(deviceFolder_);
  }
  // Destroys the back end's context as the driver does, ends the job and
  // removes the printer.
  void Close() {
    // The context must go before FreeLibrary, since its virtual destructor is code inside that
    // module. Each member is cleared once released, which makes a second Close, or one before the
    // first Open, harmless.
    if (context_) {
      DestroyBackEndContext(context_);
      context_ = nullptr;
    }
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    if (printerHandle_) {
      EndDocPrinter(printerHandle_);
      ClosePrinter(printerHandle_);
      printerHandle_ = nullptr;
    }
    if (!printer_.name.empty()) {
      ShutdownSpooler();
      DeletePrinter(printer_.name);
    }
    if (!port_.empty()) RemoveCapturePort(port_);
    port_.clear();
    // Clears the language monitor's names too, so a later Open starts from an empty description,
    // and the empty name keeps the next Close from deleting the printer again.
    printer_ = {};
  }

 public:
  // This part is public because the thread in the paused-printer test calls these methods through
  // a plain EndToEnd pointer, which protected access would not allow.
  BOOL StartDocument() { return reinterpret_cast<OneArg>(table_[0])(context_); }
  BOOL BeginPage() { return reinterpret_cast<OneArg>(table_[1])(context_); }
  BOOL FinishPage() { return reinterpret_cast<OneArg>(table_[2])(context_); }
  BOOL EndDocument() { return reinterpret_cast<OneArg>(table_[3])(context_); }
  BOOL NewSettings(const EXTDEVMODEW* dm) { return reinterpret_cast<NewSettingsFn>(table_[4])(context_, dm); }
  BOOL ProcessBand(const std::vector<BYTE>& bits) {
    DWORD consumed = 0;
    BOOL ok = reinterpret_cast<ProcessBandFn>(table_[5])(context_, bits.data(), DWORD(bits.size()), &consumed);
    // A successful call must take the whole band; after a failed one the count is not checked.
    EXPECT_TRUE(!ok || consumed == bits.size());
    return ok;
  }
  // A page as the driver hands it on: two blank rows above, then bands of 12 rows.
  void PrintPage() {
    ASSERT_TRUE(BeginPage());
    std::vector<BYTE> blank(kStride, 0xFF);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(ProcessBand(blank));
    for (DWORD top = 2; top < kHeight; top += 12) {
      // The last band is cut to what remains: with 30 rows the bands start at 2, 14 and 26 and
      // hold 12, 12 and 4 rows.
      DWORD rows = top + 12 <= kHeight ? 12 : kHeight - top;
      ASSERT_TRUE(ProcessBand(Band(top, rows)));
    }
    ASSERT_TRUE(FinishPage());
  }
  printstream::Decoder Captured() {
    EndDocPrinter(printerHandle_);
    ClosePrinter(printerHandle_);
    // Cleared so that Close does not end and close the same handle again.
    printerHandle_ = nullptr;
    std::string bytes = ReadFileBytes(capture_);
    printstream::Decoder decoder;
    decoder.Feed(bytes.data(), bytes.size());
    return decoder;
  }

  TestPrinter printer_;
  std::string deviceFolder_;
  std::wstring port_, capture_;
  HANDLE printerHandle_ = nullptr;
  DWORD jobId_ = 0;
  HMODULE module_ = nullptr;
  BackEndContext* context_ = nullptr;
  void* table_[6] = {};
  AddedFn added_ = nullptr;
};

TEST_F(EndToEnd, PagesReachThePrinterAsTheRowsSent) {
 for (bool languageMonitor : {false, true}) {
  SCOPED_TRACE(languageMonitor ? "through the language monitor" : "straight to the port");
  // Releases the previous round's printer and back end; in the first round there is nothing to
  // release.
  Close();
  InkDoubleReset();
  Open(languageMonitor);
  EXTDEVMODEW dm = MakeDevMode();
  ASSERT_TRUE(NewSettings(&dm));
  ASSERT_TRUE(StartDocument());
  PrintPage();
  PrintPage();
  ASSERT_TRUE(EndDocument());
  printstream::Decoder d = Captured();
  DWORD total[7] = {};
  ExpectPagesAsSent(d, 2, total);
  // The ink library was selected by the whole printer name and told the dots.
  std::string name(printer_.name.begin(), printer_.name.end());
  std::string log = InkDoubleLog();
  // Position 0 means that selecting the printer is the first thing logged. The name is longer than
  // 31 characters, so a shortened one would fail here.
  EXPECT_EQ(log.find("select " + name + "\n"), 0u) << log;
  _INKDOTUSAGE usage;
  InkDoubleLastUsage(&usage);
  EXPECT_EQ(0, memcmp(&usage, total, sizeof total));
  // Guards against a match of nothing but zeros in the comparison above.
  EXPECT_GT(usage.dwCyan + usage.dwMagenta + usage.dwYellow + usage.dwBlack, 0u);
 }
}

TEST_F(EndToEnd, APausedPrinterHoldsTheDataUntilResumed) {
  Open(false);
  EXTDEVMODEW dm = MakeDevMode();
  ASSERT_TRUE(NewSettings(&dm));
  ASSERT_TRUE(StartDocument());
  // Paused only after StartDocument, so it is the page's data that is held back.
  ASSERT_TRUE(SetPrinterW(printerHandle_, 0, nullptr, PRINTER_CONTROL_PAUSE));
  struct Run {
    EndToEnd* self;
    BOOL result = FALSE;
    static DWORD WINAPI Thread(void* p) {
      auto* run = static_cast<Run*>(p);
      run->self->PrintPage();
      run->result = run->self->EndDocument();
      return 0;
    }
  } run{this};
  // Printing blocks while the printer is paused, so it needs its own thread, leaving this one free
  // to look at the port and resume the printer.
  HANDLE thread = CreateThread(nullptr, 0, Run::Thread, &run, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 300), DWORD(WAIT_TIMEOUT));  // held while paused
  EXPECT_EQ(ReadFileBytes(capture_).size(), 0u);
  ASSERT_TRUE(SetPrinterW(printerHandle_, 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(WaitForSingleObject(thread, 20000), DWORD(WAIT_OBJECT_0));
  CloseHandle(thread);
  EXPECT_TRUE(run.result);
  printstream::Decoder d = Captured();
  EXPECT_TRUE(d.Finish()) << d.Error();
  ASSERT_EQ(d.Jobs().size(), 1u);
  EXPECT_EQ(d.Jobs()[0].pages.size(), 1u);
}

TEST_F(EndToEnd, ACancelledJobStopsTheBands) {
  Open(false);
  BYTE cancel = 0;
  BYTE* pointer = &cancel;
  // The back end is given the address of a pointer to the cancel byte, hence the size of 4 in a
  // 32-bit program. It writes through that pointer later, when it finds the job cancelled.
  ASSERT_EQ(added_(context_, 0x44000000, 4, &pointer, 0, nullptr), 1);
  EXTDEVMODEW dm = MakeDevMode();
  ASSERT_TRUE(NewSettings(&dm));
  ASSERT_TRUE(StartDocument());
  // One page goes through before the cancellation, so there are printed dots to report at the end.
  PrintPage();
  ASSERT_TRUE(SetJobW(printerHandle_, jobId_, 0, nullptr, JOB_CONTROL_CANCEL));
  ASSERT_TRUE(BeginPage());
  // This band is still accepted although the job is already cancelled; the cancel byte is checked
  // only after FinishPage.
  ASSERT_TRUE(ProcessBand(Band(0, 10)));
  FinishPage();  // its data meets the cancelled job
  EXPECT_EQ(cancel, 1);
  SetLastError(0);
  EXPECT_FALSE(ProcessBand(Band(10, 10)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  // Ending the document succeeds even after the cancellation, and the ink library still gets a
  // usage report.
  EXPECT_TRUE(EndDocument());
  std::string log = InkDoubleLog();
  EXPECT_NE(log.find("usage"), std::string::npos) << log;
}

}  // namespace
