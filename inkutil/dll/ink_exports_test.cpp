// The INKCART_ exports linked into this program, against a spooler of the
// tests' own whose printer answers the monitor commands from a small device.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/inkcart/inkcart_client.h"
#include "inkutil/core/ink_printer_state.h"
#include "inkutil/core/monitor_interface.h"
#include "inkutil/core/testing/fake_spooler.h"
#include "inkutil/dll/ink_library.h"
#include "inkutil/rpc/testing/test_server.h"

namespace {

// Runs the exports against a fake spooler and checks return values, stored printer data, spooled
// jobs and the commands and counters of a fake device. Most tests share a fixture that selects one
// local printer, then change the device's state directly and look at what the next export reports.
// The last test uses a shared printer and a server that is killed halfway, to cover forwarding and
// the return to the local path.
constexpr char kPrinter[] = "Ink Exports Printer";
constexpr DWORD kColorCapacity = 600000000;  // engine "Z8", type 2
constexpr DWORD kBlackCapacity = 610000000;  // type 1

// Built from a range, so zero bytes inside a job are kept.
std::string JobText(const FakeJob& job) { return std::string(job.data.begin(), job.data.end()); }

// Clears the selection in TearDown, while the spooler member still exists; the library's state
// must not outlive the spooler it works with.
class InkExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The printer must have its engine before it is selected, because selecting it reads the
    // driver data.
    FakePrinter& p = spooler.Add(kPrinter);
    p.devMode = NtDevModeWithEngine("Z8");
    ASSERT_EQ(1, INKCART_SetDefaultDevice(kPrinter));
  }
  void TearDown() override { INKCART_SetDefaultDevice(nullptr); }
  FakePrinter& printer() { return spooler.Printer(kPrinter); }
  FakeDevice& device() { return printer().device; }

  FakeSpooler spooler;
};

}  // namespace

TEST_F(InkExports, InkInfoIsBuiltFromTemplatesAndTheDevice) {
  // The dots array follows the order of _INKDOTUSAGE: cyan, magenta, yellow, black, then the photo
  // colours.
  device().dots[0] = 1234;  // cyan
  device().dots[3] = 99;    // black
  device().changed[0] = 1;
  _INKINFO info;
  // Filled with a nonzero pattern to show that the call sets the checked fields itself and does
  // not count on a cleared record.
  std::memset(&info, 0xCD, sizeof info);
  ASSERT_EQ(1, INKCART_GetInkInfo(&info));
  EXPECT_EQ(2, info.nCartridges);
  const _INKCARTINFO& color = info.aCart[0];
  EXPECT_EQ(INKCART_TYPE_COLOR, color.eType);
  EXPECT_EQ(3, color.nColors);
  EXPECT_EQ(0x0000FFFFu, color.dwCartridgeParam);
  EXPECT_EQ(1, color.bChanged);
  const INKCART_COLOR colors[3] = {INKCART_COLOR_CYAN, INKCART_COLOR_MAGENTA, INKCART_COLOR_YELLOW};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(colors[c], color.aColor[c].eColor);
    EXPECT_EQ(kColorCapacity, color.aColor[c].dwCapacity);  // the type's, shared by its colours
    // 600000000 / 8 = 75000000, the same eighth the library takes by shifting.
    EXPECT_EQ(kColorCapacity / 8, color.aColor[c].dwLowThreshold);
    EXPECT_EQ(0u, color.aColor[c].dwEmptyThreshold);
  }
  EXPECT_EQ(1234u, color.aColor[0].dwUsed);
  const _INKCARTINFO& black = info.aCart[1];
  EXPECT_EQ(INKCART_TYPE_BLACK, black.eType);
  EXPECT_EQ(1, black.nColors);
  EXPECT_EQ(99u, black.aColor[0].dwUsed);
  EXPECT_EQ(0u, black.aColor[1].eColor);  // entries beyond nColors stay zero
  EXPECT_EQ(0, black.bChanged);
  EXPECT_EQ(1, INKCART_IsInkCartridgeChanged(0));
  EXPECT_EQ(0, INKCART_IsInkCartridgeChanged(1));
  // A slot number beyond the two slots is reported as unchanged.
  EXPECT_EQ(0, INKCART_IsInkCartridgeChanged(2));
}

