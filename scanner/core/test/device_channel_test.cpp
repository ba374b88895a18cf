// The scanner device channel over the scanner library stand-in in a private
// Windows folder: binding, interface model and port, waiting for ready on a
// manual clock, feeder and adapter checks, the device message boxes, and the
// network record forms reading what local calls read.
#include "scanner/core/device_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "device/scanner/scanner.h"
#include "scanner/core/attributes.h"
#include "scanner/core/message_box.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/test/scanner_test_support.h"

namespace {

using scannertest::ProgramFolder;
using scannertest::TempFolder;
using simdevice::Scanner;
using simdevice::ScanFault;
using simdevice::ScanFaultKind;

// Every test uses the same device folder name, so what one test leaves there could reach the next;
// that is why SetUp resets both the device and the scanner before anything else.
const std::string& DeviceFolder() {
  return scannertest::DeviceFolder("k940-scanner-channel", simdevice::kDeviceDirVariable);
}

// One message box as the handler caught it instead of showing it, kept so a test can compare
// wording, caption and flags.
struct Box {
  std::string text, caption;
  UINT flags;
};

class DeviceChannelTest : public ::testing::Test {
 protected:
  // Both files must be in the temporary folder before a test loads the library or shows a message,
  // because the override makes that folder the Windows folder the channel looks in.
  void SetUp() override {
    scanner_.device().Reset();
    scanner_.Reset();
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\DLL32.DLL").c_str(), windows_.File("DLL32.DLL").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\BvndMSG.loc").c_str(), windows_.File("BvndMSG.loc").c_str(), FALSE));
    SetWindowsDirectoryOverride(windows_.path());
    // The handler answers IDOK at once, so no test waits for a user. It captures the fixture, so
    // TearDown has to remove it before the fixture is destroyed.
    SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT flags) {
      boxes_.push_back({text, caption, flags});
      return IDOK;
    });
  }
  // The library goes first: Windows will not delete a DLL file that is still loaded, and windows_
  // is destroyed right after this. The clock is reset because a test's ManualClock is a local that
  // no longer exists by now.
  void TearDown() override {
    FreeDeviceLibrary();
    SetMessageBoxHandler({});
    SetWindowsDirectoryOverride("");
    SetClock(nullptr);
    scanner_.Reset();
  }

  // Uses EXPECT rather than ASSERT because a function that returns a value cannot use ASSERT.
  // After a failed open the test therefore runs on, with whatever handle the call left.
  DWORD OpenLocal() {
    EXPECT_TRUE(LoadDeviceLibrary(GetDeviceLibraryPath(), FALSE));
    DWORD handle = 0;
    EXPECT_EQ(DeviceOpen(&handle, 0, &g_scannerStatus), 0u);
    return handle;
  }
  // The log keeps the call as text, so the command is matched as a string. The count covers
  // everything since the log was last cleared.
  int TestReadyCalls() {
    int n = 0;
    for (const auto& e : scanner_.ReadScanLog()) n += e.call == "3";
    return n;
  }

  Scanner scanner_{DeviceFolder()};
  TempFolder windows_;
  std::vector<Box> boxes_;
};

