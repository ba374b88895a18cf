// The device status library on the spooler stand-in: which job is reported,
// the progress on each platform, the status words, and the job commands with
// the job following its printer's pause.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/devstatus.h"
#include "common/job_progress.h"
#include "common/job_status.h"
#include "common/testing/wine_version.h"
#include "platform/spooler/store.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

std::string Narrow(const std::wstring& text) { return spooler::Narrow(text.c_str()); }

struct WantedJob {
  const wchar_t* document;
  DWORD status;
  DWORD total;
  DWORD printed;
  const wchar_t* user = L"someone";
};

// A printer of its own with jobs written straight into the spooler's store.
class StatusPrinter {
 public:
  explicit StatusPrinter(const std::wstring& prefix, const std::wstring& port = L"") {
    name_ = UniqueName(prefix);
    portW_ = UniqueName(L"STATUS") + L":";
    InstallCaptureMonitor();
    AddCapturePort(portW_);
    TestPrinter p;
    p.name = name_;
    p.driver = UniqueName(prefix + L" driver");
    p.port = portW_;
    CreatePrinter(p);
    spooler::PrinterRecord record;
    if (!port.empty() && spooler::ReadPrinter(name_, &record)) {
      record.port = port;  // a port of another machine: only its name matters here
      spooler::WritePrinterRecord(record);
    }
  }
  ~StatusPrinter() {
    for (DWORD id : spooler::JobIds(name_)) spooler::DeleteJob(name_, id);
    ShutdownSpooler();
    DeletePrinter(name_);
    RemoveCapturePort(portW_);
  }
  std::string name() const { return Narrow(name_); }
  DWORD AddJob(const WantedJob& wanted) {
    spooler::JobRecord job;
    job.printer = name_;
    job.document = wanted.document;
    job.status = wanted.status;
    job.totalPages = wanted.total;
    job.pagesPrinted = wanted.printed;
    job.user = wanted.user;
    job.datatype = L"RAW";
    GetSystemTime(&job.submitted);
    return spooler::NewJob(&job);
  }
  DWORD JobStatus(DWORD id) {
    spooler::JobRecord job;
    return spooler::ReadJob(name_, id, &job) ? job.status : 0xFFFFFFFF;
  }
  void Control(DWORD command, DWORD status = 0) {
    HANDLE h = nullptr;
    OpenPrinterA(const_cast<char*>(name().c_str()), &h, nullptr);
    SetPrinterA(h, 0, command == PRINTER_CONTROL_SET_STATUS ? reinterpret_cast<BYTE*>(&status) : nullptr, command);
    ClosePrinter(h);
  }

 private:
  std::wstring name_, portW_;
};

DEVSTATUS Read(const std::string& printer, int* result = nullptr) {
  DEVSTATUS status;
  std::memset(&status, 0xCC, sizeof status);
  int r = DEVSTATUS_GetStatusInfo(&status, printer.c_str());
  if (result) *result = r;
  return status;
}

// The real progress block, written as the graphics driver would.
void WriteProgress(DWORD pages, DWORD page, DWORD bands, DWORD band, DWORD endDoc) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, kJobProgressName);
  ASSERT_NE(nullptr, mapping);
  auto* block = static_cast<JobProgressBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(JobProgressBlock)));
  ASSERT_NE(nullptr, block);
  *block = {pages, page, bands, band, endDoc, 0};
  UnmapViewOfFile(block);
  CloseHandle(mapping);
}

void ExpectProgress(const DEVSTATUS& status, DWORD percent, DWORD total, DWORD pageNumber) {
  EXPECT_EQ(percent, status.nPercentageCompleted);
  EXPECT_EQ(total, status.dwTotalPages);
  EXPECT_EQ(pageNumber, status.dwPrintingPageNumber);
}

}  // namespace

