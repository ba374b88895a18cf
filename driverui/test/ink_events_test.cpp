// The ink side of a document: the start-of-document check (Control pages
// when the cartridges were never read or one changed, the configuration
// error, the low-ink warning, the offline printer, the callers that skip it),
// the ink data handed to the graphics driver after the start, and the ink
// used reported at the end.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "driverui/spooler_events.h"
#include "driverui/test/events_fixture.h"
#include "launcher/test/launcher_fixture.h"
#include "launcher/testing/window_helpers.h"
#include "platform/engine/engine_host.h"

using namespace events_testing;
using launcher_testing::DoubleLog;
using window_testing::BoxCloser;
using Calls = std::vector<std::string>;

namespace {

constexpr char kProbePrinterVariable[] = "K940_EVENTS_PROBE_PRINTER";
constexpr size_t kRequestOffset = 182;  // dmRequest in the exchange file

// Calls the event the way GDI does: the input is the address of a pointer to the DOCINFOW, not the
// structure itself, and its size is that of the pointer.
int StartDoc(const EventPrinter& printer) {
  DOCINFOW info = {sizeof info, L"Ink check"};
  void* in = &info;
  return TheDriver().documentEvent(printer.handle(), nullptr, DOCUMENTEVENT_STARTDOC, sizeof in, &in, 0, nullptr);
}

std::string SetDefault(const EventPrinter& printer) { return "SetDefaultDevice " + printer.name(); }

// Control pages started, with the request word of each start.
std::vector<WORD> ControlStarts(const DoubleLog& log) {
  std::vector<WORD> requests;
  for (const std::string& line : log.Lines()) {
    if (line.rfind("devmode ", 0) != 0) continue;
    std::string hex = line.substr(8);
    // Two hex digits stand for one byte, so the word at offset 182 needs at least 368 digits. A
    // shorter record is passed over instead of making substr or stoul throw.
    if (hex.size() < (kRequestOffset + 2) * 2) continue;
    // The word is stored low byte first: digits 364 and 365 are the low byte, 366 and 367 the high
    // one, so "0300" reads as 3.
    unsigned low = std::stoul(hex.substr(kRequestOffset * 2, 2), nullptr, 16);
    unsigned high = std::stoul(hex.substr(kRequestOffset * 2 + 2, 2), nullptr, 16);
    requests.push_back(static_cast<WORD>(low | high << 8));
  }
  return requests;
}

class StartDocCheck : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can call both entries
  // without checking for null.
  void SetUp() override { ASSERT_TRUE(TheDriver().documentEvent && TheDriver().runsAsSystem); }
  // GoogleTest builds a new fixture for each test, so each has its own log object.
  DoubleLog log_;
};

TEST_F(StartDocCheck, CartridgesNeverReadStartTheControlPagesAndWaitForThem) {
  EventPrinter printer(L"Events never read", PRINTER_ATTRIBUTE_QUEUED);
  InkDoubleScript ink = GoodInk();
  ink.cachedFailures = 1;  // the Control pages read the cartridges
  SetInk(ink);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, StartDoc(printer));
  // The second cached read follows the Control pages. No GetInkInfo is expected, since the
  // cartridges were only just read.
  EXPECT_EQ((Calls{SetDefault(printer), "GetCachedInkInfo", "GetCachedInkInfo", "IsCartConfigValidForPrinting"}),
            InkCalls());
  // Waited for: the program's whole log is there when the event returns.
  EXPECT_EQ(std::vector<WORD>{3}, ControlStarts(log_));

  // SetInk empties the list of ink calls but not this log, so the log is cleared separately to
  // count only the starts of the next event.
  log_.Clear();
  ink.cachedFailures = -1;  // and still nothing after them
  SetInk(ink);
  EXPECT_EQ(DOCUMENTEVENT_FAILURE, StartDoc(printer));
  EXPECT_EQ(std::vector<WORD>{3}, ControlStarts(log_));
}

