// The status page of CVVJsts.dll with the device status library's stand-in
// (bin/statustest/, the record read from the file of K940_DEVSTATUS_FILE,
// job commands written to "<file>.calls"): the printer polled, the texts a
// record gives, the buttons and the job commands with the cancel question,
// the status sentence that scrolls, the picture with its ground left out,
// help, and no updates while another page is active.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/devstatus.h"
#include "common/testing/window_capture.h"
#include "pages/status/test/status_page_fixture.h"

using namespace status_page_testing;

namespace {

struct HelpCall {
  DWORD data;
  UINT command;
};
std::vector<HelpCall> g_help;

class CStatusTestApp : public CWinApp {
 public:
  void WinHelp(DWORD dwData, UINT nCmd) override { g_help.push_back({dwData, nCmd}); }
};
CStatusTestApp theStatusTestApp;

std::string TempFile(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
}

// The stand-in's record and its log of job commands.
class StatusRecord {
 public:
  StatusRecord() : m_file(TempFile("k940-status-page")) {
    SetEnvironmentVariableA("K940_DEVSTATUS_FILE", m_file.c_str());
    DeleteFileA(m_file.c_str());
    DeleteFileA(Calls().c_str());
    DeleteFileA((m_file + ".polls").c_str());
  }
  ~StatusRecord() {
    DeleteFileA(m_file.c_str());
    DeleteFileA(Calls().c_str());
    DeleteFileA((m_file + ".polls").c_str());
  }
  void Write(const DEVSTATUS& status) const {
    if (FILE* out = std::fopen(m_file.c_str(), "wb")) {
      std::fwrite(&status, sizeof status, 1, out);
      std::fclose(out);
    }
  }
  std::vector<std::string> CallLines() const {
    std::vector<std::string> lines;
    if (FILE* in = std::fopen(Calls().c_str(), "rb")) {
      char line[512];
      while (std::fgets(line, sizeof line, in)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        lines.push_back(text);
      }
      std::fclose(in);
    }
    return lines;
  }
  void ClearCalls() const { DeleteFileA(Calls().c_str()); }

