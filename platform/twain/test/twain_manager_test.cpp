// The source manager stand-in with FakeSource.ds installed under the
// Windows directory's twain_32 folder (nested, three copies): discovery
// order, identities, routing by destination, notifications, transfers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/twain/twain_types.h"
#include "platform/twain/source_manager.h"
#include "platform/twain/testing/fake_image.h"
#include "platform/twain/testing/source_files.h"

namespace {

using twaintest::ProgramFolder;

// A folder of the tests' own, so that cleaning up leaves other installed sources alone.
std::string TestSourceFolder() { return twaintest::SourceRoot() + "\\k940test"; }

// Listed out of order on purpose: discovery must return FakeA, FakeB, FakeC, whatever order the
// copies were made in.
const char* const kCopies[] = {"b\\FakeB.ds", "a\\FakeA.ds", "FakeC.ds"};

// The manager library is loaded once for the suite, while each test opens and closes the manager
// itself. Its counters therefore run on from test to test, and Ids can be checked only against
// their lower bounds.
class TwainManagerTest : public ::testing::Test {
 protected:
  // The folders come first, since CopyFileA does not create them, and the copies must be in place
  // before a test opens the manager, which is when discovery runs.
  static void SetUpTestSuite() {
    std::string root = TestSourceFolder();
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\a").c_str(), nullptr);
    CreateDirectoryA((root + "\\b").c_str(), nullptr);
    for (const char* copy : kCopies) twaintest::InstallFakeSource(std::string("k940test\\") + copy);
    manager_ = LoadLibraryA("TWAIN_32.DLL");
    if (manager_) {
      entry_ = reinterpret_cast<DSMENTRYPROC>(
          reinterpret_cast<void*>(GetProcAddress(manager_, MAKEINTRESOURCEA(1))));
    }
  }
  // Files go before their folders, and inner folders before the outer one, because
  // RemoveDirectoryA removes only empty folders.
  static void TearDownTestSuite() {
    if (manager_) FreeLibrary(manager_);
    std::string root = TestSourceFolder();
    for (const char* copy : kCopies) DeleteFileA((root + "\\" + copy).c_str());
    RemoveDirectoryA((root + "\\a").c_str());
    RemoveDirectoryA((root + "\\b").c_str());
    RemoveDirectoryA(root.c_str());
  }

  // Checks that the right library was loaded, then opens the manager. `app_` starts with Id 0 in
  // each test, so the manager assigns a new one here.
  void SetUp() override {
    char path[MAX_PATH] = {};
    ASSERT_NE(manager_, nullptr);
    GetModuleFileNameA(manager_, path, MAX_PATH);
    // Our stand-in from the build folder, not Wine's own manager.
    ASSERT_EQ(lstrcmpiA(path, (ProgramFolder() + "\\TWAIN_32.DLL").c_str()), 0) << path;
    ASSERT_NE(entry_, nullptr);
    parent_ = CreateWindowA("STATIC", "twain test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    strcpy(app_.ProductName, "Manager Test");
    app_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent_), TWRC_SUCCESS);
  }
  // The order matters: the manager refuses to close while a source is open, and the window
  // outlives the manager's use of it as the target for wake-up messages.
  void TearDown() override {
    if (source_.Id) Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
    Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_);
    DestroyWindow(parent_);
  }

  // Each request comes from `app_`, whose Id the manager filled in at the open and checks when
  // routing to a source.
  TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return entry_(&app_, dest, dg, dat, msg, data);
  }
  // Without a destination this asks the manager, and asking clears its condition, so call it once,
  // directly after the failure under test.
  TW_UINT16 Condition(TW_IDENTITY* dest = nullptr) {
    TW_STATUS status = {};
    Call(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  // Runs the manager's cursor to the end, so a GETNEXT straight afterwards reports the end of the
  // list.
  std::vector<std::string> List() {
    std::vector<std::string> names;
    TW_IDENTITY id = {};
    for (TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
         rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
      names.push_back(id.ProductName);
    }
    return names;
  }
  // On success the manager overwrites `source_` with the full identity and its Id. A failed ASSERT
  // here leaves only this helper, not the calling test.
  void Open(const char* name) {
    source_ = TW_IDENTITY{};
    strcpy(source_.ProductName, name);
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_SUCCESS);
  }

  static HMODULE manager_;
  static DSMENTRYPROC entry_;
  HWND parent_ = nullptr;
  TW_IDENTITY app_ = {};
  TW_IDENTITY source_ = {};
};

HMODULE TwainManagerTest::manager_ = nullptr;
DSMENTRYPROC TwainManagerTest::entry_ = nullptr;

// Gives the list's size for a name that is absent, so a missing source fails the "less than size"
// check.
size_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return names.size();
}

