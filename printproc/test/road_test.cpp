// Jobs through the library's print processor as the Windows 9x spooler
// runs it (the spooler stand-in loads the test processor k940roadpp.dll,
// attached to the printer driver stand-in): raw jobs copied, the driver's own
// spool files despooled into printer data at the port or into the output
// file, refused jobs, the table entries, job records of any size, and the
// job status of a live processor read through the library's export.
#include <gtest/gtest.h>
#include <windows.h>

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/job_status.h"
#include "common/print_processor9x.h"
#include "common/testing/patience.h"
#include "platform/driver9x/driver9x_testing.h"
#include "platform/driver9x/spool_writer.h"
#include "platform/spooler/testing/processor_testing.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "printproc/job_functions.h"
#include "printproc/test/road_setup.h"
#include "printproc/table_entries.h"

using namespace spooler_testing;

namespace {

std::vector<BYTE> Pattern(size_t size, int seed) {
  std::vector<BYTE> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 13 + seed);
  return bytes;
}

using Job = SpoolingJob;

class Road : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(InstallCaptureMonitor());
    ASSERT_TRUE(InstallRoadProcessor());
  }

  using Printer = CapturePrinter;

  Printer Make(const std::wstring& tag, DWORD attributes, const std::wstring& portTag = L"") {
    const Printer p = m_printers.Make({L"Road " + tag, portTag.empty() ? L"RD" + tag : portTag, kRoadProcessor,
                                       attributes, L"", {{L"StatusWhilePrinting", 0}}});
    EXPECT_FALSE(p.name.empty());
    return p;
  }

  // Runs the job to its end; the processor's result and error.
  void Print(const Printer& p, const std::vector<BYTE>& bytes, const wchar_t* document, const wchar_t* datatype,
             BOOL* result, DWORD* error, DWORD* jobId = nullptr) {
    DWORD id;
    {
      Job job(p.name, document, datatype);
      ASSERT_NE(job.id, 0u);
      id = job.id;
      ASSERT_TRUE(job.Write(bytes));
      ASSERT_TRUE(job.End());
    }
    if (jobId) *jobId = id;
    ASSERT_TRUE(WaitForJobEnd(p.name, id, Patient(30000), result, error));
  }

  void TearDown() override { m_printers.RemoveAll(); }

  CapturePrinters m_printers;
};

// Raw jobs reach the port byte for byte: a long one, one of just the 8
// bytes the processor reads first, and one that starts like the driver's
// spool file but is of another version.
TEST_F(Road, RawJobsAreCopiedUnchanged) {
  std::vector<BYTE> foreign = {'T', 'S', 'Y', 0, 2, 0, 0, 0};
  const std::vector<BYTE> tail = Pattern(300, 5);
  foreign.insert(foreign.end(), tail.begin(), tail.end());
  const std::vector<BYTE> jobs[] = {Pattern(10000, 1), Pattern(8, 7), foreign};
  for (const auto& bytes : jobs) {
    const Printer p = Make(L"Raw" + std::to_wstring(&bytes - jobs), PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST);
    BOOL result = FALSE;
    DWORD error = 0;
    Print(p, bytes, L"Raw document", L"RAW", &result, &error);
    EXPECT_TRUE(result) << error;
    ShutdownSpooler();
    EXPECT_TRUE(ReadFileBytes(p.capture) == std::string(bytes.begin(), bytes.end())) << bytes.size();
  }
}