 private:
  std::string Calls() const { return m_file + ".calls"; }
  std::string m_file;
};

DEVSTATUS Job(DWORD id, const char* document, DWORD jobStatus, DWORD total = 3, DWORD page = 1) {
  DEVSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwJobId = id;
  std::strncpy(status.szDocumentName, document, sizeof status.szDocumentName - 1);
  status.dwTotalPages = total;
  status.dwPrintingPageNumber = page;
  status.nPercentageCompleted = 40;
  status.dwElapsedSeconds = 75;
  status.dwPrintJobStatus = jobStatus;
  status.dwSoftware = 1;
  return status;
}

std::string DataFolder() { return ProgramFolder() + "..\\status\\"; }

class StatusPageTest : public ::testing::Test {
 protected:
  StatusLocations m_locations{DataFolder()};
  StatusRecord m_record;
};

TEST_F(StatusPageTest, PluginMakesOneStatusPage) {
  HMODULE module = LoadLibraryA("CVVJsts.dll");
  ASSERT_NE(module, nullptr);
  auto create = Export<CExtPropPage* (*)(int)>(module, "CreatePropPage");
  auto destroy = Export<void (*)(CExtPropPage*)>(module, "DestroyPropPage");
  ASSERT_TRUE(create && destroy);
  EXPECT_EQ(create(1), nullptr);
  CExtPropPage* page = create(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_hResourceLib, GetModuleHandleA("CVSTS.RDL"));
  EXPECT_STREQ(page->GetRuntimeClass()->m_lpszClassName, "CStatusPage");
  destroy(page);
  destroy(nullptr);
  FreeLibrary(module);
}

// Catches: a page without a printer name polling nobody, the device mode's
// name not taken, a job command sent for another printer or job.
TEST_F(StatusPageTest, PrinterPolledAndCommanded) {
  EXTDEVMODE named = {};
  std::strcpy(named.dmPublic.dmDeviceName, "Office K940");
  EXTDEVMODE unterminated = {};
  std::memset(unterminated.dmPublic.dmDeviceName, 'Q', sizeof unterminated.dmPublic.dmDeviceName);
  unterminated.dmPublic.dmSpecVersion = 0x4141;  // what follows the name is not part of it
  struct Case {
    const char* name;
    const EXTDEVMODE* devMode;
    std::string polled;
  } cases[] = {
      {"", nullptr, "Corvane K940"},
      {"", &named, "Office K940"},
      {"Lab printer", &named, "Lab printer"},
      {"", &unterminated, std::string(32, 'Q')},
  };
  m_record.Write(Job(12, "letter", JOB_STATUS_PRINTING));
  for (const Case& c : cases) {
    m_record.ClearCalls();
    StatusPage page(c.name, c.devMode);
    ASSERT_TRUE(page.ok());
    page.Poll();
    ASSERT_TRUE(page.Enabled(IDC_STATUS_PAUSE)) << c.polled;
    page.Press(IDC_STATUS_PAUSE);
    EXPECT_EQ(m_record.CallLines(), std::vector<std::string>{"12 1 " + c.polled});
  }
}

// Catches: texts left from the last record, a page text without pages, the
// elapsed time past an hour or in the wrong form, the printing state hiding
// a more telling one, a document name read past its field.
TEST_F(StatusPageTest, TextsOfARecord) {
  StatusPage page("Texts K940");
  ASSERT_TRUE(page.ok());
  DEVSTATUS longName = Job(4, "", JOB_STATUS_PRINTING, 2, 2);
  std::memset(longName.szDocumentName, 'D', sizeof longName.szDocumentName);  // no NUL in the field
  DEVSTATUS paused = Job(5, "report.doc", JOB_STATUS_PAUSED | JOB_STATUS_PRINTING, 0);
  paused.dwDeviceStatus = 0x410;  // printing and out of paper
  paused.dwElapsedSeconds = 4000;
  DEVSTATUS noJobState = Job(6, "queued", 0, 5, 1);
  noJobState.dwDeviceStatus = 0x400;
  DEVSTATUS none = {};
  struct Case {
    const char* what;
    DEVSTATUS status;
    const char* document;
    const char* pages;
    const char* job;
    const char* printer;
    const char* elapsed;
    int progress;
  } cases[] = {
      {"printing", Job(3, "letter.txt", JOB_STATUS_PRINTING, 3, 2), "letter.txt", "2 of 3", "Printing", "", "01:15", 40},
      {"long name", longName, nullptr, "2 of 2", "Printing", "", "01:15", 40},
      {"paused", paused, "report.doc", "", "Paused", "Out of paper", "01:00:00", 40},
      {"no job state", noJobState, "queued", "1 of 5", "", "Printing", "", 40},
      {"nothing", none, "", "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    m_record.Write(c.status);
    page.Poll();
    std::string document = c.document ? c.document : std::string(sizeof c.status.szDocumentName, 'D');
    EXPECT_EQ(page.Text(IDC_STATUS_DOCUMENT), document) << c.what;
    EXPECT_EQ(page.Text(IDC_STATUS_PAGES), c.pages) << c.what;
    EXPECT_EQ(page.Text(IDC_STATUS_JOB), c.job) << c.what;
    EXPECT_EQ(page.Text(IDC_STATUS_PRINTER), c.printer) << c.what;
    EXPECT_EQ(page.Text(IDC_STATUS_ELAPSED), c.elapsed) << c.what;
    EXPECT_EQ(page.Progress(), c.progress) << c.what;
  }
  EXPECT_FALSE(page.Visible(IDC_STATUS_PRINTER));
  EXPECT_FALSE(page.Visible(IDC_STATUS_PRINTER_LABEL));
  EXPECT_FALSE(page.Visible(IDC_STATUS_ABOUT)) << "no About callback from the host";
}

// Catches: the resume button missing for a paused job, a cancel offered for
// a job being deleted or for no job, the wrong command sent.
TEST_F(StatusPageTest, ButtonsFollowTheJob) {
  StatusPage page("Buttons K940");
  ASSERT_TRUE(page.ok());
  struct Case {
    DWORD jobStatus;
    DWORD jobId;
    bool pauseShown, pauseEnabled, resumeShown, cancelEnabled;
    int press;  // 0: none
    const char* call;
  } cases[] = {
      {JOB_STATUS_PRINTING, 21, true, true, false, true, IDC_STATUS_PAUSE, "21 1 Buttons K940"},
      {JOB_STATUS_PAUSED | JOB_STATUS_PRINTING, 22, false, false, true, true, IDC_STATUS_RESUME, "22 2 Buttons K940"},
      {JOB_STATUS_DELETING | JOB_STATUS_PRINTING, 23, true, true, false, false, 0, nullptr},
      {0, 0, true, false, false, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    m_record.ClearCalls();
    m_record.Write(c.jobId ? Job(c.jobId, "doc", c.jobStatus) : DEVSTATUS{});
    page.Poll();
    EXPECT_EQ(page.Visible(IDC_STATUS_PAUSE), c.pauseShown) << c.jobStatus;
    if (c.pauseShown) {
      EXPECT_EQ(page.Enabled(IDC_STATUS_PAUSE), c.pauseEnabled) << c.jobStatus;
    }
    EXPECT_EQ(page.Visible(IDC_STATUS_RESUME), c.resumeShown) << c.jobStatus;
    EXPECT_EQ(page.Enabled(IDC_STATUS_CANCEL), c.cancelEnabled) << c.jobStatus;
    if (!c.press) continue;
    page.Press(c.press);
    EXPECT_EQ(m_record.CallLines(), std::vector<std::string>{c.call}) << c.jobStatus;
  }
}

// Catches: a job cancelled without asking, or though the user said No.
TEST_F(StatusPageTest, CancelAsksFirst) {
  StatusPage page("Cancel K940");
  ASSERT_TRUE(page.ok());
  m_record.Write(Job(31, "to cancel", JOB_STATUS_PRINTING));
  page.Poll();
  ASSERT_TRUE(page.Enabled(IDC_STATUS_CANCEL));
  struct Case {
    int answer;
    std::vector<std::string> calls;
  } cases[] = {{IDNO, {}}, {IDYES, {"31 3 Cancel K940"}}};
  for (const Case& c : cases) {
    m_record.ClearCalls();
    CancelAnswer box = AnswerCancel("Cancel K940", c.answer, [&] { page.Press(IDC_STATUS_CANCEL); });
    ASSERT_TRUE(box.found) << c.answer;
    EXPECT_TRUE(box.gone) << c.answer;
    EXPECT_EQ(box.text, "Do you want to cancel printing this document?");
    EXPECT_EQ(m_record.CallLines(), c.calls) << c.answer;
  }
}

// Catches: a long sentence cut off instead of scrolling, a scroll that never
// comes back in from the right, a short sentence left scrolling.
TEST_F(StatusPageTest, LongSentenceScrollsAndComesBack) {
  StatusPage page("Scroll K940");
  ASSERT_TRUE(page.ok());
  CStatusPage* status = page.Page();
  DEVSTATUS record = Job(41, "doc", JOB_STATUS_PRINTING);
  record.dwSoftware = 0x80000;  // the longest sentence of the file
  m_record.Write(record);
  page.Poll();
  ASSERT_TRUE(status->m_bScrolling) << status->m_strStatusText;
  EXPECT_EQ(status->m_nScrollOffset, 0);
  std::vector<int> offsets;
  bool cameBack = false;
  for (int tick = 0; tick < 400 && !cameBack; ++tick) {
    int before = status->m_nScrollOffset;
    ::SendMessageA(status->m_hWnd, WM_TIMER, 2, 0);
    ::UpdateWindow(status->m_hWnd);
    int after = status->m_nScrollOffset;
    if (after > before) {
      cameBack = true;
    } else {
      EXPECT_EQ(after, before - 6) << tick;
    }
    offsets.push_back(after);
  }
  EXPECT_TRUE(cameBack) << "after " << offsets.size() << " steps";
  RECT area;
  ::GetClientRect(page.Control(IDC_STATUS_SENTENCE), &area);
  EXPECT_GT((int)offsets.size(), (area.right - area.left) / 6) << "it left the whole area first";

  record.dwSoftware = 1;  // ready: a short sentence
  m_record.Write(record);
  page.Poll();
  EXPECT_FALSE(status->m_bScrolling) << status->m_strStatusText;
}

// Catches: the picture's ground painted, the picture missing, a picture
// outside its frame.
TEST_F(StatusPageTest, PictureDrawnWithoutItsGround) {
  StatusPage page("Picture K940");
  ASSERT_TRUE(page.ok());
  m_record.Write(Job(51, "picture.doc", JOB_STATUS_PRINTING, 4, 3));
  page.Poll();
  ASSERT_NE(page.Page()->m_hPicture, nullptr) << page.Page()->m_strPicture;
  ::RedrawWindow(page.m_sheet.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  WindowCapture capture = CaptureWindow(page.m_sheet.m_hWnd);
  ASSERT_FALSE(capture.empty());
  HWND frame = page.Control(IDC_STATUS_PICTURE);
  RECT inside;
  ::GetClientRect(frame, &inside);
  int keyed = 0, drawn = 0;
  COLORREF ground = ::GetSysColor(COLOR_BTNFACE);
  for (int y = 2; y < inside.bottom - 2; ++y) {
    for (int x = 2; x < inside.right - 2; ++x) {
      COLORREF pixel = capture.PixelOf(page.m_sheet.m_hWnd, frame, x, y);
      if (pixel == RGB(0, 128, 0)) ++keyed;
      if (pixel != ground) ++drawn;
    }
  }
  EXPECT_EQ(keyed, 0);
  EXPECT_GT(drawn, 100);
  wkit::CaptureWindow(page.m_sheet.m_hWnd, "status_page");
}

// Catches: help asked with the wrong context or command, polls updating a
// page the user is not looking at.
TEST_F(StatusPageTest, HelpAndInactivePage) {
  wkit::HelpCatcher catcher;
  StatusPage pages("Help K940", nullptr, 2);
  ASSERT_TRUE(pages.ok());
  g_help.clear();
  HELPINFO info = {sizeof info, HELPINFO_WINDOW, IDC_STATUS_PAUSE, nullptr, 0, {0, 0}};
  ::SendMessageA(pages.Page()->m_hWnd, WM_HELP, 0, (LPARAM)&info);
  ASSERT_FALSE(g_help.empty());  // the sheet may add its own request after the page's
  EXPECT_EQ(g_help[0].data, 38u);
  EXPECT_EQ(g_help[0].command, 100u);

  m_record.Write(Job(61, "seen", JOB_STATUS_PRINTING));
  pages.Poll(0);
  pages.Poll(1);
  EXPECT_EQ(pages.Text(IDC_STATUS_DOCUMENT, 1), "seen");
  EXPECT_EQ(pages.Text(IDC_STATUS_DOCUMENT, 0), "") << "the first page is not active";
}

}  // namespace