// Starts with an unchanged set as the control case, where the live read follows the cached one and
// no pages appear, then flags one cartridge.
TEST_F(StartDocCheck, ChangedCartridgeStartsTheControlPagesAgain) {
  EventPrinter printer(L"Events changed", PRINTER_ATTRIBUTE_QUEUED);
  InkDoubleScript ink = GoodInk();
  SetInk(ink);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, StartDoc(printer));
  EXPECT_EQ((Calls{SetDefault(printer), "GetCachedInkInfo", "GetInkInfo", "IsCartConfigValidForPrinting"}),
            InkCalls());
  EXPECT_TRUE(ControlStarts(log_).empty());

  // Only the live record carries the flag, so the pages can start only if the check looks at the
  // live read.
  ink.live.aCart[1].bChanged = TRUE;
  SetInk(ink);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, StartDoc(printer));
  EXPECT_EQ((Calls{SetDefault(printer), "GetCachedInkInfo", "GetInkInfo", "GetCachedInkInfo",
                   "IsCartConfigValidForPrinting"}),
            InkCalls());
  EXPECT_EQ(std::vector<WORD>{3}, ControlStarts(log_));

  // A change flag beyond the engine's slot count is not a slot.
  log_.Clear();
  ink.live.nCartridges = 1;
  SetInk(ink);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, StartDoc(printer));
  EXPECT_TRUE(ControlStarts(log_).empty());
}

TEST_F(StartDocCheck, NetworkPrinterReadsTheCartridgesLive) {
  EventPrinter printer(L"Events network", PRINTER_ATTRIBUTE_NETWORK);
  InkDoubleScript ink = GoodInk();
  // The cached read would fail if it were tried, so success shows that a network printer is judged
  // by the live read alone.
  ink.cachedFailures = -1;
  SetInk(ink);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, StartDoc(printer));
  EXPECT_EQ((Calls{SetDefault(printer), "GetInkInfo", "IsCartConfigValidForPrinting"}), InkCalls());
  ink.liveOk = FALSE;
  // With the live read failing as well the job is refused, and the Control pages are not tried as
  // a remedy.
  SetInk(ink);
  EXPECT_EQ(DOCUMENTEVENT_FAILURE, StartDoc(printer));
  EXPECT_TRUE(ControlStarts(log_).empty());
}

TEST_F(StartDocCheck, InvalidCartridgeConfigurationIsShownAndRefusesTheJob) {
  EventPrinter printer(L"Events invalid", PRINTER_ATTRIBUTE_QUEUED);
  InkDoubleScript ink = GoodInk();
  ink.configValid = FALSE;
  SetInk(ink);
  // Set up before the event, because the message box holds StartDoc until it is answered.
  BoxCloser closer(printer.name(), {IDOK});
  EXPECT_EQ(DOCUMENTEVENT_FAILURE, StartDoc(printer));
  ASSERT_TRUE(closer.WaitForCount(1, Patient(5000)));
  EXPECT_NE(std::string::npos, closer.texts()[0].find(Text(1101)));
}

TEST_F(StartDocCheck, LowInkIsWarnedAboutAndTheJobGoesOn) {
  EventPrinter printer(L"Events low", PRINTER_ATTRIBUTE_QUEUED);
  InkDoubleScript ink = GoodInk();
  // Black below its threshold; the live read comes last and is the one used.
  ink.cached.aCart[0].aColor[0].dwUsed = 7500;
  // 8000 less 7500 leaves 500, below the threshold of 1000. The colour cartridge keeps its 7900,
  // so one low colour is enough for the warning.
  ink.live.aCart[0].aColor[0].dwUsed = 7500;
  SetInk(ink);
  BoxCloser closer(printer.name(), {IDOK});
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, StartDoc(printer));
  ASSERT_TRUE(closer.WaitForCount(1, Patient(5000)));
  EXPECT_NE(std::string::npos, closer.texts()[0].find(Text(1103)));
}

TEST_F(StartDocCheck, OfflinePrinterIsReportedAndTheJobGoesOn) {
  EventPrinter printer(L"Events offline", PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_WORK_OFFLINE);
  SetInk(GoodInk());
  BoxCloser closer(printer.name(), {IDOK});
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, StartDoc(printer));
  ASSERT_TRUE(closer.WaitForCount(1, Patient(5000)));
  EXPECT_NE(std::string::npos, closer.texts()[0].find(Text(1112)));
  // The same calls as for an online printer: the offline notice does not replace the cartridge
  // check.
  EXPECT_EQ((Calls{SetDefault(printer), "GetCachedInkInfo", "GetInkInfo", "IsCartConfigValidForPrinting"}),
            InkCalls());
}