// Catches: the wrong job reported, pages above the total, a printer found by
// neither its name nor its driver, a missing printer giving anything but 0.
TEST(DeviceStatus, ReportsTheJobThatPrints) {
  StatusPrinter printer(L"Status jobs");
  int result = 0;
  DEVSTATUS empty = Read(printer.name(), &result);
  EXPECT_EQ(1, result);
  EXPECT_EQ(0u, empty.dwJobId);
  EXPECT_EQ(0u, empty.dwHardware);

  printer.AddJob({L"first", 0, 3, 0});
  DWORD second = printer.AddJob({L"second", JOB_STATUS_PRINTING, 4, 4});
  printer.AddJob({L"third", 0, 1, 0});
  WriteProgress(4, 3, 0, 0, 0);  // pages come from the band block here
  DEVSTATUS status = Read(printer.name(), &result);
  EXPECT_EQ(1, result);
  EXPECT_EQ(second, status.dwJobId);
  EXPECT_STREQ("second", status.szDocumentName);
  EXPECT_EQ(4u, status.dwTotalPages);
  EXPECT_EQ(4u, status.dwPrintingPageNumber);
  EXPECT_EQ(JOB_STATUS_PRINTING, status.dwPrintJobStatus);
  EXPECT_EQ(0u, status.dwReserved[0]);
  EXPECT_EQ(0u, status.dwReserved[1]);

  Read("no such printer", &result);
  EXPECT_EQ(0, result);
  EXPECT_EQ(0, DEVSTATUS_JobControl(second, JOB_CONTROL_PAUSE, "no such printer"));
}

// Catches: a printer on another machine reporting the printing job instead
// of the one being spooled from here.
TEST(DeviceStatus, RemotePrinterReportsTheSpoolingJob) {
  StatusPrinter printer(L"Status remote", L"\\\\server\\queue");
  printer.AddJob({L"printing", JOB_STATUS_PRINTING, 2, 0});
  DWORD spooling = printer.AddJob({L"spooling", JOB_STATUS_SPOOLING, 2, 0});
  EXPECT_EQ(spooling, Read(printer.name()).dwJobId);
}

// Catches: progress outside the band block's page and band, a stale percent
// carried over to a new job, an end of document not giving 100.
TEST(DeviceStatus, ProgressFromTheBandBlock) {
  StatusPrinter printer(L"Status progress");
  printer.AddJob({L"banded", JOB_STATUS_PRINTING, 2, 0});
  struct Step {
    DWORD pages, page, bands, band, endDoc;
    DWORD percent, total, pageNumber;
  } steps[] = {
      {2, 1, 4, 2, 0, 75, 2, 2},    // raised to (1*4+2)*100/8
      {2, 0, 0, 0, 0, 75, 2, 1},    // no bands: kept
      {2, 0, 4, 0, 0, 12, 2, 1},    // lowered to (0*4+0+1)*100/8
      {3, 0, 4, 0, 0, 8, 3, 1},     // the block's page count comes before the spooler's
      {2, 0, 4, 1, 1, 100, 2, 1},   // end of document
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.page) + "/" + std::to_string(s.band));
    WriteProgress(s.pages, s.page, s.bands, s.band, s.endDoc);
    ExpectProgress(Read(printer.name()), s.percent, s.total, s.pageNumber);
  }
  // A new job starts from 0 again: (0*4+0)*100/8 .. 12 keeps 0.
  StatusPrinter other(L"Status progress 2");
  other.AddJob({L"next", JOB_STATUS_PRINTING, 2, 0});
  WriteProgress(2, 0, 4, 0, 0);
  EXPECT_EQ(0u, Read(other.name()).nPercentageCompleted);
  WriteProgress(0, 0, 0, 0, 1);
}

