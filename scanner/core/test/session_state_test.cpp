// The data source's process-wide state: its identity, paths, the calling
// applications' codes and the two notifications through the source manager.
#include "scanner/core/session_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/core/system_paths.h"
#include "scanner/core/windows_version.h"

namespace {

// Checks the state that the data source sets up once per process: the code chosen for a calling
// application's name, the identity and file paths filled in at load, and the two notifications
// sent through the source manager. The tests share g_session, so order counts inside each one:
// overrides go in before InitSessionState and come out after it, and a recording manager receives
// the notifications until a null entry replaces it. The remaining tests cover joining paths and
// the Windows kind that the state also holds.
TEST(HostAppCode, ProductNames) {
  struct Case {
    const char* name;
    LONG code;
  } cases[] = {
      {"Photoshop", 1},
      {"Photoshop Elements 2.0", 1},
      {"TypeReader", 6},
      {"OmniPage Pro 12", 2},
      {"Caere Application", 11},
      {"WinFax PRO", 3},
      {"ImagePals Enhancer", 4},
      {"PhotoStyler", 5},
      {"Micrografx Picture Publisher 8", 7},
      {"RU2", 30},
      {"Brevik Scan Manager", 30},
      {"TextBridge Pro", 8},
      {"<?>", 8},
      {"", 8},
      {" Imaging", 8},
      {"Imaging for Windows", 8},
      {"PageManager", 9},
      {"Copier", 9},
      {"Xscan Module", 10},
      {"Microsoft Photo Editor", 15},
      {"Paint Shop Pro", 0},
      {"photoshop", 0},          // prefixes are compared case by case
      {"OmniPageWinFax", 3},     // characters 9 to 14 win over the chain
      {"12345678WinFax Pro", 3},
      {"Photoshop WinFax", 1},   // "WinFax" elsewhere changes nothing
      {"12345678WinFa", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetHostAppCode(c.name), c.code) << '"' << c.name << '"';
  EXPECT_EQ(GetHostAppCode(nullptr), 8);
  // Only the first 50 characters count.
  EXPECT_EQ(GetHostAppCode((std::string(50, 'x') + "Photoshop").c_str()), 0);
}

TEST(SessionState, LoadTimeIdentityAndPaths) {
  // The overrides have to be set before InitSessionState, which builds the paths from them. One
  // folder ends in a backslash and the other does not, yet both kinds of expected path have a
  // single separator. The overrides are cleared before the checks, so these look at stored paths.
  SetWindowsDirectoryOverride("C:\\private\\windows\\");
  SetCurrentDirectoryOverride("C:\\private\\current");
  InitSessionState(GetModuleHandleA(nullptr));
  SetWindowsDirectoryOverride("");
  SetCurrentDirectoryOverride("");

  const SessionState& s = g_session;
  EXPECT_EQ(s.DSState, STATE3);
  EXPECT_EQ(s.appIdentity.Id, 0u);
  const TW_IDENTITY& id = s.dsIdentity;
  EXPECT_EQ(id.Id, 0u);
  EXPECT_EQ(id.Version.MajorNum, 3);
  EXPECT_EQ(id.Version.MinorNum, 1);
  EXPECT_EQ(id.Version.Language, TWLG_USA);
  EXPECT_EQ(id.Version.Country, TWCY_USA);
  EXPECT_STREQ(id.Version.Info, "1.0.00");
  EXPECT_EQ(id.ProtocolMajor, 1);
  EXPECT_EQ(id.ProtocolMinor, 5);
  EXPECT_EQ(id.SupportedGroups, DG_CONTROL | DG_IMAGE);
  EXPECT_STREQ(id.Manufacturer, "Corvane");
  EXPECT_EQ(std::string(id.ProductFamily).rfind("Corvane K940", 0), 0u);
  EXPECT_STREQ(id.ProductName, "Corvane K940 Scanner");
  EXPECT_LE(strlen(id.ProductName), static_cast<size_t>(kProductNameChars));
  EXPECT_STREQ(s.XferFileName, "NALOXFER.BMP");
  EXPECT_EQ(s.batchPath, "C:\\private\\windows\\nalobtch.xxx");
  EXPECT_EQ(s.rawScanPath, "C:\\private\\windows\\nalotmp.xxx");
  EXPECT_EQ(s.prescanPath, "C:\\private\\current\\Prescan.dib");
  EXPECT_EQ(s.windowsKind, 3);
  EXPECT_TRUE(s.windows4OrLater);
}

struct ManagerCall {
  TW_IDENTITY* origin;
  TW_IDENTITY* dest;
  TW_UINT32 dg;
  TW_UINT16 dat, msg;
  TW_MEMREF data;
  LONG stateAtCall;
};
std::vector<ManagerCall> g_calls;

TW_UINT16 WINAPI RecordingManager(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                                  TW_UINT16 msg, TW_MEMREF data) {
  // DSState is copied during the call, because afterwards the test could not tell whether the
  // source changed it before or after calling the manager.
  g_calls.push_back({origin, dest, dg, dat, msg, data, g_session.DSState});
  return TWRC_SUCCESS;
}

// The notifications reach the manager from the source to the application;
// the image-ready one moves the source to state 6 before the call, since
// the application may ask for the image inside it.
TEST(SessionState, NotificationsThroughTheManager) {
  SetSourceManagerEntry(RecordingManager);
  g_calls.clear();
  g_session.DSState = STATE5;
  EXPECT_EQ(NotifyXferReady(), TWRC_SUCCESS);
  EXPECT_EQ(g_session.DSState, STATE6);
  // The first notification left state 6, so state 5 is set again; the close request must then
  // leave it alone.
  g_session.DSState = STATE5;
  EXPECT_EQ(NotifyCloseDSReq(), TWRC_SUCCESS);
  EXPECT_EQ(g_session.DSState, STATE5);
  SetSourceManagerEntry(nullptr);

  ASSERT_EQ(g_calls.size(), 2u);
  TW_UINT16 messages[] = {MSG_XFERREADY, MSG_CLOSEDSREQ};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(g_calls[i].origin, &g_session.dsIdentity);
    EXPECT_EQ(g_calls[i].dest, &g_session.appIdentity);
    EXPECT_EQ(g_calls[i].dg, DG_CONTROL);
    EXPECT_EQ(g_calls[i].dat, DAT_NULL);
    EXPECT_EQ(g_calls[i].msg, messages[i]);
    EXPECT_EQ(g_calls[i].data, nullptr);
  }
  EXPECT_EQ(g_calls[0].stateAtCall, STATE6);
}

TEST(SystemPaths, JoinPath) {
  EXPECT_EQ(JoinPath("C:\\a", "b.ini"), "C:\\a\\b.ini");
  // The root already ends in a separator, so none is added, and an empty folder gives the bare
  // name rather than a path from the root.
  EXPECT_EQ(JoinPath("C:\\", "b.ini"), "C:\\b.ini");
  EXPECT_EQ(JoinPath("", "b.ini"), "b.ini");
  SetWindowsDirectoryOverride("D:\\win");
  EXPECT_EQ(WindowsFilePath("Fotivo.loc"), "D:\\win\\Fotivo.loc");
  // An empty override brings the real Windows folder back, which the last check compares with
  // GetWindowsDirectoryA.
  SetWindowsDirectoryOverride("");
  char real[MAX_PATH];
  GetWindowsDirectoryA(real, MAX_PATH);
  EXPECT_EQ(WindowsDirectory(), real);
}

}  // namespace

namespace {
TEST(WindowsVersion, WineReportsNtFourOrLater) {
  EXPECT_EQ(GetWindowsKind(), 3);
  EXPECT_TRUE(UI_IsWindows4OrLater());
}
}  // namespace