TEST_F(DeviceChannelTest, BindingNeedsEveryEntryAndDropsALibraryThatLacksOne) {
  EXPECT_EQ(GetDeviceLibraryPath(), [&] {
    std::string p = windows_.File("DLL32.DLL");
    for (char& c : p) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return p;
  }());
  // The incomplete library is copied under the normal file name in a folder of its own, so only
  // its missing entry can make the load fail.
  TempFolder other;
  std::string withoutRead = other.File("DLL32.DLL");
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\DLL32_without_read.dll").c_str(), withoutRead.c_str(), FALSE));
  EXPECT_FALSE(LoadDeviceLibrary(withoutRead, FALSE));
  EXPECT_EQ(GetModuleHandleA(withoutRead.c_str()), nullptr);  // not left loaded
  EXPECT_EQ(g_deviceLibrary.module, nullptr);
  // With nothing bound a command has to return a failure instead of calling through a null
  // pointer.
  EXPECT_NE(DeviceCommand(0, NDCMD_IDENTIFY, nullptr, nullptr, &g_scannerStatus), 0u);

  EXPECT_FALSE(LoadDeviceLibrary(windows_.File("missing.dll"), FALSE));
  ASSERT_TRUE(LoadDeviceLibrary(GetDeviceLibraryPath(), FALSE));
  EXPECT_TRUE(g_deviceLibrary.read != nullptr);
  // Loads over the local binding without freeing it first, so switching modes must replace the
  // entries: read becomes NetRead and netCommand gets a value.
  ASSERT_TRUE(LoadDeviceLibrary(GetDeviceLibraryPath(), TRUE));
  EXPECT_TRUE(g_deviceLibrary.read == NetRead && g_deviceLibrary.netCommand != nullptr);
}

TEST_F(DeviceChannelTest, PortComesFromTheIniOrTheInterfaceModel) {
  // An ini port wins over the model's port, as 512 does over 768 for the RB10. The ini counts only
  // under its own section, so the [OTHER] row falls back to 768. Vendor and product must both
  // match, in either letter case.
  struct Case {
    const char* vendor;
    const char* product;
    const char* ini;  // null: no NALODRV.INI
    bool identifyFails;
    int model;
    DWORD port;
  } cases[] = {
      {"RAVERI", "KTS-RB10", nullptr, false, kModelRb10, 768},
      {"raveri", "kts-rb10", nullptr, false, kModelRb10, 768},
      {"RAVERI", "KTS-RB11", nullptr, false, kModelRb11, 0},
      {"RAVERI", "KTS-RB12", nullptr, false, kModelUnknown, 0},
      {"NALO", "KTS-RB10", nullptr, false, kModelUnknown, 0},
      {"RAVERI", "KTS-RB10", nullptr, true, kModelUnknown, 0},
      {"RAVERI", "KTS-RB10", "[NALO_SCSI]\r\nPortAddress=512\r\n", false, kModelRb10, 512},
      {"RAVERI", "KTS-RB11", "[NALO_SCSI]\r\nPortAddress=0\r\n", false, kModelRb11, 0},
      {"RAVERI", "KTS-RB10", "[OTHER]\r\nPortAddress=512\r\n", false, kModelRb10, 768},
  };
  ASSERT_TRUE(LoadDeviceLibrary(GetDeviceLibraryPath(), FALSE));
  for (const Case& c : cases) {
    simdevice::ScannerValues values;
    values.identityVendor = c.vendor;
    values.identityProduct = c.product;
    scanner_.SetValues(values);
    scanner_.ClearFaults();
    if (c.identifyFails) scanner_.AddFault({ScanFaultKind::Condition, NDCMD_IDENTIFY, 0x3E00, 0, -1});
    // An ini written for one row would still be there for the next, so it is deleted each time and
    // the rows do not depend on their order.
    DeleteFileA(windows_.File("NALODRV.INI").c_str());
    if (c.ini) windows_.Write("NALODRV.INI", c.ini);
    EXPECT_EQ(QueryInterfaceModel(), c.model) << c.vendor << " " << c.product;
    EXPECT_EQ(GetPortAddress(), c.port) << c.vendor << " " << c.product << (c.ini ? " with the ini" : "");
  }
}

