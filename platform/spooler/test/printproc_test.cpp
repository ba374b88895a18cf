// Print processors on the spooler stand-in: registration, spooled jobs
// handed to the processor with their document data, the processor's reading
// and channel handles, and pause, resume and cancel from this and another
// process reaching its Control entry.
#include <gtest/gtest.h>
#include <windows.h>

#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/wine_version.h"
#include "platform/spooler/testing/processor_testing.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

using LastFn = void(WINAPI*)(char*, DWORD);
using ControlsFn = void(WINAPI*)(LONG*, LONG*, LONG*);

// Looks the export up on each call in the processor DLL already loaded in this process;
// GetModuleHandleW loads nothing itself. When the lookup yields no function the text stays empty,
// so a comparison with real job details fails instead of crashing.
std::string ProcessorLast() {
  char text[1024] = "";
  auto last = reinterpret_cast<LastFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(kRawProcessorDll), "RawProcessorLast")));
  if (last) last(text, sizeof(text));
  return text;
}

// All three outputs are set to -1 before the lookup, so a missing DLL or export shows as -1 and
// not as uninitialised values.
void Controls(LONG* pauses, LONG* resumes, LONG* cancels) {
  *pauses = *resumes = *cancels = -1;
  auto get = reinterpret_cast<ControlsFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(kRawProcessorDll), "RawProcessorControls")));
  if (get) get(pauses, resumes, cancels);
}

// Byte i is (i * 31 + seed) modulo 256: with seed 3 the bytes run 3, 34, 65, and at i = 9 the sum
// 282 wraps to 26. As 31 is odd, the sequence repeats after 256 bytes and not sooner, so shifted,
// lost or swapped data shows up in a comparison.
std::vector<BYTE> Pattern(size_t size, int seed) {
  std::vector<BYTE> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 31 + seed);
  return bytes;
}

using Printer = CapturePrinter;

class PrintProcessors : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The processor has to be registered by then,
  // because Make names it for each printer it creates.
  static void SetUpTestSuite() {
    ASSERT_TRUE(InstallCaptureMonitor());
    ASSERT_TRUE(InstallPrintProcessor(kRawProcessor, kRawProcessorDll));
  }

  // The tag gives both names, so "Whole" yields "PP Whole" and "PPWhole". A failure is reported
  // with EXPECT, as ASSERT cannot be used in a function that returns a value; the test body then
  // carries on with an empty name.
  Printer Make(const std::wstring& tag, DWORD attributes, const std::wstring& separator = L"") {
    const Printer p = m_printers.Make({L"PP " + tag, L"PP" + tag, kRawProcessor, attributes, separator});
    EXPECT_FALSE(p.name.empty());
    return p;
  }

  // GoogleTest calls this even after a failed ASSERT. The Job objects are locals of the test
  // bodies, so they are destroyed before their printers are removed.
  void TearDown() override { m_printers.RemoveAll(); }

  CapturePrinters m_printers;
};

using Job = SpoolingJob;

TEST_F(PrintProcessors, Registration) {
  wchar_t folder[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder),
                                          &needed));
  struct Case {
    std::wstring file;
    DWORD error;
  } const refused[] = {
      {L"C:\\elsewhere\\k940rawpp.dll", ERROR_INVALID_PARAMETER},  // not in the processor directory
      {L"k940-no-such-processor.dll", ERROR_FILE_NOT_FOUND},
      {std::wstring(folder) + L"\\k940-no-such-processor.dll", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : refused) {
    // Clears the last error so that a code left by the previous row cannot satisfy the check
    // below.
    SetLastError(0);
    EXPECT_FALSE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(c.file.c_str()),
                                    const_cast<LPWSTR>(L"K940 Refused")));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(AddPrintProcessorW(nullptr, const_cast<LPWSTR>(L"Windows 3.1"), const_cast<LPWSTR>(kRawProcessorDll),
                                  const_cast<LPWSTR>(L"K940 Refused")));

  // Listed, with the data types the processor itself names.
  const std::wstring alias = UniqueName(L"K940 Alias");
  // Registration by full path is accepted when the path lies in the processor directory, the
  // counterpart of the first refused row.
  const std::wstring inFolder = std::wstring(folder) + L"\\" + kRawProcessorDll;
  ASSERT_TRUE(AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(inFolder.c_str()),
                                 const_cast<LPWSTR>(alias.c_str())));
  std::vector<BYTE> buf(4096);
  DWORD returned = 0;
  ASSERT_TRUE(EnumPrintProcessorsW(nullptr, nullptr, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed,
                                   &returned));
  int found = 0;
  for (DWORD i = 0; i < returned; ++i) {
    const std::wstring name = reinterpret_cast<PRINTPROCESSOR_INFO_1W*>(buf.data())[i].pName;
    // Adds 1 for a record matching either name. Other processors may be listed too, but a missing
    // or doubled entry for these two makes the total differ from 2.
    found += name == alias || name == kRawProcessor;
  }
  EXPECT_EQ(found, 2);
  // Four bytes cannot hold a record and its text, so the ANSI call fails and leaves the size it
  // wants in small. The wide call then offers small * 2 + 16: going wide at most doubles the text
  // ("RAW" with its terminator grows from 4 to 8 bytes) and leaves the pointers unchanged.
  DWORD small = 0;
  EXPECT_FALSE(EnumPrintProcessorDatatypesA(nullptr, const_cast<LPSTR>("K940 Raw Test Processor"), 1, buf.data(),
                                            4, &small, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(EnumPrintProcessorDatatypesW(nullptr, const_cast<LPWSTR>(alias.c_str()), 1, buf.data(), small * 2 + 16,
                                           &needed, &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_STREQ(reinterpret_cast<DATATYPES_INFO_1W*>(buf.data())->pName, L"RAW");

  EXPECT_TRUE(DeletePrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(alias.c_str())));
  // Deleting the alias again shows that the first call really removed the registration.
  EXPECT_FALSE(DeletePrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(alias.c_str())));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTPROCESSOR));
}