// Catches: a job reported done at once, "page 0 of 0", while the driver
// renders its bands (the driver never fills the block's page count, so the
// spooler's count of the job's pages stands in, growing while it spools),
// and a job without any page count not reported done.
TEST(DeviceStatus, PagesFromTheSpoolerWhenTheBlockHasNone) {
  StatusPrinter printer(L"Status spooler pages");
  const DWORD id = printer.AddJob({L"two pages", JOB_STATUS_PRINTING, 2, 0});
  struct Step {
    DWORD spooled;  // the spooler's page count
    DWORD page, bands, band;
    DWORD percent, total, pageNumber;
  } steps[] = {
      {2, 0, 0, 0, 0, 2, 1},    // the document started, no band yet
      {2, 0, 4, 2, 25, 2, 1},   // raised to (0*4+2)*100/8
      {2, 1, 4, 1, 62, 2, 2},   // (1*4+1)*100/8
      {3, 1, 4, 1, 50, 3, 2},   // another page spooled: lowered to (1*4+1+1)*100/12
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.spooled) + " " + std::to_string(s.page) + "/" + std::to_string(s.band));
    spooler::JobRecord job;
    ASSERT_TRUE(spooler::ReadJob(spooler::Widen(printer.name().c_str()), id, &job));
    job.totalPages = s.spooled;
    ASSERT_TRUE(spooler::WriteJob(job));
    WriteProgress(0, s.page, s.bands, s.band, 0);
    ExpectProgress(Read(printer.name()), s.percent, s.total, s.pageNumber);
  }
  // No page count anywhere: done, as before.
  StatusPrinter unknown(L"Status no pages");
  unknown.AddJob({L"no pages", JOB_STATUS_PRINTING, 0, 0});
  WriteProgress(0, 0, 4, 0, 0);
  ExpectProgress(Read(unknown.name()), 100, 0, 0);
  WriteProgress(0, 0, 0, 0, 1);
}

// Catches: rows matched by a shared bit instead of the whole value, bits
// ORed into the wrong word.
TEST(DeviceStatus, StatusWordsFromPrinterAndJob) {
  struct Case {
    DWORD printerStatus, jobStatus;
    DWORD software, hardware, warn;
  } cases[] = {
      {PRINTER_STATUS_PAPER_OUT, 0, 0, 0x80, 0},
      {PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PRINTING, 0, 0, 0, 0},
      {PRINTER_STATUS_ERROR, 0, 0x4000000, 0, 0},
      {PRINTER_STATUS_POWER_SAVE, 0, 0, 0, 0x1000000},
      {PRINTER_STATUS_DOOR_OPEN, JOB_STATUS_PRINTING, 0, 0x808, 0},
      {0, JOB_STATUS_OFFLINE, 0x80000, 0, 0},
      {0, JOB_STATUS_PAPEROUT, 0, 0x80, 0},
  };
  StatusPrinter printer(L"Status words");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.printerStatus) + " " + std::to_string(c.jobStatus));
    DWORD job = printer.AddJob({L"words", c.jobStatus, 1, 0});
    printer.Control(PRINTER_CONTROL_SET_STATUS, c.printerStatus);
    DEVSTATUS status = Read(printer.name());
    EXPECT_EQ(c.printerStatus, status.dwDeviceStatus);
    EXPECT_EQ(c.software, status.dwSoftware);
    EXPECT_EQ(c.hardware, status.dwHardware);
    EXPECT_EQ(c.warn, status.dwWarn);
    EXPECT_EQ(0u, status.dwSoftwareWarn);
    spooler::DeleteJob(spooler::Widen(printer.name().c_str()), job);
  }
}

// Catches: a job the user paused resumed at the next poll, and a job of a
// paused printer not paused (or not resumed with it).
TEST(DeviceStatus, JobFollowsThePrintersPauseOnly) {
  StatusPrinter printer(L"Status pause");
  DWORD job = printer.AddJob({L"paused", JOB_STATUS_PRINTING, 2, 0});
  EXPECT_EQ(1, DEVSTATUS_JobControl(job, JOB_CONTROL_PAUSE, printer.name().c_str()));
  for (int poll = 0; poll < 5; ++poll) Read(printer.name());
  EXPECT_TRUE(printer.JobStatus(job) & JOB_STATUS_PAUSED) << "the user's pause was undone";
  EXPECT_EQ(1, DEVSTATUS_JobControl(job, JOB_CONTROL_RESUME, printer.name().c_str()));
  EXPECT_FALSE(printer.JobStatus(job) & JOB_STATUS_PAUSED);

  printer.Control(PRINTER_CONTROL_PAUSE);
  Read(printer.name());
  EXPECT_TRUE(printer.JobStatus(job) & JOB_STATUS_PAUSED);
  printer.Control(PRINTER_CONTROL_RESUME);
  Read(printer.name());
  EXPECT_FALSE(printer.JobStatus(job) & JOB_STATUS_PAUSED);
}