// Walks each limit from both sides. At 525000000 used dots the sum with the threshold equals the
// capacity and ink is not low; one dot more is low. At exactly 600000000 the ink is low but not
// empty, and one dot more is empty. The uninstalled photo cyan has 5 dots counted and still
// answers 0 to every query.
TEST_F(InkExports, ColourQueries) {
  struct Case {
    const char* name;
    INKCART_COLOR color;
    int dotIndex;  // _INKDOTUSAGE order
    DWORD used;
    DWORD remaining, capacity;
    int low, empty, installed;
  } cases[] = {
      {"fresh cyan", INKCART_COLOR_CYAN, 0, 0, kColorCapacity, kColorCapacity, 0, 0, 1},
      {"magenta at the threshold", INKCART_COLOR_MAGENTA, 1, kColorCapacity - kColorCapacity / 8,
       kColorCapacity / 8, kColorCapacity, 0, 0, 1},
      {"yellow past it", INKCART_COLOR_YELLOW, 2, kColorCapacity - kColorCapacity / 8 + 1,
       kColorCapacity / 8 - 1, kColorCapacity, 1, 0, 1},
      {"cyan used up exactly", INKCART_COLOR_CYAN, 0, kColorCapacity, 0, kColorCapacity, 1, 0, 1},
      {"cyan over", INKCART_COLOR_CYAN, 0, kColorCapacity + 1, 0, kColorCapacity, 1, 1, 1},
      // Near the top of the counter: used + threshold does not fit 32 bits.
      {"black near the top", INKCART_COLOR_BLACK, 3, 0xFFFFFF00u, 0, kBlackCapacity, 1, 1, 1},
      {"black half", INKCART_COLOR_BLACK, 3, kBlackCapacity / 2, kBlackCapacity / 2, kBlackCapacity, 0, 0, 1},
      {"photo cyan not installed", INKCART_COLOR_PHOTO_CYAN, 4, 5, 0, 0, 0, 0, 0},
      {"no colour", static_cast<INKCART_COLOR>(0), 0, 0, 0, 0, 0, 0, 0},
      {"unknown colour", static_cast<INKCART_COLOR>(9), 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so only the colour under test has a count.
    std::memset(device().dots, 0, sizeof device().dots);
    // No new selection is needed between cases, since each query reads the device's counters
    // again.
    device().dots[c.dotIndex] = c.used;
    EXPECT_EQ(c.remaining, INKCART_GetInkRemaining(c.color));
    EXPECT_EQ(c.capacity, INKCART_GetInkCapacity(c.color));
    EXPECT_EQ(c.low, INKCART_IsInkLow(c.color));
    EXPECT_EQ(c.empty, INKCART_IsInkEmpty(c.color));
    EXPECT_EQ(c.installed, INKCART_IsInkInstalled(c.color));
  }
}

// Black would wrap to 0xF0 if added in 32 bits; it must stop at 0xFFFFFFFF. Photo cyan, next to
// black in the record, must keep its 7, which shows that no count slips to a neighbouring colour.
TEST_F(InkExports, UsageAddsToItsOwnColourAndSaturates) {
  device().dots[3] = 0xFFFFFFF0u;  // black
  device().dots[4] = 7;            // photo cyan
  _INKDOTUSAGE usage = {};
  usage.dwBlack = 0x100;
  usage.dwPhotoMagenta = 5;
  ASSERT_EQ(1, INKCART_UpdateInkUsage(&usage));
  EXPECT_EQ(0xFFFFFFFFu, printer().Dword("Black Dot Count"));
  EXPECT_EQ(5u, printer().Dword("Photo Magenta Dot Count"));
  // The usage had no photo cyan; the 7 reached the stored value through the synchronisation made
  // before adding.
  EXPECT_EQ(7u, printer().Dword("Photo Cyan Dot Count"));
  EXPECT_EQ(0xFFFFFFFFu, device().dots[3]);  // written back to the device
  EXPECT_EQ(5u, device().dots[5]);

  device().updates.clear();
  _INKDOTUSAGE none = {};
  ASSERT_EQ(1, INKCART_UpdateInkUsage(&none));
  EXPECT_TRUE(device().updates.empty());  // read, nothing written
  EXPECT_EQ(0, INKCART_UpdateInkUsage(nullptr));
}

// While the device prints a job the language monitor refuses every command
// (ERROR_BUSY), and the job's usage arrives just then.
TEST_F(InkExports, UsageRefusedWhileTheDevicePrintsReachesTheDeviceLater) {
  // Makes every listed monitor command fail, or removes the failures again, while the printer
  // itself stays available.
  auto busy = [&](bool on) {
    for (const char* command : {kCmdCartridgeChangeQuery, kCmdCartridgeIdQuery, kCmdCartridgeIdUpdate,
                                kCmdDotCountQuery, kCmdDotCountUpdate, kCmdAlignmentQuery, kCmdAlignmentUpdate}) {
      if (on) {
        device().failures[command] = ERROR_BUSY;
      } else {
        device().failures.erase(command);
      }
    }
  };
  auto cyanUsed = [] {
    _INKINFO info = {};
    // MAXDWORD stands for a failed read, so a failure cannot be taken for one of the expected
    // counts.
    return INKCART_GetInkInfo(&info) ? info.aCart[0].aColor[0].dwUsed : MAXDWORD;
  };
  device().dots[0] = 1000;
  // This first read brings the 1000 into the stored values; while the device is busy they are the
  // only place to get it from.
  EXPECT_EQ(1000u, cyanUsed());
  busy(true);
  _INKDOTUSAGE usage = {};
  usage.dwCyan = 24;
  ASSERT_EQ(1, INKCART_UpdateInkUsage(&usage));
  // The next job's usage, in a selection of its own, while the device still prints.
  ASSERT_EQ(1, INKCART_SetDefaultDevice(kPrinter));
  usage.dwCyan = 10;
  usage.dwBlack = 5;
  ASSERT_EQ(1, INKCART_UpdateInkUsage(&usage));
  // 1000 + 24 + 10 = 1034 comes from the stored values, while the device still holds its old 1000.
  EXPECT_EQ(1034u, cyanUsed());
  EXPECT_EQ(1000u, device().dots[0]);

  busy(false);
  ASSERT_EQ(1, INKCART_SetDefaultDevice(kPrinter));
  // The first read after the device is free must write the waiting total to it, not take over its
  // lower counter.
  EXPECT_EQ(1034u, cyanUsed());  // not the device's 1000
  EXPECT_EQ(1034u, device().dots[0]);
  EXPECT_EQ(5u, device().dots[3]);
  // The mark for unwritten counts must be cleared, or the stored total would go on overriding the
  // device.
  EXPECT_EQ(0u, printer().Dword(kDotCountPending));
  // Once written, the device's counters lead again, and nothing is written twice.
  device().updates.clear();
  // 1034 + 6 = 1040: a change made by the device itself shows up again.
  device().dots[0] += 6;
  EXPECT_EQ(1040u, cyanUsed());
  EXPECT_TRUE(device().updates.empty());
}

TEST_F(InkExports, SelectionNameLimits) {
  const std::string longName(99, 'P');
  spooler.Add(longName).devMode = NtDevModeWithEngine("Z8");
  // 99 + 160 = 259, the longest name that is accepted; the name reported afterwards is the
  // printer's own, with 99 characters.
  ASSERT_EQ(1, INKCART_SetDefaultDevice((longName + std::string(160, 'x')).c_str()));  // 259 characters
  char name[128] = {};
  ASSERT_EQ(1, INKCART_GetDefaultPrinterName(name, sizeof name));
  EXPECT_EQ(longName, name);

  EXPECT_EQ(0, INKCART_SetDefaultDevice((longName + std::string(161, 'x')).c_str()));  // 260
  ASSERT_EQ(1, INKCART_GetDefaultPrinterName(name, sizeof name));
  EXPECT_EQ(longName, name);  // the selection stayed

  // Reset so that the error code checked next can only come from the following call.
  SetLastError(0);
  EXPECT_EQ(0, INKCART_GetDefaultPrinterName(name, 99));  // no room for the terminator
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(1, INKCART_GetDefaultPrinterName(name, 100));

  // Unlike a name that is too long, an unknown printer is refused only after the old selection has
  // been dropped.
  EXPECT_EQ(0, INKCART_SetDefaultDevice("No Such Printer"));
  EXPECT_EQ(0, INKCART_GetDefaultPrinterName(name, sizeof name));  // nothing selected now
}

// Of the types listed, slot 0 takes 0, 2 and 5 and slot 1 takes 1, 3 and 4. The rest are codes
// just outside the type range and slots that do not exist, which must give 0.
TEST_F(InkExports, CartridgeTypesBySlotOnTheK940Engine) {
  struct Case {
    int type, slot, supported;
  } cases[] = {{0, 0, 1}, {2, 0, 1}, {5, 0, 1}, {1, 0, 0}, {7, 0, 0}, {3, 0, 0}, {1, 1, 1}, {3, 1, 1}, {4, 1, 1},
               {2, 1, 0}, {6, 1, 0}, {8, 0, 0}, {8, 1, 0}, {2, 2, 0}, {2, -1, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " in " << c.slot);
    EXPECT_EQ(c.supported, INKCART_IsInkCartridgeTypeSupportedForSlot(static_cast<INKCART_TYPE>(c.type), c.slot));
  }
}

TEST_F(InkExports, CarrierJobsAndMaintenancePages) {
  ASSERT_EQ(1, INKCART_ParkInkCartridge());
  ASSERT_EQ(1, INKCART_UnParkInkCartridge());
  ASSERT_EQ(2u, printer().jobs.size());
  EXPECT_EQ("Install Cartridge", printer().jobs[0].document);
  // The length is given because the bytes include zeros; without it the string would end after 7
  // of its 12 bytes.
  EXPECT_EQ(std::string("\x1B\x2A\x05\x01\x1B\x2A\x82\x00\x00\x00\x00\xAC", 12), JobText(printer().jobs[0]));
  EXPECT_EQ(std::string("\x1B\x2A\x05\x00", 4), JobText(printer().jobs[1]));

  ASSERT_EQ(1, INKCART_PrintCleaningPage());
  ASSERT_EQ(1, INKCART_PrintTestPage());
  ASSERT_EQ(4u, printer().jobs.size());
  EXPECT_EQ("Cleaning Page", printer().jobs[2].document);
  // A position of 0 means that the job starts with this text, not just that it contains it.
  EXPECT_EQ(0u, JobText(printer().jobs[2]).find("K940 MAINTENANCE PAGE RC_CLEANING_PAGE\r\n"));
  EXPECT_EQ("Test Page", printer().jobs[3].document);
  EXPECT_EQ(0u, JobText(printer().jobs[3]).find("K940 MAINTENANCE PAGE RC_COLOR_TEST_PAGE\r\n"));

  // The alignment page goes straight through the language monitor when it can.
  device().updates.clear();
  ASSERT_EQ(1, INKCART_PrintAlignmentPage());
  // Still four jobs: a passthrough write does not go through the spooler's queue.
  EXPECT_EQ(4u, printer().jobs.size());
  ASSERT_EQ(1u, device().updates.size());
  EXPECT_EQ("Passthrough", device().updates[0].first);
  std::string sent(device().updates[0].second.begin(), device().updates[0].second.end());
  EXPECT_EQ(0u, sent.find("K940 MAINTENANCE PAGE RC_ALIGNMENT_PAGE\r\n"));

  // With use access only, it becomes a raw job.
  printer().refuseAllAccess = true;
  // A new selection starts without the old one's printer handle, so the refused access takes
  // effect.
  ASSERT_EQ(1, INKCART_SetDefaultDevice(kPrinter));
  ASSERT_EQ(1, INKCART_PrintAlignmentPage());
  ASSERT_EQ(5u, printer().jobs.size());
  EXPECT_EQ("AlignmentPage", printer().jobs[4].document);
}

TEST_F(InkExports, AlignmentValuesAndRanges) {
  _ALIGNINFO range = {};
  ASSERT_EQ(1, INKCART_GetAlignmentRange(&range));
  const BYTE highest[10] = {30, 15, 30, 30, 30, 15, 30, 30, 30, 30};
  EXPECT_EQ(0, std::memcmp(&range, highest, 10));

  // Index 5 allows at most 15, as the range above shows, so 16 is refused.
  BYTE values[10] = {1, 2, 3, 4, 5, 16, 7, 8, 9, 10};  // vertical Kcm 16 is out of range
  // One refused value does not fail the call, and the other nine are stored.
  ASSERT_EQ(1, INKCART_SetAlignmentInfo(reinterpret_cast<_ALIGNINFO*>(values)));
  _ALIGNINFO read = {};
  ASSERT_EQ(1, INKCART_GetAlignmentInfo(&read));
  const BYTE* got = reinterpret_cast<const BYTE*>(&read);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // At index 5 the engine's default of 8 is read back.
    EXPECT_EQ(i == 5 ? 8 : values[i], got[i]);  // the default stays where the value was refused
  }

  // Black and colour on "Z8": six settings.
  EXPECT_EQ(6, INKCART_GetNumAlignmentSettings());
  _SDInkCartAlignmentSetting settings[8] = {};
  // Room for 5 is less than the 6 settings, so the local path returns 0.
  EXPECT_EQ(0, INKCART_GetAlignmentSettings(settings, 5));  // the array must hold them all
  ASSERT_EQ(1, INKCART_GetAlignmentSettings(settings, 8));
  EXPECT_EQ(0, settings[0].nKind);
  EXPECT_EQ(1, settings[0].bValue);
}

