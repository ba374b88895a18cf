// The print side's messages: the low-ink warning (once a cartridge, one
// message for several), the manual-duplex instruction, the support page,
// and the roads taken when the caller runs as the system account.
#include <gtest/gtest.h>

#include <shlwapi.h>
#include <winspool.h>

#include <cstdio>
#include <string>

#include "common/testing/patience.h"
#include "launcher/launcher.h"
#include "launcher/test/launcher_fixture.h"
#include "launcher/testing/window_helpers.h"

using namespace launcher_testing;
using window_testing::BoxCloser;

namespace {

std::string Text(UINT id) { return StringLibraryText(id); }

_INKCARTINFO Cartridge(INKCART_TYPE type, int colors, DWORD used) {
  _INKCARTINFO cart = {};
  cart.eType = type;
  cart.nColors = colors;
  for (int i = 0; i < colors; ++i) {
    cart.aColor[i].eColor = static_cast<INKCART_COLOR>(i + 1);
    cart.aColor[i].dwCapacity = 8000;
    cart.aColor[i].dwLowThreshold = 1000;
    cart.aColor[i].dwUsed = i == 0 ? used : 0;
  }
  return cart;
}

_INKINFO Ink(_INKCARTINFO left, _INKCARTINFO right) {
  _INKINFO info = {};
  info.nCartridges = 2;
  info.aCart[0] = left;
  info.aCart[1] = right;
  return info;
}

constexpr DWORD kFull = 0, kLow = 7500;

class SystemCaller {
 public:
  SystemCaller() { SetLauncherRunsAsSystemForTest(true); }
  ~SystemCaller() { SetLauncherRunsAsSystemForTest(false); }
};

}  // namespace

// Catches: a warning repeated for a cartridge already warned about, two
// messages for two cartridges, a bit never cleared after a refill.
TEST(Messages, LowInkWarnsOnceACartridge) {
  struct Step {
    _INKINFO ink;
    DWORD maskBefore;
    DWORD maskAfter;
    UINT text;  // 0: no message
  } steps[] = {
      {Ink(Cartridge(INKCART_TYPE_BLACK, 1, kLow), Cartridge(INKCART_TYPE_COLOR, 3, kLow)), 0, 0x6, kTextLowInkSeveral},
      {Ink(Cartridge(INKCART_TYPE_BLACK, 1, kLow), Cartridge(INKCART_TYPE_COLOR, 3, kLow)), 0x6, 0x6, 0},
      {Ink(Cartridge(INKCART_TYPE_BLACK, 1, kFull), Cartridge(INKCART_TYPE_COLOR, 3, kLow)), 0x6, 0x4, 0},
      {Ink(Cartridge(INKCART_TYPE_BLACK_B, 1, kLow), Cartridge(INKCART_TYPE_NONE, 0, 0)), 0, 0x10, kTextLowInkBlack},
      {Ink(Cartridge(INKCART_TYPE_COLOR_C, 3, kLow), Cartridge(INKCART_TYPE_NONE, 0, 0)), 0, 0x80, kTextLowInkOther},
      {Ink(Cartridge(INKCART_TYPE_UNKNOWN, 1, kLow), Cartridge(INKCART_TYPE_NONE, 0, 0)), 0, 0x100, 0},
  };
  TestSetup setup(L"Low ink", {});
  CDPrintProcessorUI ui;
  int index = 0;
  for (Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    setup.SetPrinterDword("LowInkWarning", step.maskBefore);
    BoxCloser closer(setup.printer(), {IDOK});
    EXPECT_TRUE(ui.CheckLowInk(setup.handle(), &step.ink));
    EXPECT_EQ(step.maskAfter, setup.PrinterDword("LowInkWarning", 0xDEAD));
    if (step.text) {
      ASSERT_EQ(1, closer.count());  // the dialog is modal: it was closed before CheckLowInk returned
      EXPECT_EQ(Text(step.text), closer.texts()[0]);
    } else {
      EXPECT_TRUE(StaysFalseFor(kNegativeWaitMs, [&] { return closer.count() != 0; })) << "no message";
    }
  }
  // A photo cartridge that stays low across ten jobs: one warning.
  setup.SetPrinterDword("LowInkWarning", 0);
  _INKINFO photo = Ink(Cartridge(INKCART_TYPE_PHOTO, 3, kLow), Cartridge(INKCART_TYPE_BLACK, 1, kFull));
  BoxCloser closer(setup.printer(), {IDOK});
  for (int job = 0; job < 10; ++job) ui.CheckLowInk(setup.handle(), &photo);
  StaysFalseFor(kNegativeWaitMs, [&] { return closer.count() > 1; });
  EXPECT_EQ(1, closer.count());
  EXPECT_EQ(Text(kTextLowInkPhoto), closer.texts().at(0));
  EXPECT_EQ(0x8u, setup.PrinterDword("LowInkWarning", 0));
}

// Catches: the short-edge and long-edge instructions swapped.
TEST(Messages, ManualDuplexInstruction) {
  TestSetup setup(L"Duplex", {});
  CDPrintProcessorUI ui;
  for (DWORD duplex : {3u, 2u}) {
    SCOPED_TRACE(duplex);
    BoxCloser closer("Manual duplex", {IDOK});
    EXPECT_TRUE(ui.ShowManualDuplexInstruction(setup.handle(), duplex));
    ASSERT_EQ(1, closer.count());
    EXPECT_NE(std::string::npos, closer.texts()[0].find(duplex == 3 ? "short edge" : "long edge"));
  }
}

