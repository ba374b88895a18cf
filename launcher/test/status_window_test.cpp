// Status windows: one a printer, moved to a new job, closed by the job watch
// when the job ends, and a window-less status program ended by its own handle.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <string>

#include "common/clock.h"
#include "common/testing/patience.h"
#include "launcher/launcher.h"
#include "launcher/test/launcher_fixture.h"

using namespace launcher_testing;

namespace {

bool MutexExists(const std::string& printer) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, (printer + kStatusMutexSuffix).c_str());
  if (mutex) CloseHandle(mutex);
  return mutex != nullptr;
}

bool WaitUntil(bool (*condition)(const std::string&), const std::string& argument, bool wanted, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (condition(argument) != wanted) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

class ScaledTime {
 public:
  ScaledTime() : clock_(ClockScaleWithProgramStarts(20)) { SetClock(&clock_); }
  ~ScaledTime() { SetClock(nullptr); }

 private:
  ScaledClock clock_;
};

}  // namespace

// Catches: a window opened although the user turned it off, or for a printer
// with nothing to print.
TEST(StatusWindow, NotOpenedWhenOffOrIdle) {
  TestSetup setup(L"Status off", {{kPageGroupStatus, 1}});
  DoubleLog log;
  CDPrintProcessorUI ui;
  PROCESS_INFORMATION info = {};
  setup.SetPrinterDword("StatusWhilePrinting", 0);
  setup.StartJob();
  EXPECT_TRUE(ui.OpenStatusWindow(setup.handle(), &info, 0));
  EXPECT_EQ(0u, info.dwProcessId);
  setup.EndJob();
  setup.SetPrinterDword("StatusWhilePrinting", 1);
  EXPECT_FALSE(ui.OpenStatusWindow(setup.handle(), &info, 0));
  EXPECT_FALSE(ui.OpenStatusWindow(nullptr, &info, 0));
  EXPECT_TRUE(StaysFalseFor(kNegativeWaitMs, [&] { return !log.Empty(); })) << "no status program started";
  EXPECT_FALSE(MutexExists(setup.printer()));
  EXPECT_EQ(nullptr, FindStatusWindowByPrinter(setup.printer().c_str()));
}

// Catches: a second window for one printer, a window that does not follow
// the new job whatever its id (or one watching "until idle" that does), a
// window left open after its job, the printer's mutex left behind.
TEST(StatusWindow, OneWindowAPrinterClosedWhenTheJobEnds) {
  ScaledTime time;
  TestSetup setup(L"Status flow", {{kPageGroupStatus, 1}});
  DoubleLog log;
  log.SetScript("stay");
  CDPrintProcessorUI ui;
  for (DWORD watched : {0u, 1u}) {
    SCOPED_TRACE("watching job " + std::to_string(watched));
    log.Clear();
    DWORD job = setup.StartJob();
    ASSERT_NE(0u, job);
    DWORD jobId = watched ? job : 0;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(ui.OpenStatusWindow(setup.handle(), &info, jobId));
    ASSERT_NE(0u, info.dwProcessId);
    EXPECT_TRUE(MutexExists(setup.printer()));
    // The status program has been started; it writes its arguments once it runs.
    EXPECT_TRUE(WaitUntil(10000, [&] { return log.Arguments().size() >= 7; }));
    EXPECT_EQ((std::vector<std::string>{"/DEVMODE", ui.GetTempFile(), "/PRINTER", setup.printer(), "/EXTPAGE", "S1.dll",
                                        "/STSONLY"}),
              log.Arguments());

    PROCESS_INFORMATION second = {};
    EXPECT_FALSE(ui.OpenStatusWindow(setup.handle(), &second, 4242));
    StatusWindowEntry* entry = FindStatusWindowByPrinter(setup.printer().c_str());
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(watched ? 4242u : 0u, entry->jobId());
    // A new job of id 0 (the Windows 9x print processor's) moves it too.
    EXPECT_FALSE(ui.OpenStatusWindow(setup.handle(), &second, 0));
    EXPECT_EQ(0u, entry->jobId());
    if (watched) entry->MoveToJob(job);

    HANDLE process = nullptr;
    DuplicateHandle(GetCurrentProcess(), info.hProcess, GetCurrentProcess(), &process, SYNCHRONIZE, FALSE, 0);
    ASSERT_TRUE(WaitForDoubleWindow(info.dwProcessId, 10000));
    ui.WatchStatusWindow(setup.handle(), &info);
    EXPECT_EQ(nullptr, info.hProcess);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process, kNegativeWaitMs))
        << "closed while the job still runs";
    setup.EndJob();
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, Patient(20000)));
    CloseHandle(process);
    // The watch both signals the close event and posts WM_CLOSE: either may end it.
    EXPECT_TRUE(log.WaitForAnyLine({"closed by WM_CLOSE", "closed by event"}, Patient(2000)));
    EXPECT_TRUE(WaitUntil(MutexExists, setup.printer(), false, Patient(5000)));
    EXPECT_TRUE(WaitUntil([](const std::string& p) { return FindStatusWindowByPrinter(p.c_str()) != nullptr; },
                          setup.printer(), false, Patient(5000)));
  }
}