TEST_F(DeviceChannelTest, WaitingForReadyCountsBusyAnswersOnTheClock) {
  DWORD handle = OpenLocal();
  // Time moves only when the code under test waits, so 71 seconds of waiting cost no real time.
  // SetClock keeps the address of this local until TearDown.
  ManualClock clock;
  SetClock(&clock);
  // A wait follows each busy answer, the last one included: 71 tries give 71 x 1000 = 71000 ms.
  // Three busy answers give 3000 ms, and the fourth command succeeds. A jam returns after one
  // command with no wait.
  struct Case {
    const char* what;
    ScanFault fault;
    DWORD condition;
    DWORD elapsed;
    int commands;
  } cases[] = {
      {"busy for good: 71 tries a second apart", simdevice::BusyFault(NDCMD_TEST_READY, -1), 50, 71000, 71},
      {"busy three times", simdevice::BusyFault(NDCMD_TEST_READY, 3), 0, 3000, 4},
      {"a jam ends the wait at once", simdevice::JamFault(NDCMD_TEST_READY), 0x3D00, 0, 1},
  };
  for (const Case& c : cases) {
    // The first row's fault never runs out, so without this it would also answer the later rows;
    // the log is cleared so that the command count starts at zero.
    scanner_.ClearFaults();
    scanner_.ClearScanLog();
    scanner_.AddFault(c.fault);
    // The clock is not set back between rows, so the elapsed time is taken as a difference.
    DWORD start = clock.NowMs();
    DWORD result = WaitDeviceReady(handle, dll32::kUnitFlatbed, &g_scannerStatus);
    EXPECT_EQ(result != 0, c.condition != 0) << c.what;
    if (c.condition) {
      EXPECT_EQ(g_scannerStatus.condition, c.condition) << c.what;
    }
    EXPECT_EQ(clock.NowMs() - start, c.elapsed) << c.what;
    EXPECT_EQ(TestReadyCalls(), c.commands) << c.what;
  }
}

TEST_F(DeviceChannelTest, FeederAndAdapterChecksAskTheDevice) {
  DWORD handle = OpenLocal();
  // Starts zeroed to show that the check fills in the size itself; the caller need not prepare the
  // record.
  ScannerStatus status = {};
  EXPECT_EQ(IsFeederReady(handle, &status), 0);  // nothing in the feeder
  EXPECT_EQ(status.size, dll32::kStatusSize);
  scanner_.LoadFeeder(2);
  EXPECT_EQ(IsFeederReady(handle, &status), 1);
  EXPECT_TRUE(g_store.info.caps.features & kFeatureFeederLoaded);  // the description was refreshed
  EXPECT_EQ(g_store.info.caps.bedWidth, 10200);

  EXPECT_EQ(IsTransparencyAdapterReady(handle, &status), 0);  // no adapter: not ready
  // The condition is read from the global status, although the caller passed a record of its own.
  EXPECT_EQ(g_scannerStatus.condition, dll32::kConditionSilent);
  simdevice::ScannerValues values;
  values.adapter = true;
  scanner_.SetValues(values);
  EXPECT_EQ(IsTransparencyAdapterReady(handle, &status), 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DeviceChannelTest, DeviceMessagesComeFromTheMessageFile) {
  // A Windows folder whose name is longer than 64 characters.
  std::string deep = windows_.path() + "\\" + std::string(70, 'w');
  // If the path were cut at 64 characters the message file would not be found, and the texts below
  // would come back as UNKNOWN.
  ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(windows_.File("BvndMSG.loc").c_str(), (deep + "\\BvndMSG.loc").c_str(), FALSE));
  SetWindowsDirectoryOverride(deep);
  // Number 21 gets the value put into its text, while 51 ignores it. Numbers without a text give
  // UNKNOWN, but the caption is still found because it is looked up separately.
  struct Case {
    int number, value;
    const char* text;
  } cases[] = {
      {21, 7, "Please wait, seconds remaining: 7 "},
      {51, 0, "The scanner cannot produce this scale at this resolution. The scale is set to 100 %."},
      {27, 0, "UNKNOWN"},
      {0, 0, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    ShowDeviceMessage(c.number, c.value);
    ASSERT_EQ(boxes_.size(), 1u) << c.number;
    EXPECT_EQ(boxes_[0].text, c.text) << c.number;
    EXPECT_EQ(boxes_[0].caption, "K940 Scanner");
    EXPECT_EQ(boxes_[0].flags, UINT(MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL));
  }
  // The same folder gave texts a moment ago, so UNKNOWN here shows that the file is read for each
  // message and not remembered. The directory can be removed at the end only because it is empty
  // again.
  DeleteFileA((deep + "\\BvndMSG.loc").c_str());
  boxes_.clear();
  ShowDeviceMessage(3, 0);  // no file: both texts unknown
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "UNKNOWN");
  EXPECT_EQ(boxes_[0].caption, "UNKNOWN");
  RemoveDirectoryA(deep.c_str());
}