// Runs in a copy of this program beside a string library without dialogs
// (see ManualDuplexInstructionFallsBackToABox).
TEST(LauncherNoDialogsChild, DuplexInstructionAsABox) {
  std::string printer;
  HANDLE handle = ChildPrinter("K940_LAUNCHER_NODIALOGS_PRINTER", &printer);
  if (!handle) GTEST_SKIP();
  CDPrintProcessorUI ui;
  for (DWORD duplex : {3u, 1u}) {
    SCOPED_TRACE(duplex);
    BoxCloser closer(printer, {IDOK});
    EXPECT_TRUE(ui.ShowManualDuplexInstruction(handle, duplex));
    ASSERT_EQ(1, closer.count());
    EXPECT_EQ(Text(duplex == 3 ? kTextDuplexInstruction3 : kTextDuplexInstruction), closer.texts()[0]);
  }
  ClosePrinter(handle);
}

// Catches: no message at all when the instruction's dialog is missing.
TEST(Messages, ManualDuplexInstructionFallsBackToABox) {
  TestSetup setup(L"Duplex box", {});
  EXPECT_EQ(0u, RunCopyOfThisProgram(ProgramFolder() + "nodialogs\\launcher_tests.exe", "LauncherNoDialogsChild.*",
                                     "K940_LAUNCHER_NODIALOGS_PRINTER", setup.printer()))
      << "the child's boxes (see its output)";
}

// Catches: the support address not formatted with the user's locale, and a
// browser path with blanks or an address cut at a blank by the start.
TEST(Messages, SupportButtonOpensTheAddressInTheBrowser) {
  std::string folder = ProgramFolder() + "web browser";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string browser = folder + "\\IEXPLORE.EXE";
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "CVTSYUI.EXE").c_str(), browser.c_str(), FALSE));
  char saved[1024] = {};
  LONG savedSize = sizeof saved;
  bool hadCommand = RegQueryValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", saved, &savedSize) == ERROR_SUCCESS;
  std::string command = "\"" + browser + "\" -nohome";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", REG_SZ, command.c_str(),
                                         static_cast<DWORD>(command.size())));
  DoubleLog log;
  {
    TestSetup setup(L"Support", {});
    CDPrintProcessorUI ui;
    BoxCloser closer(setup.printer(), {kControlSupportButton, IDOK});
    DialogRequest request = {};
    request.dialogId = kDialogMessage;
    request.caption = setup.printer().c_str();
    request.body = "body text";
    DWORD code = 99;
    EXPECT_TRUE(ui.ShowResourceDialog(&request, &code));
    EXPECT_EQ(0u, code);
    EXPECT_EQ("body text", closer.texts().at(0));
    char address[256];
    std::snprintf(address, sizeof address, Text(kTextSupportPageAddress).c_str(), static_cast<int>(GetUserDefaultLCID()));
    EXPECT_TRUE(log.WaitForLine(std::string("arg ") + address, Patient(10000)));
    EXPECT_EQ(1u, log.Arguments().size());
  }
  if (hadCommand)
    RegSetValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", REG_SZ, saved, static_cast<DWORD>(strlen(saved)));
  else
    SHDeleteKeyA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command");
  DeleteFileA(browser.c_str());
  RemoveDirectoryA(folder.c_str());
}

namespace {

UINT_PTR g_serverWParam = 0;
LRESULT CALLBACK ServerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_OPEN_WEB_PAGE) {
    g_serverWParam = wParam;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// Catches: the system account's roads not taken (the user's token, the box
// as a service notification, the dialog through the properties program, the
// support page through the RPC server's window).
TEST(Messages, SystemCallerReachesTheConsoleUser) {
  SystemCaller asSystem;
  HANDLE token = CDPrintProcessorUI::GetConsoleUserToken();
  ASSERT_NE(nullptr, token) << "WTSQueryUserToken gives the running user's token here";
  CloseHandle(token);

  TestSetup setup(L"System caller", {{kPageGroupControl, 1}});
  DoubleLog log;
  CDPrintProcessorUI ui;
  EXPECT_TRUE(ui.LaunchControlPages(setup.handle(), nullptr, 0, TRUE));
  EXPECT_EQ(std::string("C1.dll"), log.Arguments().at(5));

  {
    BoxCloser closer("System box", {IDOK});
    EXPECT_EQ(IDOK, ui.MessageBoxAsUser(nullptr, "as the user", "System box", MB_OK));
    EXPECT_EQ(1, closer.count());
  }

  log.Clear();
  DialogRequest request = {};
  request.dialogId = kDialogMessage;
  EXPECT_TRUE(ui.ShowResourceDialog(&request, nullptr));
  EXPECT_EQ((std::vector<std::string>{"/RESOURCE", "CVtsystr.dll", "/DIALOG", "200"}), log.Arguments());
  EXPECT_TRUE(log.WaitForLine("dialog 200 found", Patient(1000)));

  // The support button hands the page to the RPC server's window.
  WNDCLASSA serverClass = {};
  serverClass.lpfnWndProc = ServerProc;
  serverClass.hInstance = GetModuleHandleA(nullptr);
  serverClass.lpszClassName = kRpcServerWindowClass;
  RegisterClassA(&serverClass);
  HWND server = CreateWindowA(kRpcServerWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, serverClass.hInstance, nullptr);
  ASSERT_NE(nullptr, server);
  std::string caption = setup.printer() + " support";
  DialogRequest support = {};
  support.dialogId = kDialogMessage;
  support.caption = caption.c_str();
  BoxCloser closer(caption, {kControlSupportButton, IDOK});
  HANDLE thread = CreateThread(nullptr, 0, ResourceDialogThread, &support, 0, nullptr);
  // The dialog's thread sends to this one's window: keep its messages moving.
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, Patient(20000), QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(thread, 0));
  CloseHandle(thread);
  EXPECT_EQ(static_cast<UINT_PTR>(kTextSupportPageAddress), g_serverWParam);
  DestroyWindow(server);
}