// The driver's own spool file is despooled: each sheet with its bands,
// between the job's start and end, at the port; with an output file in its
// document information that the spooler cannot reach, into that file.
TEST_F(Road, OwnSpoolFilesAreDespooled) {
  const Printer p = Make(L"Own", PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST);
  BOOL result = FALSE;
  DWORD error = 0;
  Print(p, OwnSpoolFile(2), L"Own document", L"RAW", &result, &error);
  EXPECT_TRUE(result) << error;
  ShutdownSpooler();
  const std::string port = ReadFileBytes(p.capture);
  ASSERT_GE(port.size(), 2u) << port;
  EXPECT_EQ(port.front(), '[') << port;
  EXPECT_EQ(port.back(), ']') << port;
  EXPECT_EQ(std::count(port.begin(), port.end(), 'S'), 2) << port;
  EXPECT_EQ(std::count(port.begin(), port.end(), 'E'), 2) << port;
  EXPECT_GE(std::count(port.begin(), port.end(), 'B'), 2) << port;

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + "k940-road-" + std::to_string(GetCurrentProcessId()) + ".prn";
  const Printer q = Make(L"File", PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST);
  Print(q, OwnSpoolFile(1, file), L"Own document", L"RAW", &result, &error);
  EXPECT_TRUE(result) << error;
  ShutdownSpooler();
  EXPECT_EQ(ReadFileBytes(q.capture), "");
  const std::string written = ReadFileBytes(std::wstring(file.begin(), file.end()));
  EXPECT_EQ(written.substr(0, 2), "[S") << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), 'E'), 1) << written;
  DeleteFileA(file.c_str());
}

// A job the printer check refuses with the cancel error prints nothing and
// still succeeds, so the spooler removes it quietly.
TEST_F(Road, RefusedJobPrintsNothing) {
  const Printer p = Make(L"Refused", PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST);
  BOOL result = FALSE;
  DWORD error = 0;
  Print(p, OwnSpoolFile(1), L"Not ready", L"RAW", &result, &error);
  EXPECT_TRUE(result) << error;
  ShutdownSpooler();
  EXPECT_EQ(ReadFileBytes(p.capture), "");
}

TEST_F(Road, TableEntries) {
  HMODULE library = LoadLibraryA("CVHVPLIB.dll");
  ASSERT_NE(library, nullptr);
  for (const char* name : {"TSYInitializePrintProcessor", "_TSYInitializePrintProcessor@8",
                           "TSYGetPrintProcessorJobStatus", "_TSYGetPrintProcessorJobStatus@12"})
    EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
  const auto init = reinterpret_cast<TSYInitializePrintProcessorFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "TSYInitializePrintProcessor")));
  ASSERT_NE(init, nullptr);
  print9x::PrintProcessorTable table = {};
  ASSERT_TRUE(init(&table, sizeof(table)));
  EXPECT_EQ(table.open, nullptr);  // the print processor's own
  ASSERT_TRUE(table.enumDatatypes && table.print && table.close && table.control);

  // "GDISPL", "RAW", "EMF": 3 pointers and 15 bytes of names.
  BYTE buffer[64];
  DWORD needed = 0, returned = 9;
  SetLastError(0);
  EXPECT_FALSE(table.enumDatatypes(nullptr, nullptr, 1, buffer, 26, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 27u);
  EXPECT_EQ(returned, 0u);
  ASSERT_TRUE(table.enumDatatypes(nullptr, nullptr, 1, buffer, 27, &needed, &returned));
  ASSERT_EQ(returned, 3u);
  const auto* types = reinterpret_cast<DATATYPES_INFO_1A*>(buffer);
  EXPECT_STREQ(types[0].pName, "GDISPL");
  EXPECT_STREQ(types[1].pName, "RAW");
  EXPECT_STREQ(types[2].pName, "EMF");

  // No processor: Print fails (it once claimed success), Close and Control as ever.
  print9x::DocumentData data = {};
  SetLastError(0);
  EXPECT_FALSE(table.print(nullptr, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(table.close(nullptr));
  EXPECT_FALSE(table.control(nullptr, print9x::kControlPause, 0, nullptr, nullptr));
  FreeLibrary(library);
}

// An EMF job is offered to GDI's playback in buffers of 4 KB: the records
// it does not take yet are offered again with the next bytes, so every
// record is played once and whole. A playback that gives no DC, or claims
// more bytes than it was offered, fails the job.
TEST_F(Road, EmfJobsArePlayedWhole) {
  std::vector<BYTE> stream;
  for (DWORD i = 0; i < 10; ++i) {
    const DWORD header[2] = {i + 1, 1000};
    stream.insert(stream.end(), reinterpret_cast<const BYTE*>(header), reinterpret_cast<const BYTE*>(header) + 8);
    const std::vector<BYTE> body = Pattern(992, static_cast<int>(i));
    stream.insert(stream.end(), body.begin(), body.end());
  }
  const Printer p = Make(L"Emf", PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST);
  BOOL result = FALSE;
  DWORD error = 0, id = 0;
  Print(p, stream, L"Emf document", L"EMF", &result, &error, &id);
  EXPECT_TRUE(result) << error;
  std::vector<BYTE> played(stream.size() * 2);
  ASSERT_EQ(Driver9xSpoolStreamLog(id, played.data(), static_cast<DWORD>(played.size())), stream.size());
  played.resize(stream.size());
  EXPECT_TRUE(played == stream);

  for (DWORD fault : {kDriver9xPlayNullDc, kDriver9xPlayOverCount}) {
    Driver9xSetFault(fault);
    Print(p, stream, L"Emf document", L"EMF", &result, &error);
    Driver9xSetFault(kDriver9xNoFault);
    EXPECT_FALSE(result) << fault;
  }
}

// The printer's device mode replaced by one with a private part of `extra`
// bytes (as large as some drivers' are).
bool SetLargeDevMode(const std::wstring& printer, WORD extra) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &all)) return false;
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + extra, 0x5A);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  memset(dm, 0, sizeof *dm);
  lstrcpynW(dm->dmDeviceName, printer.c_str(), CCHDEVICENAME);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof *dm;
  dm->dmDriverExtra = extra;
  bool ok = needed && GetPrinterW(h, 2, info.data(), needed, &needed);
  if (ok) {
    auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    i2->pDevMode = dm;
    i2->pSecurityDescriptor = nullptr;
    ok = SetPrinterW(h, 2, info.data(), 0) != FALSE;
  }
  ClosePrinter(h);
  return ok;
}