TEST_F(DeviceChannelTest, ConditionBoxesShowBusyJamAndCoverOnly) {
  // The result decides first: condition 50 with result 0 shows nothing. Among failures only three
  // conditions have a box, and the function returns 1 whether or not one was shown.
  struct Case {
    DWORD result, condition;
    const char* text;  // null: no box
  } cases[] = {
      {0, 50, nullptr},
      {1, 50, "Scanner is busy receiving or printing data.\nWhen the current job is completed, try again."},
      {1, 0x3D00, "Paper Jam !!"},
      {1, 0x3F00, "Cover Open !!"},
      {1, 0x3E00, nullptr},
      {1, 0x2001, nullptr},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    ScannerStatus status = {dll32::kStatusSize, c.condition, {}};
    EXPECT_EQ(ShowDeviceCondition(nullptr, c.result, &status), 1);
    if (!c.text) {
      EXPECT_TRUE(boxes_.empty()) << c.condition;
      continue;
    }
    ASSERT_EQ(boxes_.size(), 1u) << c.condition;
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].caption, "Brevik TWAIN for Scan");
    EXPECT_EQ(boxes_[0].flags, UINT(MB_OK | MB_ICONINFORMATION));
  }
}

// Open, reserve, describe, size, window, start, read in strips, end,
// release, close: the bytes read and the description.
struct Session {
  std::vector<BYTE> image;
  std::vector<BYTE> caps;
  DWORD bytesPerLine = 0, lines = 0;
  // Number of the first call that failed, or 0 if none did. Open, read and close have no command
  // number, so they use 1000, 1001 and 1002.
  DWORD failedCall = 0;
};