// Catches: a window-less status program left running, and the end of it by
// process id (which may name another program by then).
TEST(StatusWindow, WindowlessProgramGetsTheCloseEventThenEnds) {
  ScaledTime time;
  TestSetup setup(L"Status windowless", {{kPageGroupStatus, 1}});
  DoubleLog log;
  CDPrintProcessorUI ui;

  // Another program that must survive.
  log.SetScript("idle");
  std::string other = ProgramFolder() + "CVTSYUI.EXE";
  std::string line = "\"" + other + "\"";
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION bystander = {};
  ASSERT_TRUE(CreateProcessA(other.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &bystander));

  log.SetScript("nowindow");
  setup.StartJob();
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(ui.OpenStatusWindow(setup.handle(), &info, 0));
  HANDLE process = nullptr;
  DuplicateHandle(GetCurrentProcess(), info.hProcess, GetCurrentProcess(), &process,
                  SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, 0);
  ui.WatchStatusWindow(setup.handle(), &info);  // no window: closed at once
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, Patient(20000)));
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(0u, code);
  CloseHandle(process);
  EXPECT_TRUE(log.WaitForLine("event", Patient(2000)));
  EXPECT_FALSE(MutexExists(setup.printer()));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(bystander.hProcess, 0));
  TerminateProcess(bystander.hProcess, 0);
  CloseHandle(bystander.hProcess);
  CloseHandle(bystander.hThread);
}

// Catches: finished jobs not seen as finished, a running one seen as finished.
TEST(StatusWindow, JobFinishedAndJobCount) {
  TestSetup setup(L"Status jobs", {});
  EXPECT_EQ(0u, GetPrinterJobCount(setup.handle()));
  EXPECT_TRUE(IsPrintJobFinished(setup.handle(), 0));
  DWORD job = setup.StartJob();
  EXPECT_EQ(1u, GetPrinterJobCount(setup.handle()));
  EXPECT_FALSE(IsPrintJobFinished(setup.handle(), 0));
  EXPECT_FALSE(IsPrintJobFinished(setup.handle(), job));
  EXPECT_TRUE(IsPrintJobFinished(setup.handle(), job + 1000));
  ASSERT_TRUE(SetJobA(setup.handle(), job, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_TRUE(IsPrintJobFinished(setup.handle(), job));
  setup.EndJob();
  EXPECT_EQ(0u, GetPrinterJobCount(setup.handle()));
  char name[MAX_PATH];
  EXPECT_TRUE(GetPrinterNameOfHandle(setup.handle(), name, 8));
  EXPECT_EQ(setup.printer().substr(0, 7), name);
}