namespace {

std::vector<unsigned long> Probe(const std::string& version, const std::string& printer) {
  std::string out = ProgramFolder() + "devstatus_probe_" + version + ".txt";
  DeleteFileA(out.c_str());
  SetProgramWindowsVersion("devstatus_probe.exe", version);
  DWORD code = 1;
  bool ran = RunProgram("\"" + ProgramFolder() + "devstatus_probe.exe\" \"" + printer + "\" \"" + out + "\"", 60000,
                        &code);
  SetProgramWindowsVersion("devstatus_probe.exe", "");
  std::vector<unsigned long> fields;
  if (!ran || code != 0) return fields;
  FILE* in = std::fopen(out.c_str(), "rb");
  if (!in) return fields;
  unsigned long value;
  while (std::fscanf(in, "%lu", &value) == 1) fields.push_back(value);
  std::fclose(in);
  DeleteFileA(out.c_str());
  return fields;
}

enum Field { kResult, kJob, kTotal, kPage, kPercent, kElapsed };

}  // namespace

// Catches: the NT 4.0 rule not applied (pages printed of the total), the
// Windows 9x road without its print processor library not falling back to
// the spooler's pages, the print processor's record not used when present.
TEST(DeviceStatus, OlderSystems) {
  StatusPrinter printer(L"Status older");
  printer.AddJob({L"ten pages", JOB_STATUS_PRINTING, 10, 3});

  std::vector<unsigned long> nt4 = Probe("nt40", printer.name());
  ASSERT_EQ(12u, nt4.size());
  EXPECT_EQ(1u, nt4[kResult]);
  EXPECT_GE(nt4[kPercent], 30u);
  EXPECT_LE(nt4[kPercent], 40u);
  EXPECT_EQ(10u, nt4[kTotal]);
  EXPECT_EQ(4u, nt4[kPage]);

  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  std::string library = std::string(system) + "\\CVhvplib.dll";
  DeleteFileA(library.c_str());
  // Without the print processor's library only the spooler's values are there.
  std::vector<unsigned long> bare = Probe("win98", printer.name());
  ASSERT_EQ(12u, bare.size());
  EXPECT_EQ(0u, bare[kPercent]);
  EXPECT_EQ(10u, bare[kTotal]);
  EXPECT_EQ(4u, bare[kPage]);

  TSYJobStatus record = {};
  record.PercentComplete = 55;
  record.dwTotalPhysicalPages = 4;
  record.dwCopies = 2;
  record.dwNumPhysicalPagesPrinted = 3;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULONGLONG start = ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) - 90ull * 10000000;
  FILETIME startTime = {static_cast<DWORD>(start), static_cast<DWORD>(start >> 32)};
  FileTimeToSystemTime(&startTime, &record.stStartTime);
  std::string recordFile = ProgramFolder() + "devstatus_jobstatus.bin";
  FILE* f = std::fopen(recordFile.c_str(), "wb");
  std::fwrite(&record, 1, sizeof record, f);
  std::fclose(f);
  SetEnvironmentVariableA("K940_JOBSTATUS_FILE", recordFile.c_str());
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "CVhvplib_double.dll").c_str(), library.c_str(), FALSE));
  std::vector<unsigned long> with = Probe("win98", printer.name());
  DeleteFileA(library.c_str());
  SetEnvironmentVariableA("K940_JOBSTATUS_FILE", nullptr);
  DeleteFileA(recordFile.c_str());
  ASSERT_EQ(12u, with.size());
  EXPECT_EQ(55u, with[kPercent]);
  EXPECT_EQ(8u, with[kTotal]);
  EXPECT_EQ(4u, with[kPage]);
  EXPECT_GE(with[kElapsed], 90u);
  EXPECT_LT(with[kElapsed], 200u);
}