TEST_F(PrintProcessors, SpooledJobReachesThePortThroughTheProcessor) {
  // With this attribute despooling waits for the end of the document, so the job can still be seen
  // spooling after its data has been written.
  const Printer p = Make(L"Whole", PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST, L"C:\\k940.sep");
  const std::vector<BYTE> data = Pattern(5000, 3);
  DWORD id;
  {
    Job job(p.name, L"Spooled document");
    ASSERT_NE(job.id, 0u);
    // The id is copied out because job ends with this block, while the wait and the spool file
    // name below still need it.
    id = job.id;
    ASSERT_TRUE(job.Write(data));
    // One job is queried; the other three elements are room for the strings, which the call places
    // in the same buffer behind the structure.
    JOB_INFO_1W info[4] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetJobW(job.printer, id, 1, reinterpret_cast<LPBYTE>(info), sizeof(info), &needed));
    EXPECT_TRUE(info[0].Status & JOB_STATUS_SPOOLING);
    ASSERT_TRUE(EndDocPrinter(job.printer));
  }
  BOOL result = FALSE;
  DWORD error = 0;
  ASSERT_TRUE(WaitForJobEnd(p.name, id, Patient(20000), &result, &error));
  EXPECT_TRUE(result) << error;
  ShutdownSpooler();
  const std::string captured = ReadFileBytes(p.capture);
  EXPECT_EQ(captured, std::string(data.begin(), data.end()));

  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  char spool[MAX_PATH];
  // The job id is padded to five digits, so job 12 spools to 00012.SPL.
  snprintf(spool, sizeof(spool), "%ls\\spool\\PRINTERS\\%05lu.SPL", windows, static_cast<unsigned long>(id));
  // Six fields joined by bars. The id ties the record to this very job, the fifth field must equal
  // the spool path built above, and the last is the separator file given to Make.
  const std::string expected =
      "RAW|Spooled document|" + std::to_string(id) + "|(null)|" + spool + "|C:\\k940.sep";
  // The DLL must still be loaded here, after ShutdownSpooler, or ProcessorLast returns an empty
  // string.
  EXPECT_EQ(ProcessorLast(), expected);
  EXPECT_EQ(GetFileAttributesA(spool), INVALID_FILE_ATTRIBUTES);  // deleted with the job
}

// Despooling starts at StartDocPrinter: the processor's reader waits for the
// data still to come instead of ending the job early.
TEST_F(PrintProcessors, ReaderWaitsWhileTheJobSpools) {
  const Printer p = Make(L"Early", 0);
  // Different sizes and seeds make the two parts distinguishable, so parts that arrive swapped or
  // repeated do not compare equal.
  const std::vector<BYTE> first = Pattern(3000, 1), second = Pattern(2000, 9);
  DWORD id;
  {
    Job job(p.name, L"Slow document");
    ASSERT_NE(job.id, 0u);
    id = job.id;
    ASSERT_TRUE(job.Write(first));
    // The processor has printed what there is and waits for the rest.
    EXPECT_TRUE(WaitUntil(20000, [&] { return ReadFileBytes(p.capture).size() >= first.size(); }));
    ASSERT_TRUE(job.Write(second));
    ASSERT_TRUE(EndDocPrinter(job.printer));
  }
  BOOL result = FALSE;
  ASSERT_TRUE(WaitForJobEnd(p.name, id, Patient(20000), &result));
  EXPECT_TRUE(result);
  ShutdownSpooler();
  std::string expected(first.begin(), first.end());
  expected.append(second.begin(), second.end());
  EXPECT_EQ(ReadFileBytes(p.capture), expected);
}

// Returns as soon as the condition holds and otherwise sleeps 50 ms between polls. If Patient
// returned 100 unchanged, the limit would be about 5 seconds plus the time spent in the condition.
bool WaitFor(const std::function<bool()>& ready) {
  const DWORD polls = Patient(100);
  for (DWORD i = 0; i < polls; ++i) {
    if (ready()) return true;
    Sleep(50);
  }
  return false;
}