// Runs one whole scan with whichever library is bound, so the same steps can be compared in local
// and network mode. Only the first read asks for firstStrip bytes; the later ones ask for strip.
Session ScanOnce(DWORD strip, DWORD firstStrip) {
  Session s;
  DWORD handle = 0;
  // Keeps the first failure and lets the session go on, so end, release and close are still sent
  // after an error. Only a failed open returns early, since there is no handle to use.
  auto check = [&](DWORD result, DWORD call) {
    if (result != 0 && s.failedCall == 0) s.failedCall = call;
    return result == 0;
  };
  if (!check(DeviceOpen(&handle, GetPortAddress(), &g_scannerStatus), 1000)) return s;
  check(DeviceCommand(handle, NDCMD_RESERVE, nullptr, &g_deviceReservation, &g_scannerStatus), NDCMD_RESERVE);
  check(WaitDeviceReady(handle, 0, &g_scannerStatus), NDCMD_TEST_READY);
  InitScannerInfoRecord(&g_store.info);
  check(DeviceCommand(handle, NDCMD_GET_INFO, nullptr, &g_store.info.head, &g_scannerStatus), NDCMD_GET_INFO);
  const BYTE* caps = reinterpret_cast<const BYTE*>(&g_store.info.caps);
  s.caps.assign(caps, caps + sizeof g_store.info.caps);

  // The edges are inclusive and in 1/1200 inch: 1200 to 4799 is 3600 units, or 3 inches, which at
  // 75 dpi gives 225 pixels; 1000 to 4199 is 3200 units, which at 60 dpi gives 160 lines.
  DeviceWindow window = {sizeof window, 0, 2, 8, 0, 75, 60, 1200, 1000, 4799, 4199, 1, {}};
  DeviceImageSize size = {};
  check(DeviceCommand(handle, NDCMD_GET_IMAGE_SIZE, &window, &size, &g_scannerStatus), NDCMD_GET_IMAGE_SIZE);
  s.bytesPerLine = size.bytesPerLine;
  s.lines = size.lines;

  InitScanWindowRecord(&g_scanWindow);
  BYTE* w = g_scanWindow.window;
  // Leaves the first four bytes as InitScanWindowRecord set them and clears the rest, because the
  // record is global and may hold the previous session's window.
  std::memset(w + 4, 0, dll32::kWindowBlockSize - 4);
  w[dll32::window::kLens] = 1;
  w[dll32::window::kPixelCode] = 2;
  w[dll32::window::kBits] = 8;
  // Stores the low byte first: 4799 is 0x12BF, written as BF 12.
  auto word = [&](size_t at, int v) { w[at] = static_cast<BYTE>(v), w[at + 1] = static_cast<BYTE>(v >> 8); };
  word(dll32::window::kXResolution, 75);
  word(dll32::window::kYResolution, 60);
  word(dll32::window::kLeft, 1200), word(dll32::window::kLeft + 2, 1000);
  word(dll32::window::kLeft + 4, 4799), word(dll32::window::kLeft + 6, 4199);
  for (int pair = 0; pair < 4; ++pair) word(dll32::window::kLevels + 4 * pair, 255);
  // A table that halves every value, so the table reaches the device too.
  std::vector<BYTE> table = {8, 0, 0, 0, 1, 0, 8, 8};
  for (int i = 0; i < 256; ++i) table.push_back(static_cast<BYTE>(i / 2));
  g_scanWindow.directory.value = 1000;
  g_scanWindow.directory.lookupTable = table.data();
  check(DeviceCommand(handle, NDCMD_SET_WINDOW, &g_scanWindow.directory, nullptr, &g_scannerStatus), NDCMD_SET_WINDOW);
  // The record is global and outlives the local table, so the pointer must not stay in it after
  // the command.
  g_scanWindow.directory.lookupTable = nullptr;
  check(DeviceCommand(handle, NDCMD_START_SCAN, nullptr, nullptr, &g_scannerStatus), NDCMD_START_SCAN);
  std::vector<BYTE> buffer(std::max(strip, firstStrip));
  // A read that returns less than asked ends the image. Of 36000 bytes, strips of 1000 give 36
  // full reads and then an empty one; starting with 5 leaves 995 for the last read, which ends the
  // loop by itself.
  for (DWORD want = firstStrip;; want = strip) {
    DWORD got = 0;
    if (!check(DeviceRead(handle, buffer.data(), want, &got, &g_scannerStatus), 1001)) break;
    s.image.insert(s.image.end(), buffer.begin(), buffer.begin() + got);
    if (got < want) break;
  }
  BYTE end = kEndFinal;
  check(DeviceCommand(handle, NDCMD_END_SCAN, &end, nullptr, &g_scannerStatus), NDCMD_END_SCAN);
  // The reservation that the reserve command filled in is handed back here as input.
  check(DeviceCommand(handle, NDCMD_RELEASE, &g_deviceReservation, nullptr, &g_scannerStatus), NDCMD_RELEASE);
  check(DeviceClose(handle, &g_scannerStatus), 1002);
  return s;
}

