// The scan status dialog as a real window (under Xvfb), the message pump,
// the frame painters and the localised message box.
#include "scanner/core/status_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/resource_ids.h"
#include "scanner/core/session_state.h"
#include "scanner/core/test/scanner_test_support.h"

namespace {

class StatusDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLocModule(GetModuleHandleA(nullptr));
    ASSERT_TRUE(ReadLocFile((scannertest::ProgramFolder() + "\\Fotivo.loc").c_str(), LocKeyIds()));
  }
  void TearDown() override {
    ShowScanStatus(kStatusClose);
    FreeLocStrings();
    g_session.HostAppCode = 0;
  }
  static std::string ItemText(int id) {
    char text[128] = {};
    GetDlgItemTextA(ScanStatusWindow(), id, text, sizeof text);
    return text;
  }
  // A pixel of the dialog's client area as the screen shows it.
  static COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(ScanStatusWindow());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(ScanStatusWindow(), dc);
    return c;
  }
  static RECT Bar() {
    RECT bar;
    GetWindowRect(GetDlgItem(ScanStatusWindow(), IDC_STATUS_BAR), &bar);
    MapWindowPoints(nullptr, ScanStatusWindow(), reinterpret_cast<POINT*>(&bar), 2);
    InflateRect(&bar, -2, -2);
    return bar;
  }
};

// Open: a topmost, visible dialog with its localised Abort button; further
// opens reuse it; a percentage paints the bar blue up to its share.
TEST_F(StatusDialogTest, OpensAndPaintsThePercentage) {
  EXPECT_EQ(ShowScanStatus(kStatusOpen), 0);
  HWND dialog = ScanStatusWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(ItemText(IDC_STATUS_ABORT), "Abort");
  EXPECT_EQ(ShowScanStatus(kStatusOpen), 0);
  EXPECT_EQ(ScanStatusWindow(), dialog);

  ShowScanStatus(kStatusPump);
  int before = ScanStatusPaintCount();
  EXPECT_EQ(ShowScanStatus(50), 0);
  EXPECT_EQ(ShowScanStatus(50), 0);  // the same percentage paints nothing
  EXPECT_EQ(ScanStatusPaintCount(), before + 1);
  RECT bar = Bar();
  int mid = (bar.top + bar.bottom) / 2;
  EXPECT_EQ(Pixel(bar.left + 1, mid), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(bar.right - 2, mid), RGB(255, 255, 255));

  ShowScanStatus(kStatusWarmUp);  // a text: percentage 0, the whole bar white
  EXPECT_EQ(ScanStatusPaintCount(), before + 2);
  EXPECT_EQ(Pixel(bar.left + 1, mid), RGB(255, 255, 255));
}

// Every way of asking to stop, and what clears the request.
TEST_F(StatusDialogTest, KeyAndButtonAbort) {
  ShowScanStatus(kStatusOpen);
  HWND dialog = ScanStatusWindow();
  ASSERT_NE(dialog, nullptr);
  HWND focus = GetFocus();  // the Abort button once the dialog has the focus
  EXPECT_TRUE(focus == dialog || IsChild(dialog, focus)) << focus;
  if (focus != dialog && !IsChild(dialog, focus)) focus = GetDlgItem(dialog, IDC_STATUS_ABORT);
  PostMessageA(focus, WM_KEYDOWN, 'Q', 0);
  ShowScanStatus(kStatusPump);
  EXPECT_EQ(ShowScanStatus(60), 1);
  EXPECT_EQ(ShowScanStatus(203), 0);  // an unknown step answers 0 even now
  EXPECT_EQ(ShowScanStatus(kStatusProcessing), 1);

  EXPECT_EQ(ShowScanStatus(kStatusOpen), 0);  // a new open clears the request
  EXPECT_EQ(ScanStatusWindow(), dialog);
  SendMessageA(GetDlgItem(dialog, IDC_STATUS_ABORT), BM_CLICK, 0, 0);
  EXPECT_EQ(ShowScanStatus(61), 1);
}

// Connecting disables Abort for the rest of the dialog's life; closing
// destroys it and the next open makes a fresh one.
TEST_F(StatusDialogTest, ConnectingAndClose) {
  ShowScanStatus(kStatusOpen);
  HWND dialog = ScanStatusWindow();
  ShowScanStatus(kStatusConnecting);
  HWND abort = GetDlgItem(dialog, IDC_STATUS_ABORT);
  EXPECT_FALSE(IsWindowEnabled(abort));
  ShowScanStatus(30);
  ShowScanStatus(kStatusCalibrating);
  ShowScanStatus(kStatusOpen);
  EXPECT_FALSE(IsWindowEnabled(abort));

  EXPECT_EQ(ShowScanStatus(kStatusClose), 0);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(ScanStatusWindow(), nullptr);
  EXPECT_EQ(ShowScanStatus(40), 0);  // steps without a dialog do nothing
  ShowScanStatus(kStatusOpen);
  ASSERT_NE(ScanStatusWindow(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(ScanStatusWindow(), IDC_STATUS_ABORT)));
}