TEST_F(PrintProcessors, PauseResumeAndCancelReachControl) {
  const Printer p = Make(L"Control", 0);
  LONG pauses0, resumes0, cancels0;
  // The counters belong to the DLL and may include calls from earlier tests, so each check below
  // compares with this baseline plus one.
  Controls(&pauses0, &resumes0, &cancels0);
  Job job(p.name, L"Controlled document");
  ASSERT_NE(job.id, 0u);
  ASSERT_TRUE(job.Write(Pattern(100, 2)));
  LONG pauses, resumes, cancels;
  // Refreshes all three locals; each poll has to call it first or it would test old values.
  auto counts = [&] { Controls(&pauses, &resumes, &cancels); };

  ASSERT_TRUE(SetJobW(job.printer, job.id, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_TRUE(WaitFor([&] { counts(); return pauses == pauses0 + 1; }));

  // The quotes keep a printer name with spaces together as one argument. Copying the wide name
  // character by character is right for ASCII names.
  const std::string program = ProgramFolder() + "spooler_setjob.exe \"" +
                              std::string(p.name.begin(), p.name.end()) + "\" " + std::to_string(job.id);
  // Starts at a value other than 0, so an exit code that was not filled in cannot pass as success.
  DWORD code = 99;
  ASSERT_TRUE(RunProgram(program + " resume", 60000, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(WaitFor([&] { counts(); return resumes == resumes0 + 1; }));
  ASSERT_TRUE(RunProgram(program + " cancel", 60000, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(WaitFor([&] { counts(); return cancels == cancels0 + 1; }));

  DWORD written = 0;
  BYTE more[4] = {};
  EXPECT_FALSE(WritePrinter(job.printer, more, 4, &written));  // the cancelled job takes no more
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  EndDocPrinter(job.printer);
  // Starts as TRUE, the opposite of the expected outcome, so the check below fails if
  // WaitForJobEnd leaves it untouched.
  BOOL result = TRUE;
  DWORD error = 0;
  ASSERT_TRUE(WaitForJobEnd(p.name, job.id, Patient(20000), &result, &error));
  EXPECT_FALSE(result);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PRINT_CANCELLED));
}

TEST_F(PrintProcessors, ChannelAndReaderNeedTheirJob) {
  const Printer p = Make(L"Channel", PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST);
  Job job(p.name, L"Held document");
  ASSERT_NE(job.id, 0u);
  // The refused calls go through a second handle because job.printer already has a document
  // started on it.
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(p.name.c_str()), &other, nullptr));
  // Each row becomes a DOC_INFO_2A. The large offset added to job.id in the last row makes it name
  // a job that does not exist.
  struct Case {
    DWORD mode, jobId;
    const char* output;
    DWORD error;
  } const cases[] = {
      {2, job.id, "C:\\k940-channel.prn", ERROR_NOT_SUPPORTED},  // a file is not a port
      {2, 0, nullptr, ERROR_INVALID_PARAMETER},
      {3, job.id + 100000, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    DOC_INFO_2A info = {const_cast<LPSTR>("x"), const_cast<LPSTR>(c.output), const_cast<LPSTR>("RAW"), c.mode,
                        c.jobId};
    SetLastError(0);
    EXPECT_EQ(StartDocPrinterA(other, 2, reinterpret_cast<LPBYTE>(&info)), 0u) << c.mode;
    EXPECT_EQ(GetLastError(), c.error) << c.mode;
  }
  ClosePrinter(other);
  // The held job must still finish normally, which shows that the refused calls did not disturb
  // it.
  ASSERT_TRUE(EndDocPrinter(job.printer));
  EXPECT_TRUE(WaitForJobEnd(p.name, job.id, Patient(20000)));
}

}  // namespace

namespace {

// The separator-page strings print processors load from spoolss.dll as data.
TEST(SpoolerStrings, SeparatorPageStrings) {
  // Loading as a data file maps the resources without running the DLL's entry point. The full path
  // picks the copy in the program folder over one found by the search order.
  HMODULE spoolss = LoadLibraryExA((ProgramFolder() + "spoolss.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(spoolss, nullptr);
  char text[128];
  for (UINT id = 521; id <= 527; ++id) EXPECT_GT(LoadStringA(spoolss, id, text, sizeof(text)), 0) << id;
  // The first "%s" must also be the last percent sign. A text such as "%s of %s" gives positions 0
  // and 6 and fails.
  for (UINT id : {523u, 524u}) {
    LoadStringA(spoolss, id, text, sizeof(text));
    const std::string s = text;
    EXPECT_NE(s.find("%s"), std::string::npos) << id;
    EXPECT_EQ(s.find("%s"), s.rfind('%')) << id;  // one argument only
  }
  FreeLibrary(spoolss);
}

}  // namespace