// Print jobs on several threads report usage while another selects the
// printer again: every call sees a whole selection and no count is lost.
constexpr int kThreads = 4, kCalls = 50;

// Each report reads a counter, adds 1 and stores it. Without the lock two threads could read the
// same number and lose a dot, or use a state that the reselecting thread is deleting.
TEST_F(InkExports, CallsFromSeveralThreadsAreSerialised) {
  // The thread functions only count failures and return them as the exit code, so all checks are
  // made on the main thread.
  struct Work {
    static DWORD WINAPI Report(void*) {
      _INKDOTUSAGE usage = {};
      usage.dwCyan = 1;
      DWORD failures = 0;
      for (int i = 0; i < kCalls; ++i)
        if (!INKCART_UpdateInkUsage(&usage)) ++failures;
      return failures;
    }
    static DWORD WINAPI Reselect(void*) {
      DWORD failures = 0;
      for (int i = 0; i < kCalls; ++i)
        if (!INKCART_SetDefaultDevice(kPrinter)) ++failures;
      return failures;
    }
  };
  HANDLE threads[kThreads + 1];
  for (int i = 0; i < kThreads; ++i) threads[i] = CreateThread(nullptr, 0, Work::Report, nullptr, 0, nullptr);
  threads[kThreads] = CreateThread(nullptr, 0, Work::Reselect, nullptr, 0, nullptr);
  // The limit of 60 seconds turns a deadlock into a failed test.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(kThreads + 1, threads, TRUE, 60000));
  for (HANDLE thread : threads) {
    // Starts at a value that fails the check, in case the exit code cannot be read.
    DWORD failures = 99;
    GetExitCodeThread(thread, &failures);
    EXPECT_EQ(0u, failures);
    CloseHandle(thread);
  }
  // 4 threads with 50 calls each must leave exactly 200 dots, on the device and in the stored
  // value.
  EXPECT_EQ(static_cast<DWORD>(kThreads * kCalls), device().dots[0]);
  EXPECT_EQ(static_cast<DWORD>(kThreads * kCalls), printer().Dword("Cyan Dot Count"));
}