// A job whose record is larger than any fixed buffer (a 300-character
// document name, a device mode with a large private part): its status is
// read while it spools (an unknown job's is not), and the processor waits
// for the end of its spooling before it despools (once the record did not
// fit, the wait ended at once and a half-spooled file was opened).
TEST_F(Road, JobRecordsOfAnySize) {
  const Printer p = Make(L"Large", 0);  // despooled from the job's start on
  ASSERT_TRUE(SetLargeDevMode(p.name, 4096));
  const std::wstring document = L"Large record " + std::wstring(287, L'x');
  ASSERT_EQ(document.size(), 300u);
  const std::vector<BYTE> bytes = OwnSpoolFile(2);
  const auto half = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
  DWORD id;
  {
    Job job(p.name, document.c_str());
    ASSERT_NE(job.id, 0u);
    id = job.id;
    DWORD needed = 0;
    GetJobA(job.printer, job.id, 2, nullptr, 0, &needed);
    ASSERT_GT(needed, 4096u);
    DWORD status = 0;
    ASSERT_TRUE(QueryJobStatus(job.printer, job.id, &status));
    EXPECT_TRUE(status & JOB_STATUS_SPOOLING) << status;
    EXPECT_FALSE(QueryJobStatus(job.printer, job.id + 1000, &status));

    // The processor is there and waits, its spool file not opened yet.
    ASSERT_TRUE(job.Write(std::vector<BYTE>(bytes.begin(), half)));
    const auto processorStatus = reinterpret_cast<TSYGetPrintProcessorJobStatusFn>(reinterpret_cast<void*>(
        GetProcAddress(LoadLibraryA("CVHVPLIB.dll"), "TSYGetPrintProcessorJobStatus")));
    ASSERT_NE(processorStatus, nullptr);
    const std::string name(p.name.begin(), p.name.end());
    TSYJobStatus record = {};
    auto waiting = [&] {
      return processorStatus(name.c_str(), &record, sizeof record) && record.dwJobId == id &&
             record.dwNumLogicalPages == 0;
    };
    ASSERT_TRUE(WaitUntil(20000, waiting));
    Sleep(300);  // a wait that ended at once would have failed the job by now
    EXPECT_TRUE(waiting()) << "the processor stopped waiting while the job spools";
    ASSERT_TRUE(job.Write(std::vector<BYTE>(half, bytes.end())));
    ASSERT_TRUE(job.End());
  }
  BOOL result = FALSE;
  DWORD error = 0;
  ASSERT_TRUE(WaitForJobEnd(p.name, id, Patient(30000), &result, &error));
  EXPECT_TRUE(result) << error;
  ShutdownSpooler();
  const std::string port = ReadFileBytes(p.capture);
  EXPECT_EQ(std::count(port.begin(), port.end(), 'S'), 2) << port;
}

