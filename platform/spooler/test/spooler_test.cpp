/*
 * Exercises the spooler through the public winspool calls and compares what they return with what
 * reaches a capture port. Each fixture test gets a port of its own, puts printers on it with
 * MakePrinter and works through handles from Open. Printed bytes land in the port's capture file,
 * and the language monitor's calls in a log beside it, which Log reads. Cleanup shuts the spooler
 * down first, then deletes the printers and last the port they use. The driver directory test
 * needs none of this and stands outside the fixture.
 */
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

class SpoolerTest : public ::testing::Test {
 protected:
  // The monitor is installed before a port is added to it. An empty path from AddCapturePort means
  // failure, and GoogleTest then skips the test body but still runs TearDown, with an empty
  // printer list.
  void SetUp() override {
    ASSERT_TRUE(InstallCaptureMonitor());
    port_ = UniqueName(L"CAPTURE") + L":";
    file_ = AddCapturePort(port_);
    ASSERT_FALSE(file_.empty());
  }
  void TearDown() override {
    ShutdownSpooler();
    for (const auto& name : printers_) DeletePrinter(name);
    RemoveCapturePort(port_);
  }

  // A printer on this test's capture port, with or without the capture
  // monitor as its language monitor.
  std::wstring MakePrinter(const std::wstring& suffix, bool languageMonitor, std::vector<PrinterValue> data = {},
                           std::vector<BYTE> devMode = {}) {
    // The driver and the language monitor are switched together by the flag. The name is recorded
    // even when creation fails, so TearDown tries to delete it as well; the failure itself is
    // reported without stopping the test.
    TestPrinter p;
    p.name = UniqueName(L"Spooler " + suffix);
    p.driver = languageMonitor ? L"K940 Test Driver With Monitor" : L"K940 Test Driver";
    p.port = port_;
    p.languageMonitor = languageMonitor ? kCaptureMonitor : L"";
    p.data = std::move(data);
    p.devMode = std::move(devMode);
    EXPECT_TRUE(CreatePrinter(p));
    printers_.push_back(p.name);
    return p.name;
  }

  // The caller closes the handle. If opening fails, the failure is recorded and null is returned,
  // so the test goes on with a null handle.
  HANDLE Open(const std::wstring& name) {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr));
    return h;
  }

  // Widens the log byte by byte, which is right for ASCII text such as the port and printer names
  // used here.
  std::wstring Log() {
    std::string bytes = ReadFileBytes(file_ + L".log");
    return std::wstring(bytes.begin(), bytes.end());
  }

  std::wstring port_, file_;
  std::vector<std::wstring> printers_;
};

// Prints one RAW document of a single page in the order the API requires: document, page, data,
// end of page, end of document. The result is the job id, or 0 when the document cannot be
// started, written in full or ended.
DWORD PrintJob(HANDLE h, const std::string& data, const wchar_t* name = L"doc") {
  DOC_INFO_1W doc = {const_cast<LPWSTR>(name), nullptr, const_cast<LPWSTR>(L"RAW")};
  DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
  if (!job) return 0;
  StartPagePrinter(h);
  DWORD written = 0;
  // A call that succeeds but takes fewer bytes than offered also counts as a failure.
  if (!WritePrinter(h, const_cast<char*>(data.data()), static_cast<DWORD>(data.size()), &written) ||
      written != data.size())
    return 0;
  EndPagePrinter(h);
  return EndDocPrinter(h) ? job : 0;
}

