// The drawing classes on their own: pictures and palettes of bitmap
// resources, the hover button's bitmaps and size, the link control's font.
#include <gtest/gtest.h>

#include "utility/res/resource.h"
#include "utility/ui/dib_painter.h"
#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/test/ui_test_support.h"

namespace {

// Checks both outcomes of a load: an 8-bit picture brings a palette, a 24-bit one leaves palette()
// null but still sets width and height. The inner braces end each painter while the screen context
// it loaded with is still held, before ReleaseDC.
TEST(DibPainterTest, PaletteOnlyForPicturesWithAColourTable) {
  HDC screen = GetDC(nullptr);
  {
    CDibPainter eightBits;
    ASSERT_TRUE(eightBits.Load(screen, IDB_BRAND));
    ASSERT_NE(eightBits.palette(), nullptr);
    // With a null buffer GetPaletteEntries copies nothing and returns how many entries the palette
    // has.
    EXPECT_EQ(GetPaletteEntries(eightBits.palette(), 0, 0, nullptr), 256u);
    EXPECT_EQ(eightBits.m_width, 96);
    EXPECT_EQ(eightBits.m_height, 40);
    ASSERT_NE(eightBits.m_memoryDC, nullptr);
    // The picture is in the memory context: the mark's outer ring at (20, 5).
    EXPECT_EQ(GetPixel(eightBits.m_memoryDC, 20, 5), RGB(40, 70, 140));
  }
  // The painter put the screen's palette back (a second load is unharmed).
  {
    CDibPainter twentyFourBits;
    ASSERT_TRUE(twentyFourBits.Load(screen, IDB_DEVICE));
    EXPECT_EQ(twentyFourBits.palette(), nullptr);
    EXPECT_EQ(twentyFourBits.m_width, 200);
    EXPECT_EQ(twentyFourBits.m_height, 150);
  }
  CDibPainter missing;
  // No bitmap has the id 9999 here, so Load must return FALSE and leave no memory context behind.
  EXPECT_FALSE(missing.Load(screen, 9999));
  EXPECT_EQ(missing.m_memoryDC, nullptr);
  ReleaseDC(nullptr, screen);
}

// The button starts at 30 by 10, a size no picture has, so that taking the 120 by 40 of the
// picture shows. SubclassWindow ties the plain owner-drawn button to the class under test.
class HoverButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = CreateWindowExA(0, "Static", "host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND button = CreateWindowExA(0, "Button", "go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 5, 5, 30, 10, host_,
                                  nullptr, nullptr, nullptr);
    ASSERT_TRUE(button_.SubclassWindow(button));
  }
  // The button goes first, through its own object; destroying the host would take the child window
  // with it.
  void TearDown() override {
    button_.DestroyWindow();
    DestroyWindow(host_);
  }
  SIZE Size() {
    RECT r;
    GetWindowRect(button_.m_hWnd, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  HWND host_ = nullptr;
  CHoverButton button_;
};

// The result is TRUE only when all three pictures load, but the normal picture alone decides the
// caption font and the size. With focus 9999 the call returns FALSE and the button still becomes
// 120 by 40.
TEST_F(HoverButtonTest, LoadBitmapsReportsWhatLoadedAndTakesThePictureSize) {
  struct Case {
    const char* what;
    UINT normal, pressed, focus;
    BOOL result;
    bool font;
  } cases[] = {
      {"all three", IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, TRUE, true},
      {"a missing focus picture", IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, 9999, FALSE, true},
      {"a missing normal picture", 9999, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, FALSE, false},
  };
  for (const Case& c : cases) {
    // One button serves all cases, so its size is set back each round. Otherwise the last case
    // would find the 120 by 40 of the case before it. The font is not reset here: LoadBitmaps
    // itself has to drop it when the normal picture is missing.
    SetWindowPos(button_.m_hWnd, nullptr, 0, 0, 30, 10, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(button_.LoadBitmaps(c.normal, c.pressed, c.focus, 0), c.result) << c.what;
    EXPECT_EQ(button_.HasCaptionFont(), c.font) << c.what;
    SIZE size = Size();
    EXPECT_EQ(size.cx, c.font ? 120 : 30) << c.what;
    EXPECT_EQ(size.cy, c.font ? 40 : 10) << c.what;
  }
}

// A negative lfHeight asks for a character height instead of a cell height, so 18 is stored as -18
// with no conversion from points. The link never gets a window: the font and colour setters have
// to work on the bare object.
TEST(HyperLinkTest, FontSizeIsAHeightInUnitsAndTitleStyle) {
  CHyperLink link;
  EXPECT_EQ(link.GetTextColor(), GetSysColor(COLOR_WINDOWTEXT));
  link.SetFontSize(18);
  EXPECT_EQ(link.GetLogFont().lfHeight, -18);

  CSettingsDlg::StyleTitle(link);
  const LOGFONTA& font = link.GetLogFont();
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_TRUE(font.lfItalic);
  EXPECT_EQ(font.lfHeight, -18);
  EXPECT_EQ(link.GetTextColor(), RGB(100, 101, 111));
  // Chained setters go back to a plain face.
  link.SetFontBold(FALSE).SetFontItalic(FALSE).SetFontName("Tahoma");
  EXPECT_EQ(link.GetLogFont().lfWeight, 400);
  EXPECT_FALSE(link.GetLogFont().lfItalic);
  EXPECT_STREQ(link.GetLogFont().lfFaceName, "Tahoma");
}

}  // namespace