TEST_F(StartDocCheck, SystemAccountSkipsTheCheck) {
  EventPrinter printer(L"Events system", PRINTER_ATTRIBUTE_QUEUED);
  InkDoubleScript ink = GoodInk();
  // Both reads are set to fail, so the check would refuse the job if it ran; success together with
  // an empty call list shows it was skipped.
  ink.cachedFailures = -1;
  ink.liveOk = FALSE;
  SetInk(ink);
  TheDriver().runsAsSystem(TRUE);
  int result = StartDoc(printer);
  // The switch belongs to the loaded library, which the other tests share, so it is put back
  // before the results are judged.
  TheDriver().runsAsSystem(FALSE);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, result);
  EXPECT_TRUE(InkCalls().empty());
  EXPECT_TRUE(ControlStarts(log_).empty());
}

// A copy of this program whose name holds "SPOOLSV.EXE" runs the check as
// the spooler's process would.
TEST_F(StartDocCheck, SpoolerProcessSkipsTheCheck) {
  EventPrinter printer(L"Events spooler", PRINTER_ATTRIBUTE_QUEUED);
  DWORD code = launcher_testing::RunCopyOfThisProgram(ProgramFolder() + "K940SPOOLSV.EXE",
                                                      "StartDocProbe.RunsWithoutInkCalls", kProbePrinterVariable,
                                                      printer.name());
  // The copy runs only the probe below, and exit code 0 means that its test run had no failure.
  // The printer's name travels in the environment variable.
  EXPECT_EQ(0u, code);
}

// In an ordinary run the variable is not set and the test skips itself. In the copy it repeats the
// start of a document with ink reads that would fail, so success depends on the check being left
// out.
TEST(StartDocProbe, RunsWithoutInkCalls) {
  HANDLE handle = launcher_testing::ChildPrinter(kProbePrinterVariable);
  if (!handle) GTEST_SKIP() << "only in a copy of this program";
  ClosePrinter(handle);
  InkDoubleScript ink = GoodInk();
  ink.cachedFailures = -1;
  ink.liveOk = FALSE;
  SetInk(ink);
  char name[MAX_PATH] = {};
  GetEnvironmentVariableA(kProbePrinterVariable, name, MAX_PATH);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(name, &printer, nullptr));
  DOCINFOW info = {sizeof info, L"Ink check"};
  void* in = &info;
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS,
            TheDriver().documentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOC, sizeof in, &in, 0, nullptr));
  ClosePrinter(printer);
  EXPECT_TRUE(InkCalls().empty());
}

// ---------------------------------------------------------------- escapes

struct Escape {
  int code;
  int inSize;
  // A copy of the input, because the caller's buffer need not outlive the escape.
  std::string in;
};

// A device context of the graphics driver as the escapes see it.
class RecordingDC {
 public:
  // The host keeps this object's address as the callback's context, so the object has to stay in
  // place until the destructor deletes the device context.
  RecordingDC() { dc_ = HostCreateRecordingDC(&RecordingDC::Answer, this); }
  ~RecordingDC() { HostDeleteRecordingDC(dc_); }
  HDC dc() const { return dc_; }
  // What the graphics driver says when asked whether it wants ink data: 1 gets the data, 2 stands
  // for record mode and gets none.
  int queryAnswer = 1;
  // The result of the usage query; the end-of-document test expects a report for positive values
  // only.
  int usageAnswer = 1;
  std::vector<Escape> escapes;

 private:
  static int CALLBACK Answer(void* context, int escape, int inSize, const void* in, int outSize, void* out) {
    auto* self = static_cast<RecordingDC*>(context);
    // Logged before it is answered, so refused escapes are seen too. The explicit length keeps
    // zero bytes in the data, and a null input is logged as empty.
    self->escapes.push_back({escape, inSize, in ? std::string(static_cast<const char*>(in), inSize) : ""});
    if (escape == driverui::ESCAPE_QUERY_INK_DATA) return self->queryAnswer;
    if (escape == driverui::ESCAPE_GET_INK_USAGE) {
      // Fills the whole output with 1, 2, 3 and so on, so the size the driver asked for can be
      // read from the reported usage.
      for (int i = 0; i < outSize; ++i) static_cast<BYTE*>(out)[i] = static_cast<BYTE>(i + 1);
      return self->usageAnswer;
    }
    return 1;
  }
  HDC dc_ = nullptr;
};

std::vector<int> Codes(const std::vector<Escape>& escapes) {
  std::vector<int> codes;
  for (const Escape& e : escapes) codes.push_back(e.code);
  return codes;
}