TEST_F(SpoolerTest, PrinterRecordInBothCharacterSets) {
  DEVMODEW dm{};
  wcscpy(dm.dmDeviceName, L"K940 device");
  dm.dmSize = sizeof(DEVMODEW);
  // Announces the four private driver bytes that are appended behind the structure below. dmSize
  // covers the public part alone, so the two fields together must match the length of devMode.
  dm.dmDriverExtra = 4;
  dm.dmFields = DM_ORIENTATION;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  wcscpy(dm.dmFormName, L"A4");
  std::vector<BYTE> devMode(reinterpret_cast<BYTE*>(&dm), reinterpret_cast<BYTE*>(&dm) + sizeof dm);
  devMode.insert(devMode.end(), {1, 2, 3, 4});
  std::wstring name = MakePrinter(L"record", false, {}, devMode);
  HANDLE h = Open(name);

  DWORD needed = 0;
  // The usual size query: a call without a buffer fails but reports the bytes needed, and the
  // second call gets exactly that much.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
  // The strings and the DEVMODE it points to live inside buf, so w must not be used once buf is
  // refilled for the ANSI call.
  auto* w = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(std::wstring(w->pPrinterName), name);
  EXPECT_EQ(std::wstring(w->pPortName), port_);
  EXPECT_EQ(std::wstring(w->pDriverName), L"K940 Test Driver");
  ASSERT_NE(w->pDevMode, nullptr);
  EXPECT_EQ(w->pDevMode->dmOrientation, DMORIENT_LANDSCAPE);

  ASSERT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
  buf.assign(needed, 0);
  ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
  auto* a = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  EXPECT_EQ(std::string(a->pPortName), std::string(port_.begin(), port_.end()));
  ASSERT_NE(a->pDevMode, nullptr);
  // The ANSI structure is smaller: its device and form names hold 32 characters each, at one byte
  // instead of two, which saves 64 bytes. The private bytes therefore have to move forward with
  // the conversion.
  EXPECT_EQ(a->pDevMode->dmSize, sizeof(DEVMODEA));
  EXPECT_STREQ(reinterpret_cast<char*>(a->pDevMode->dmDeviceName), "K940 device");
  EXPECT_STREQ(reinterpret_cast<char*>(a->pDevMode->dmFormName), "A4");
  EXPECT_EQ(a->pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
  // The private bytes start right behind the public part, whose size was checked above.
  const BYTE* extra = reinterpret_cast<BYTE*>(a->pDevMode) + sizeof(DEVMODEA);
  EXPECT_EQ(std::vector<BYTE>(extra, extra + 4), std::vector<BYTE>({1, 2, 3, 4}));

  // Status through level 0 (control code) and level 6, read back at level 6.
  DWORD status = PRINTER_STATUS_PAPER_OUT;
  // At this level the buffer is a bare DWORD holding the status, not a PRINTER_INFO structure.
  ASSERT_TRUE(SetPrinterA(h, 0, reinterpret_cast<BYTE*>(&status), PRINTER_CONTROL_SET_STATUS));
  PRINTER_INFO_6 info6{};
  // PRINTER_INFO_6 holds a single DWORD and no strings, so its own size is enough and no size
  // query is needed.
  ASSERT_TRUE(GetPrinterW(h, 6, reinterpret_cast<BYTE*>(&info6), sizeof info6, &needed));
  EXPECT_EQ(info6.dwStatus, static_cast<DWORD>(PRINTER_STATUS_PAPER_OUT));
  info6.dwStatus = 0;
  ASSERT_TRUE(SetPrinterW(h, 6, reinterpret_cast<BYTE*>(&info6), 0));
  ASSERT_TRUE(GetPrinterW(h, 6, reinterpret_cast<BYTE*>(&info6), sizeof info6, &needed));
  EXPECT_EQ(info6.dwStatus, 0u);
  ClosePrinter(h);

  HANDLE none = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(L"No such printer"), &none, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(SpoolerTest, EnumerationsListThePrinterAndThePort) {
  std::wstring name = MakePrinter(L"enum", false);
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  // The extra 4096 bytes leave room for printers added between the two calls.
  std::vector<BYTE> buf(needed + 4096);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count));
  bool found = false;
  // Other printers may be listed too, so the test asks for presence and not for a count.
  for (DWORD i = 0; i < count; ++i) found |= name == reinterpret_cast<PRINTER_INFO_4W*>(buf.data())[i].pPrinterName;
  EXPECT_TRUE(found);

  // An empty list succeeds with no buffer and no bytes needed, as on Windows.
  needed = count = 7;
  // Both outputs go in as 7, so the zeros checked below must have been written by the call.
  EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_REMOTE, nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
  HANDLE h = Open(name);
  needed = count = 7;
  EXPECT_TRUE(EnumJobsW(h, 0, 4, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
  ClosePrinter(h);

  // Other tests add ports meanwhile: the size may have grown between the calls.
  BOOL ok = FALSE;
  // The size is asked for again on each of up to five attempts, and the first success ends the
  // loop.
  for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
    EnumPortsA(nullptr, 2, nullptr, 0, &needed, &count);
    buf.assign(needed + 4096, 0);
    ok = EnumPortsA(nullptr, 2, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count);
  }
  ASSERT_TRUE(ok);
  found = false;
  // The records hold ANSI strings, so the port name is narrowed once for the comparison.
  std::string portA(port_.begin(), port_.end());
  for (DWORD i = 0; i < count; ++i) {
    auto* info = reinterpret_cast<PORT_INFO_2A*>(buf.data()) + i;
    if (portA == info->pPortName) {
      found = true;
      EXPECT_STREQ(info->pMonitorName, "K940 Capture Monitor");
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(SpoolerTest, PrinterDataStoredAndReadBack) {
  std::wstring name = MakePrinter(L"data", false, {PrinterValue::Dword(L"BandSize", 4194304),
                                                  PrinterValue::String(L"BandDataProcessor", L"CVVJcc32.dll")});
  HANDLE h = Open(name);
  // A buffer that is too small must still report the full size: BandSize offered 3 bytes gives
  // ERROR_MORE_DATA and needed 4. "CVVJcc32.dll" has 12 characters, so its ANSI form needs 13
  // bytes with the terminator, where the wide text would take 26.
  struct Case {
    const char* value;
    DWORD size;
    DWORD expected;
    DWORD needed;
  } cases[] = {
      {"BandSize", 4, ERROR_SUCCESS, 4},
      {"BandSize", 3, ERROR_MORE_DATA, 4},
      {"BandDataProcessor", 64, ERROR_SUCCESS, 13},  // the ANSI form of the stored text
      {"Missing", 64, ERROR_FILE_NOT_FOUND, 0},
  };
  for (const auto& c : cases) {
    BYTE out[64] = {};
    DWORD type = 0, needed = 0;
    // This call returns the error code itself, so the last error is not consulted.
    EXPECT_EQ(GetPrinterDataA(h, const_cast<LPSTR>(c.value), &type, out, c.size, &needed), c.expected) << c.value;
    // For a missing value the needed size is left unchecked; the 0 in that row is just a filler.
    if (c.expected != ERROR_FILE_NOT_FOUND) {
      EXPECT_EQ(needed, c.needed) << c.value;
    }
  }
  DWORD value = 0, type = 0, needed = 0;
  // The table checks sizes and return codes; this wide call checks the type and the stored number.
  ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(L"BandSize"), &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 4194304u);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, JobWithoutLanguageMonitorGoesStraightToThePort) {
  std::wstring name = MakePrinter(L"plain", false);
  HANDLE h = Open(name);
  // The steps are written out instead of using PrintJob because the job has to be inspected
  // between the end of its page and the end of the document.
  DOC_INFO_1W doc = {const_cast<LPWSTR>(L"Page one"), nullptr, const_cast<LPWSTR>(L"RAW")};
  DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(StartPagePrinter(h));
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("hello"), 5, &written));
  EXPECT_EQ(written, 5u);
  ASSERT_TRUE(EndPagePrinter(h));

  DWORD needed = 0;
  GetJobW(h, job, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetJobW(h, job, 2, buf.data(), needed, &needed));
  auto* info = reinterpret_cast<JOB_INFO_2W*>(buf.data());
  EXPECT_STREQ(info->pDocument, L"Page one");
  // The document is still open, so the job is printing although its single page is already counted
  // as printed.
  EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_PRINTING));
  EXPECT_EQ(info->Size, 5u);
  EXPECT_EQ(info->TotalPages, 1u);
  EXPECT_EQ(info->PagesPrinted, 1u);
  EXPECT_EQ(info->Position, 1u);

  ASSERT_TRUE(EndDocPrinter(h));
  // The file is read without waiting, so the data must have reached the port by the time
  // EndDocPrinter returns.
  EXPECT_EQ(ReadFileBytes(file_), "hello");
  EXPECT_FALSE(GetJobW(h, job, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed));  // printed and gone
  EXPECT_EQ(Log(), L"");  // no language monitor took part
  // The handle is still open, but its document has ended, so writing needs a new StartDocPrinter.
  EXPECT_FALSE(WritePrinter(h, const_cast<char*>("x"), 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, LanguageMonitorCarriesJobsAndAnswersPrinterData) {
  std::wstring name = MakePrinter(L"langmon", true, {PrinterValue::Dword(L"Stored", 7)});
  HANDLE h = Open(name);
  DWORD job = PrintJob(h, "through the monitor");
  ASSERT_NE(job, 0u);
  EXPECT_EQ(ReadFileBytes(file_), "through the monitor");

  char answer[64] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(L"Test Query"), &type, reinterpret_cast<BYTE*>(answer),
                            sizeof answer, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::string printerA(name.begin(), name.end());
  // The answer is compared over exactly needed bytes, because it is binary data and a terminator
  // cannot be relied on.
  EXPECT_EQ(std::string(answer, needed), "answer:" + printerA);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // A name the monitor declines comes from the stored data.
  DWORD stored = 0;
  ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(L"Stored"), &type, reinterpret_cast<BYTE*>(&stored), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(stored, 7u);
  ClosePrinter(h);

  // Must come before the log is read, because the expected text ends with the lines for closing
  // the port.
  ShutdownSpooler();
  // The log must match line for line, so an extra or reordered monitor call fails too. WritePort
  // 19 is the length of "through the monitor", and the job id is the one PrintJob returned. The
  // query for "Stored" has no line of its own.
  std::wstring expected = L"OpenPortEx " + port_ + L" " + name + L"\nStartDocPort " + name + L" " +
                          std::to_wstring(job) + L" 1\nWritePort 19\nEndDocPort\nGetPrinterDataFromPort Test Query\n" +
                          L"ClosePort\nPortClosed\n";
  EXPECT_EQ(Log(), expected);
}

TEST_F(SpoolerTest, JobControlFromAnotherHandle) {
  std::wstring name = MakePrinter(L"control", false);
  // The first handle prints, while the second lists, changes and cancels the job.
  HANDLE h = Open(name), other = Open(name);
  DOC_INFO_1A doc = {const_cast<LPSTR>("cancel me"), nullptr, const_cast<LPSTR>("RAW")};
  DWORD job = StartDocPrinterA(h, 1, reinterpret_cast<BYTE*>(&doc));
  ASSERT_NE(job, 0u);

  DWORD needed = 0, count = 0;
  JOB_INFO_1A jobs[1];
  ASSERT_TRUE(EnumJobsA(other, 0, 4, 1, nullptr, 0, &needed, &count) || GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumJobsA(other, 0, 4, 1, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  // Copies the fixed part of the record; pDocument still points into buf, so it has to be checked
  // before buf is refilled.
  memcpy(jobs, buf.data(), sizeof(JOB_INFO_1A));
  EXPECT_EQ(jobs[0].JobId, job);
  EXPECT_STREQ(jobs[0].pDocument, "cancel me");

  // A monitor's status bits are taken; the spooler's own are kept.
  auto* info = reinterpret_cast<JOB_INFO_1A*>(buf.data());
  // The job is printing (0x10). Sending 0x140, paper out plus deleted, must give 0x50: paper out
  // is added, deleted is dropped, and printing stays although it was not sent.
  info->Status = JOB_STATUS_PAPEROUT | JOB_STATUS_DELETED;
  info->pStatus = const_cast<LPSTR>("Paper out");
  ASSERT_TRUE(SetJobA(other, job, 1, buf.data(), 0));
  // The status text makes the record longer, so its size is asked for again.
  GetJobA(other, job, 1, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetJobA(other, job, 1, buf.data(), needed, &needed));
  info = reinterpret_cast<JOB_INFO_1A*>(buf.data());
  EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_PRINTING | JOB_STATUS_PAPEROUT));
  EXPECT_STREQ(info->pStatus, "Paper out");

  ASSERT_TRUE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_CANCEL));
  DWORD written = 0;
  // The cancel came through the other handle, yet the printing handle has to see it on its next
  // write.
  EXPECT_FALSE(WritePrinter(h, const_cast<char*>("late"), 4, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  EXPECT_TRUE(EndDocPrinter(h));
  // Once the document has ended the cancelled job is gone, so its id is no longer a valid
  // parameter.
  EXPECT_FALSE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_RESUME));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetJobW(other, 0, 0, nullptr, JOB_CONTROL_PAUSE));
  ClosePrinter(other);
  ClosePrinter(h);
}