// While a job is printing, its processor's status can be read by printer
// name: as much of the 420-byte record as asked for, the rest of the
// buffer zeroed; the port name cut to 31 characters. Then the job is
// cancelled and ends as cancelled.
TEST_F(Road, JobStatusOfALiveProcessor) {
  const Printer p = Make(L"Status", 0, L"RoadPortNameLongerThanThirtyOne");
  const auto status = reinterpret_cast<TSYGetPrintProcessorJobStatusFn>(reinterpret_cast<void*>(
      GetProcAddress(LoadLibraryA("CVHVPLIB.dll"), "TSYGetPrintProcessorJobStatus")));
  ASSERT_NE(status, nullptr);
  Job job(p.name, L"Status document");
  ASSERT_NE(job.id, 0u);
  ASSERT_TRUE(job.Write(Pattern(100, 3)));  // the processor now waits for more

  const std::string name(p.name.begin(), p.name.end());
  std::vector<BYTE> big(1000, 0xAB);
  bool live = false;
  for (DWORD waited = 0; !live && waited < Patient(20000); waited += 50) {
    // Once the 100 bytes went out the processor waits for more: its record holds still.
    live = status(name.c_str(), big.data(), static_cast<DWORD>(big.size())) &&
           reinterpret_cast<TSYJobStatus*>(big.data())->dwJobId == job.id &&
           reinterpret_cast<TSYJobStatus*>(big.data())->dwBytesWritten == 100;
    if (!live) Sleep(50);
  }
  ASSERT_TRUE(live);
  const auto* record = reinterpret_cast<TSYJobStatus*>(big.data());
  EXPECT_STREQ(record->szDocumentName, "Status document");
  const std::string port(p.port.begin(), p.port.end());
  EXPECT_EQ(std::string(record->szPortName), port.substr(0, 31));
  EXPECT_TRUE(std::all_of(big.begin() + sizeof(TSYJobStatus), big.end(), [](BYTE b) { return b == 0; }));

  std::vector<BYTE> small(200, 0xAB), again(200, 0xAB);
  ASSERT_TRUE(status(name.c_str(), small.data(), 100));
  EXPECT_EQ(memcmp(small.data(), big.data(), 100), 0);
  EXPECT_EQ(small[100], 0xAB);  // nothing past the size asked for
  EXPECT_FALSE(status("No such printer", again.data(), 200));
  EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](BYTE b) { return b == 0; }));

  ASSERT_TRUE(SetJobW(job.printer, job.id, 0, nullptr, JOB_CONTROL_CANCEL));
  job.End();
  BOOL result = TRUE;
  DWORD error = 0;
  ASSERT_TRUE(WaitForJobEnd(p.name, job.id, Patient(30000), &result, &error));
  EXPECT_FALSE(result);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PRINT_CANCELLED));
}

}  // namespace