// A stand-in preview window, known to the store; it counts the
// end-of-transfer notices the source sends it.
struct StandInPreview : scannertest::CountingWindow {
  StandInPreview() : CountingWindow(scannertest::kPreviewTransferEnd) {
    HWND w = hwnd();
    SetAttribute(ATTR_PREVIEW_WND, &w);
  }
  ~StandInPreview() {
    HWND none = nullptr;
    SetAttribute(ATTR_PREVIEW_WND, &none);
  }
};

// The one application that needs it gets its transfer ended (EndTransfer
// itself: the preview window is told) at the second parking step of a
// scan, not the first; others never.
TEST_F(StatusDialogTest, ParkingEndsTransferForHostSeven) {
  StandInPreview preview;
  ASSERT_NE(preview.hwnd(), nullptr);
  ShowScanStatus(kStatusOpen);
  for (LONG host : {7L, 1L}) {
    preview.Reset();
    g_session.HostAppCode = host;
    ParkingSeen = FALSE;
    ShowScanStatus(kStatusParking);
    EXPECT_EQ(preview.count(), 0) << host;
    ShowScanStatus(kStatusParking);
    EXPECT_EQ(preview.count(), host == 7 ? 1 : 0) << host;
    EXPECT_TRUE(ParkingSeen);
  }
}

// A quit request met by the pump stays for the application's own loop.
TEST(PumpMessages, KeepsQuitForTheApplication) {
  HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  PostMessageA(window, WM_NULL, 0, 0);
  PostQuitMessage(7);
  PumpMessages();
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  DestroyWindow(window);
}

// Which colour lands on each edge of the two frames.
TEST(FramePainters, EdgeColours) {
  const COLORREF dark = RGB(50, 50, 50), mid = RGB(80, 80, 80), light = RGB(200, 200, 200),
                 white = RGB(255, 255, 255);
  struct Case {
    void (*draw)(HDC, int, int, int, int);
    COLORREF outerLeftTop, outerRightBottom, innerLeftTop, innerRightBottom;
  } cases[] = {{DrawSunkenFrame, dark, white, mid, light}, {DrawRaisedFrame, white, dark, light, mid}};
  for (const Case& c : cases) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 12, 12);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all = {0, 0, 12, 12};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    c.draw(dc, 0, 0, 9, 9);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetPixel(dc, 0, 5), c.outerLeftTop);
    EXPECT_EQ(GetPixel(dc, 5, 0), c.outerLeftTop);
    EXPECT_EQ(GetPixel(dc, 9, 5), c.outerRightBottom);
    EXPECT_EQ(GetPixel(dc, 5, 9), c.outerRightBottom);
    EXPECT_EQ(GetPixel(dc, 1, 5), c.innerLeftTop);
    EXPECT_EQ(GetPixel(dc, 5, 1), c.innerLeftTop);
    EXPECT_EQ(GetPixel(dc, 8, 5), c.innerRightBottom);
    EXPECT_EQ(GetPixel(dc, 5, 8), c.innerRightBottom);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

// Localised message boxes: texts by id, the empty text of id 10200 and of a
// missing text, and the owner a box without one gets: the preview window
// while it exists.
TEST_F(StatusDialogTest, LocalisedMessageBoxes) {
  struct Seen {
    HWND owner;
    std::string text, caption;
    UINT flags;
  } seen{};
  SetMessageBoxHandler([&](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    seen = {owner, text, caption, flags};
    return IDYES;
  });
  {
    StandInPreview preview;
    EXPECT_EQ(UI_MessageBox(nullptr, 21057, 21001, MB_YESNO), IDYES);
    EXPECT_EQ(seen.text, "There is no paper in the document feeder.");
    EXPECT_EQ(seen.caption, "Warning");
    EXPECT_EQ(seen.owner, preview.hwnd());
    EXPECT_EQ(seen.flags, static_cast<UINT>(MB_YESNO));
  }
  UI_MessageBox(nullptr, 21057, 21001, MB_OK);
  EXPECT_EQ(seen.owner, nullptr) << "no preview window, no owner";
  HWND owner = reinterpret_cast<HWND>(0x5678);
  UI_MessageBox(owner, 10200, 21002, MB_OK);
  EXPECT_EQ(seen.text, "");
  EXPECT_EQ(seen.caption, "Error");
  EXPECT_EQ(seen.owner, owner);
  UI_MessageBox(owner, 24100, 21002, MB_OK);
  EXPECT_EQ(seen.text, "");
  SetMessageBoxHandler(nullptr);
}

}  // namespace