TEST(SpoolerFolders, DriverDirectoryExistsAndIsSizedExactly) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::string folder(needed, '\0');
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder.data()), needed, &needed));
  // The reported size includes the terminator, which is cut off here so that the suffix and
  // attribute checks see the plain path.
  folder.resize(needed - 1);
  // The expected ending is 21 characters long: 6 for "\spool", 8 for "\drivers" and 7 for
  // "\w32x86".
  EXPECT_EQ(folder.substr(folder.size() - 21), "\\spool\\drivers\\w32x86");
  EXPECT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  wchar_t wide[MAX_PATH];
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(L"Windows 4.0"), 1, reinterpret_cast<BYTE*>(wide),
                                         sizeof wide, &needed));
  EXPECT_EQ(std::wstring(wide).substr(wcslen(wide) - 6), L"\\win40");
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(L"Windows IA64"), 1, reinterpret_cast<BYTE*>(wide),
                                          sizeof wide, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
}

TEST_F(SpoolerTest, SetUpErrorsAndUnservedCalls) {
  std::wstring name = MakePrinter(L"errors", false);
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(name.c_str());
  info.pPortName = const_cast<LPWSTR>(port_.c_str());
  info.pDriverName = const_cast<LPWSTR>(L"K940 Test Driver");
  // Driver and port are valid here, so the name already in use is what makes the call fail. The
  // next call takes a fresh name and an unknown driver, which isolates the driver check in the
  // same way.
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
  std::wstring other = UniqueName(L"Spooler no driver");
  info.pPrinterName = const_cast<LPWSTR>(other.c_str());
  info.pDriverName = const_cast<LPWSTR>(L"No such driver");
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));

  MONITOR_INFO_2W monitor = {const_cast<LPWSTR>(kCaptureMonitor), nullptr, const_cast<LPWSTR>(kCaptureMonitorDll)};
  // SetUp has already installed this monitor, so adding it again must be refused.
  EXPECT_FALSE(AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&monitor)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_MONITOR_ALREADY_INSTALLED));

  HANDLE h = Open(name);
  SetLastError(0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, const_cast<LPWSTR>(name.c_str()), nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  DWORD read = 0;
  EXPECT_FALSE(ReadPrinter(h, &read, 4, &read));  // no reading handle of a job
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  ClosePrinter(h);
  // A second close must be recognised as a stale handle and reported, not accepted.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