// Sources at any depth, each folder in name order; application Ids from 1,
// source Ids from 100; a source is loaded only while it is open.
TEST_F(TwainManagerTest, DiscoveryAndIds) {
  EXPECT_GE(app_.Id, 1u);
  std::vector<std::string> names = List();
  size_t a = IndexOf(names, "FakeA"), b = IndexOf(names, "FakeB"), c = IndexOf(names, "FakeC");
  // Checking FakeC alone is enough: with a < b < c below, the other two must be in the list as
  // well.
  ASSERT_LT(c, names.size());
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  TW_IDENTITY id = {};
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_ENDOFLIST);
  // GETDEFAULT rewinds the exhausted cursor, so it answers with the first name listed.
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  EXPECT_EQ(id.ProductName, names[0]);

  // Discovery did load this file to ask its identity; a null handle shows that it was freed again.
  EXPECT_EQ(GetModuleHandleA("FakeB.ds"), nullptr);
  Open("FakeB");
  EXPECT_GE(source_.Id, 100u);
  EXPECT_STREQ(source_.Manufacturer, "K940 Tests");
  EXPECT_NE(GetModuleHandleA("FakeB.ds"), nullptr);
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);
  // Keeps TearDown from closing the same source a second time.
  source_.Id = 0;
  EXPECT_EQ(GetModuleHandleA("FakeB.ds"), nullptr);

  TW_IDENTITY missing = {};
  strcpy(missing.ProductName, "No Such Source");
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &missing), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_NODS);
}

// Requests reach the source their destination names; an unknown one is
// refused; the manager is not closed under an open source.
TEST_F(TwainManagerTest, RoutingAndCloseOrder) {
  Open("FakeA");
  TW_IMAGEINFO info = {};
  EXPECT_EQ(Call(&source_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(info.ImageWidth, fakeimage::kWidth);
  // Only the Id differs from the open source's identity, which shows that routing goes by Id and
  // not by name.
  TW_IDENTITY stranger = source_;
  stranger.Id = 999;
  EXPECT_EQ(Call(&stranger, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADDEST);
  // `source_` is still open at this point; TearDown closes it and then the manager.
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
}

// The source's image-ready notice arrives during the enable; the manager
// wakes the application's window and hands the notice out with the next
// event, once.
TEST_F(TwainManagerTest, NotificationBeforeEnableReturns) {
  Open("FakeC");
  TW_USERINTERFACE ui = {FALSE, FALSE, parent_};
  ASSERT_EQ(Call(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  // Registering the same string yields the same message number the manager posts.
  UINT wake = RegisterWindowMessageA(kTwainWakeUpMessage);
  MSG msg;
  // The filter admits the wake-up message alone, and it is already in the queue because the notice
  // was raised inside the enable call.
  EXPECT_TRUE(PeekMessageA(&msg, parent_, wake, wake, PM_REMOVE));
  TW_EVENT event = {&msg, MSG_NULL};
  EXPECT_EQ(Call(&source_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_XFERREADY);
  // Reset before the second event, which finds the queue empty and so returns the source's own
  // TWRC_NOTDSEVENT.
  event.TWMessage = MSG_NULL;
  EXPECT_EQ(Call(&source_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
}

// Native and memory transfers give the same known image.
TEST_F(TwainManagerTest, MemoryTransferEqualsNative) {
  Open("FakeA");
  TW_USERINTERFACE ui = {FALSE, FALSE, parent_};
  // This test does not collect the notice that each enable queues; closing the source discards
  // them.
  Call(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  TW_HANDLE native = nullptr;
  ASSERT_EQ(Call(&source_, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &native), TWRC_XFERDONE);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(native));
  ASSERT_NE(header, nullptr);
  const BYTE* bits = reinterpret_cast<const BYTE*>(header + 1);
  // 8 pixels of 3 bytes make 24, already a multiple of four, so bitmap rows carry no padding and
  // have the same length as the rows of a memory transfer.
  const int stride = fakeimage::kWidth * 3;
  std::vector<BYTE> fromNative;
  for (int y = 0; y < fakeimage::kHeight; ++y) {
    // The bitmap is stored bottom row first: the top row, y = 0, is stored row 3 and starts at
    // byte 72.
    const BYTE* row = bits + (header->biHeight - 1 - y) * stride;
    for (int x = 0; x < fakeimage::kWidth; ++x) {
      // Bitmap pixels are blue, green, red; they are turned round to match the red, green, blue of
      // the memory transfer.
      fromNative.insert(fromNative.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  GlobalUnlock(native);
  // The application owns the block after a native transfer and has to free it.
  GlobalFree(native);
  TW_PENDINGXFERS pending = {};
  Call(&source_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  EXPECT_EQ(pending.Count, 0);

  // Enabling again sets the source back to its first row for the memory transfer.
  Call(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  TW_SETUPMEMXFER setup = {};
  ASSERT_EQ(Call(&source_, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
  // The preferred 48 bytes hold two rows of 24, so the four rows arrive in the two strips expected
  // below.
  std::vector<BYTE> buffer(setup.Preferred), fromMemory;
  TW_UINT16 rc;
  int strips = 0;
  do {
    TW_IMAGEMEMXFER xfer = {};
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
    rc = Call(&source_, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
    // Takes only the bytes the source reports as written, as a strip may fill less than the
    // buffer.
    fromMemory.insert(fromMemory.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
    ++strips;
  } while (rc == TWRC_SUCCESS && strips < 10);
  EXPECT_EQ(strips, 2);
  EXPECT_EQ(fromMemory, fromNative);
  // Compares with the known function too, since two equal transfers could both be wrong. Pixel (1,
  // 1) is number 1 * 8 + 1 = 9, its red byte is at 27, and the value is 30 + 1 = 31.
  EXPECT_EQ(fromNative[3 * 9], fakeimage::Red(1, 1));
}

}  // namespace