// Forwarding for a printer shared from another machine, then the server goes away.
TEST(InkExportsShared, ForwardedWhileTheServerAnswersLocalAfterwards) {
  FakeSpooler spooler;
  const std::string host = ComputerName();
  FakePrinter& p = spooler.Add("Shared K940");
  p.devMode = NtDevModeWithEngine("Z8");
  // A port naming another machine's share is what makes the printer count as shared; the host here
  // is this computer, so the server can run locally.
  p.port = "\\\\" + host + "\\InkShare";
  // The exports are linked into this program, so while g_hInkModule is null the library name they
  // use is the program's own, and the server is started with that name.
  TestServer server("all", ProgramFileName());
  ASSERT_TRUE(server.Running());
  ASSERT_EQ(1, INKCART_SetDefaultDevice("Shared K940"));

  _INKINFO info = {};
  ASSERT_EQ(1, INKCART_GetInkInfo(&info));
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&info);
  // The server fills its answer with byte i = i * 7 + 3, so a shifted or shortened copy is noticed
  // at once.
  for (int i = 0; i < 156; ++i) ASSERT_EQ(static_cast<BYTE>(i * 7 + 3), bytes[i]) << "byte " << i;
  // The bytes at offsets 4 to 7 are 0x1F, 0x26, 0x2D and 0x34, which read as a little-endian
  // number give this value.
  EXPECT_EQ(0x342D261Fu, p.Dword("Left Cartridge ID"));  // the answer is kept as the stored values
  ASSERT_TRUE(p.data.count("Protocol"));
  EXPECT_TRUE(p.device.commands.empty());  // the local device was not asked

  server.Kill();
  std::memset(&info, 0, sizeof info);
  // The link still counted as usable when this call began, so the device is not asked and the
  // record comes from the stored values.
  ASSERT_EQ(1, INKCART_GetInkInfo(&info));  // the failed call counts as a 0 answer
  EXPECT_EQ(2, info.nCartridges);
  EXPECT_TRUE(p.device.commands.empty());
  // The failure has now been noted and the link is no longer usable, so the device is synchronised
  // and its real cartridges replace the server's pattern.
  ASSERT_EQ(1, INKCART_GetInkInfo(&info));  // from now on the local path
  EXPECT_FALSE(p.device.commands.empty());
  EXPECT_EQ(INKCART_TYPE_COLOR, info.aCart[0].eType);
  // This test has no fixture, so the selection must be cleared here before the local spooler is
  // destroyed.
  INKCART_SetDefaultDevice(nullptr);
}
