// The status page on the real device status library CVGetSt and a job the
// spooler stand-in holds: the job paused, resumed and cancelled from the
// page, with the page's job text and buttons following.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <string>

#include "pages/status/test/status_page_fixture.h"
#include "platform/spooler/store.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;
using namespace status_page_testing;

namespace {

class CJobTestApp : public CWinApp {};
CJobTestApp theJobTestApp;

// A printer of its own on a capture port, with one job in the spooler's store.
class HeldJob {
 public:
  HeldJob() {
    m_printer = UniqueName(L"Status page K940");
    m_port = UniqueName(L"STSPAGE") + L":";
    InstallCaptureMonitor();
    AddCapturePort(m_port);
    TestPrinter p;
    p.name = m_printer;
    p.driver = UniqueName(L"Status page driver");
    p.port = m_port;
    m_created = CreatePrinter(p);
    spooler::JobRecord job;
    job.printer = m_printer;
    job.document = L"held job";
    job.status = JOB_STATUS_PRINTING;
    job.totalPages = 2;
    job.user = L"someone";
    job.datatype = L"RAW";
    GetSystemTime(&job.submitted);
    m_id = spooler::NewJob(&job);
  }
  ~HeldJob() {
    for (DWORD id : spooler::JobIds(m_printer)) spooler::DeleteJob(m_printer, id);
    ShutdownSpooler();
    DeletePrinter(m_printer);
    RemoveCapturePort(m_port);
  }
  bool ok() const { return m_created && m_id != 0; }
  std::string Printer() const { return spooler::Narrow(m_printer.c_str()); }
  // The job's status in the store; 0xFFFFFFFF once it is gone.
  DWORD Status() const {
    spooler::JobRecord job;
    return spooler::ReadJob(m_printer, m_id, &job) ? job.status : 0xFFFFFFFF;
  }

 private:
  std::wstring m_printer, m_port;
  bool m_created = false;
  DWORD m_id = 0;
};

// Catches: commands that never reach the spooler's job, texts and buttons
// that do not follow the job's new state.
TEST(StatusPageJob, PausedResumedAndCancelledFromThePage) {
  StatusLocations locations(ProgramFolder() + "status\\");
  HeldJob job;
  ASSERT_TRUE(job.ok());
  StatusPage page(job.Printer().c_str());
  ASSERT_TRUE(page.ok());
  page.Poll();
  EXPECT_EQ(page.Text(IDC_STATUS_DOCUMENT), "held job");
  EXPECT_EQ(page.Text(IDC_STATUS_JOB), "Printing");
  ASSERT_TRUE(page.Visible(IDC_STATUS_PAUSE));

  page.Press(IDC_STATUS_PAUSE);
  EXPECT_TRUE(job.Status() & JOB_STATUS_PAUSED);
  EXPECT_EQ(page.Text(IDC_STATUS_JOB), "Paused");
  EXPECT_TRUE(page.Visible(IDC_STATUS_RESUME));
  EXPECT_FALSE(page.Visible(IDC_STATUS_PAUSE));

  page.Press(IDC_STATUS_RESUME);
  EXPECT_FALSE(job.Status() & JOB_STATUS_PAUSED);
  EXPECT_EQ(page.Text(IDC_STATUS_JOB), "Printing");
  EXPECT_TRUE(page.Visible(IDC_STATUS_PAUSE));

  CancelAnswer box = AnswerCancel(job.Printer().c_str(), IDYES, [&] { page.Press(IDC_STATUS_CANCEL); });
  ASSERT_TRUE(box.found);
  EXPECT_EQ(job.Status(), 0xFFFFFFFF) << "the job is gone";
  EXPECT_EQ(page.Text(IDC_STATUS_DOCUMENT), "");
  EXPECT_EQ(page.Text(IDC_STATUS_JOB), "");
  EXPECT_FALSE(page.Enabled(IDC_STATUS_CANCEL));
  EXPECT_FALSE(page.Enabled(IDC_STATUS_PAUSE));
}

}  // namespace