TEST_F(DeviceChannelTest, NetworkModeReadsWhatLocalModeReads) {
  ASSERT_TRUE(LoadDeviceLibrary(GetDeviceLibraryPath(), FALSE));
  Session local = ScanOnce(1000, 1000);
  ASSERT_EQ(local.failedCall, 0u);
  EXPECT_EQ(local.image.size(), local.bytesPerLine * local.lines);
  ASSERT_EQ(local.image.size(), 225u * 160u);
  EXPECT_EQ(local.image[0], 226 / 2);  // the yellow patch's grey through the table

  ASSERT_TRUE(LoadDeviceLibrary(GetDeviceLibraryPath(), TRUE));
  // Success is nonzero here, the opposite of the device calls, which return 0.
  ASSERT_NE(g_deviceLibrary.netCommand(dll32::kNetConnect, const_cast<char*>("K940 Scanner")), 0u);
  // The first read is shorter than the 8 bytes the read record puts in the buffer.
  Session network = ScanOnce(1000, 5);
  ASSERT_EQ(network.failedCall, 0u);
  EXPECT_TRUE(network.image == local.image);
  EXPECT_TRUE(network.caps == local.caps);
  // A failed call over the network reports its failure, not only its status.
  DWORD handle = 0;
  // The fault hits the open call itself, so both the returned result and the condition have to
  // come back through the network record.
  scanner_.AddFault(simdevice::CoverFault(simdevice::kCallOpen));
  EXPECT_NE(DeviceOpen(&handle, 0, &g_scannerStatus), 0u);
  EXPECT_EQ(g_scannerStatus.condition, dll32::kConditionCoverOpen);
  EXPECT_NE(NetCommand(handle, 99, nullptr, nullptr, &g_scannerStatus), 0u);  // no form for it
  g_deviceLibrary.netCommand(dll32::kNetDisconnect, nullptr);
}

TEST_F(DeviceChannelTest, AReadThatClaimsMoreThanWantedFails) {
  DWORD handle = OpenLocal();
  BYTE window[dll32::kWindowBlockSize] = {dll32::kWindowBlockSize};
  window[dll32::window::kLens] = 1, window[dll32::window::kPixelCode] = 2, window[dll32::window::kBits] = 8;
  window[dll32::window::kXResolution] = 50, window[dll32::window::kYResolution] = 50;
  // Only the low bytes are set, so the window runs from 0 to 255 both ways. At 50 dpi that is a
  // little over ten pixels and ten lines, enough data for the 10-byte reads below.
  window[dll32::window::kLeft + 4] = 0xFF, window[dll32::window::kLeft + 6] = 0xFF;
  BYTE mode[dll32::kModeBlockSize] = {dll32::kModeBlockSize};
  ScanWindowDirectory directory = {sizeof directory, 1000, nullptr, window, mode, {}};
  ASSERT_EQ(DeviceCommand(handle, NDCMD_SET_WINDOW, &directory, nullptr, &g_scannerStatus), 0u);
  ASSERT_EQ(DeviceCommand(handle, NDCMD_START_SCAN, nullptr, nullptr, &g_scannerStatus), 0u);
  // The device reports 4 bytes more than were asked for, 14 for a buffer of 10, and does so once,
  // which lets the second read succeed.
  scanner_.AddFault({ScanFaultKind::OverReport, simdevice::kCallRead, 4, 0, 1});
  BYTE buffer[10];
  // Starts at 99 so that the 0 expected after the failure must have been written by the call; a
  // caller that ignores the result then copies nothing.
  DWORD got = 99;
  EXPECT_NE(DeviceRead(handle, buffer, sizeof buffer, &got, &g_scannerStatus), 0u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(DeviceRead(handle, buffer, sizeof buffer, &got, &g_scannerStatus), 0u);
  EXPECT_EQ(got, 10u);
}

// A scanner is a network one when its name is a key in the [NaloScanner] section. An empty name is
// refused even though the section has an entry, and without the file every scanner is local.
TEST_F(DeviceChannelTest, NetworkModeIsChosenByWinIni) {
  windows_.Write("WIN.INI", "[NaloScanner]\r\nK940 Scanner=192.168.1.20\r\n");
  EXPECT_TRUE(IsNetworkScanner("K940 Scanner"));
  EXPECT_FALSE(IsNetworkScanner("Other Scanner"));
  EXPECT_FALSE(IsNetworkScanner(""));
  DeleteFileA(windows_.File("WIN.INI").c_str());
  EXPECT_FALSE(IsNetworkScanner("K940 Scanner"));
}

}  // namespace