std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

TEST(InkEscapes, StartDocPostHandsAlignmentAndInkToTheGraphicsDriver) {
  ASSERT_TRUE(TheDriver().documentEvent);
  EventPrinter printer(L"Events post", 0);
  InkDoubleScript ink = GoodInk();
  SetInk(ink);
  RecordingDC backEnd;
  ASSERT_NE(nullptr, backEnd.dc());
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, TheDriver().documentEvent(printer.handle(), backEnd.dc(),
                                                             DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr));
  ASSERT_EQ((std::vector<int>{driverui::ESCAPE_QUERY_INK_DATA, driverui::ESCAPE_SET_ALIGNMENT,
                              driverui::ESCAPE_SET_INK_INFO}),
            Codes(backEnd.escapes));
  // Comparing strings also compares their lengths: the alignment has to go out as exactly 10 bytes
  // and the ink record below as exactly 156.
  EXPECT_EQ(Bytes(&ink.alignment, 10), backEnd.escapes[1].in);
  EXPECT_EQ(Bytes(&ink.cached, 156), backEnd.escapes[2].in);
  EXPECT_EQ((Calls{SetDefault(printer), "GetAlignmentInfo", "GetCachedInkInfo"}), InkCalls());

  // Nothing cached and no alignment: the live information goes alone.
  ink.cachedFailures = -1;
  ink.alignmentOk = FALSE;
  // GoodInk gives the cached and live records the same contents; this value sets them apart, so
  // the bytes show which one was sent.
  ink.live.aCart[0].aColor[0].dwUsed = 4242;
  SetInk(ink);
  backEnd.escapes.clear();
  TheDriver().documentEvent(printer.handle(), backEnd.dc(), DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr);
  ASSERT_EQ((std::vector<int>{driverui::ESCAPE_QUERY_INK_DATA, driverui::ESCAPE_SET_INK_INFO}),
            Codes(backEnd.escapes));
  EXPECT_EQ(Bytes(&ink.live, 156), backEnd.escapes[1].in);

  // Record mode: no ink data.
  SetInk(GoodInk());
  {
    RecordingDC record;
    record.queryAnswer = 2;
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS, TheDriver().documentEvent(printer.handle(), record.dc(),
                                                               DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr));
    EXPECT_EQ(std::vector<int>{driverui::ESCAPE_QUERY_INK_DATA}, Codes(record.escapes));
    // Not even SetDefaultDevice is expected: the query's answer is looked at before the ink
    // library is used.
    EXPECT_TRUE(InkCalls().empty());
  }
}

TEST(InkEscapes, EndDocReportsTheInkUsedOnlyWhenTheDriverHasCounts) {
  ASSERT_TRUE(TheDriver().documentEvent);
  EventPrinter printer(L"Events end", 0);
  // Builds the expected line from the recording context's pattern, 28 bytes from 01 to 1c, so a
  // usage record of another size would not match.
  std::string usage = "UpdateInkUsage ";
  for (int i = 1; i <= 28; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", i);
    usage += hex;
  }
  // Either end event may report. What decides is the answer: 1 and 28 are positive and count,
  // while 0 and -1 mean there is nothing to pass on.
  struct Case {
    int event;
    int answer;
    bool reported;
  } cases[] = {{DOCUMENTEVENT_ENDDOC, 1, true},
               {DOCUMENTEVENT_ENDDOCPOST, 28, true},
               {DOCUMENTEVENT_ENDDOC, 0, false},
               {DOCUMENTEVENT_ENDDOC, -1, false}};
  for (const Case& c : cases) {
    // Each case starts with an empty call list and a device context of its own, so nothing carries
    // over from the case before.
    SetInk(GoodInk());
    RecordingDC dc;
    dc.usageAnswer = c.answer;
    // The event succeeds even when there was no usage to report.
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS,
              TheDriver().documentEvent(printer.handle(), dc.dc(), c.event, 0, nullptr, 0, nullptr));
    EXPECT_EQ(std::vector<int>{driverui::ESCAPE_GET_INK_USAGE}, Codes(dc.escapes));
    EXPECT_EQ(c.reported ? (Calls{SetDefault(printer), usage}) : Calls{}, InkCalls())
        << "event " << c.event << ", answer " << c.answer;
  }
}

}  // namespace
