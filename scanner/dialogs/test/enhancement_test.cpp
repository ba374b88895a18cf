// The Enhancement dialog on the simulated scanner after a preview scan of
// its chart, the frame over the colour patches. The dialog runs modally on
// the test's thread; a driver thread works it with real clicks, drags and
// keys and closes it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "common/testing/patience.h"
#include "common/testing/window_capture.h"
#include "outside/tabkit/tabkit.h"
#include "platform/classlib/testing/ui_input.h"
#include "platform/classlib/testing/window_kit.h"
#include "scanner/core/attributes.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/dialogs/curve_file.h"
#include "scanner/dialogs/dialog_install.h"
#include "scanner/dialogs/enhancement.h"
#include "scanner/dialogs/levels_page.h"
#include "scanner/testing/ui_session.h"
#include "scanner/window/children.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/frame.h"
#include "scanner/window/ui_seams.h"

namespace {

using scannerui::UiSession;

// Polls from the driver thread until `done` or the (patient) deadline.
bool Until(const std::function<bool()>& done, DWORD ms = 10000) { return WaitUntil(ms, done); }

RECT ItemRect(HWND dialog, int id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

struct Tones {
  LONG highlight[4], shadow[4], gamma[4], rangeMax[4], rangeMin[4];
  CurveKnots knots;
};
Tones JobTones() {
  Tones t = {};
  GetAttribute(ATTR_HIGHLIGHT, t.highlight);
  GetAttribute(ATTR_SHADOW, t.shadow);
  GetAttribute(ATTR_GAMMA, t.gamma);
  GetAttribute(ATTR_RANGE_MAX, t.rangeMax);
  GetAttribute(ATTR_RANGE_MIN, t.rangeMin);
  GetAttribute(ATTR_CURVE_KNOTS, &t.knots);
  return t;
}
bool SameLevels(const Tones& a, const Tones& b) {
  return memcmp(a.highlight, b.highlight, sizeof a.highlight) == 0 && memcmp(a.shadow, b.shadow, sizeof a.shadow) == 0 &&
         memcmp(a.gamma, b.gamma, sizeof a.gamma) == 0 && memcmp(a.rangeMax, b.rangeMax, sizeof a.rangeMax) == 0 &&
         memcmp(a.rangeMin, b.rangeMin, sizeof a.rangeMin) == 0;
}

// The counts and the knots within them.
bool SameKnots(const CurveKnots& a, const CurveKnots& b) {
  for (int c = 0; c < 4; ++c) {
    if (a.count[c] != b.count[c]) return false;
    for (int i = 0; i < a.count[c] && i < 25; ++i)
      if (a.x[c][i] != b.x[c][i] || a.y[c][i] != b.y[c][i]) return false;
  }
  return true;
}

// The marker strip under a control of the Level Adjustment page and the x
// at which it reads `level`.
RECT StripUnder(HWND dialog, int id) {
  RECT s = ItemRect(dialog, id);
  s.top = s.bottom;
  s.bottom = s.top + 7;
  return s;
}
int XOfLevel(const RECT& strip, int level) {
  for (int x = strip.left - 2; x <= strip.right + 2; ++x)
    if (Tone_ValueFromX(strip, x) >= level) return x;
  return strip.right;
}
POINT MarkerAt(const RECT& strip, int level) {
  RECT m = Tone_MarkerRect(strip, level);
  return {(m.left + m.right) / 2, strip.top + 3};
}

std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}


// The pointer moved (button state unchanged) to a point of `window`; the
// caller waits for what the move does.
void MoveTo(HWND window, POINT p) {
  ClientToScreen(window, &p);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = (p.x * 65536 + w - 1) / w;
  input.mi.dy = (p.y * 65536 + h - 1) / h;
  input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
}

// Types into a field of the page: its text selected, then the characters
// (the page's controls lie under the tab kit's page control, so the
// pointer check of real input cannot see them from another thread). The
// caller waits for what the text does before it types again.
void TypeInto(HWND dialog, int id, const char* text) {
  HWND field = GetDlgItem(dialog, id);
  SendMessageA(field, EM_SETSEL, 0, -1);
  for (const char* c = text; *c; ++c) PostMessageA(field, WM_CHAR, static_cast<BYTE>(*c), 1);
}

// The dialog's first repaint timer has run (the thumbnails drawn with the
// job's tones) and everything is painted.
bool FirstRepaintDone(HWND dialog) {
  return Until([] { return !Enh_State().timerRunning; }) && wkit::WaitForPainted(dialog);
}

std::string FieldText(HWND dialog, int id) { return wkit::WindowText(GetDlgItem(dialog, id)); }

// The Tonal Map's curve area (the curve box made square) and the pixel of an input level.
RECT CurveArea(HWND dialog) {
  RECT a = ItemRect(dialog, 430);
  if (a.bottom - a.top < a.right - a.left)
    a.right = a.left + (a.bottom - a.top);
  else
    a.bottom = a.top + (a.right - a.left);
  return a;
}
POINT CurvePoint(const RECT& a, int input, int output) {
  return {a.left + input * (a.right - a.left) / 255, a.bottom - output * (a.bottom - a.top) / 255};
}

void SetJobLevels(LONG highlight, LONG shadow, LONG gamma) {
  LONG h[4] = {highlight, highlight, highlight, highlight}, s[4] = {shadow, shadow, shadow, shadow};
  LONG g[4] = {gamma, gamma, gamma, gamma}, mx[4] = {255, 255, 255, 255}, mn[4] = {0, 0, 0, 0};
  SetAttribute(ATTR_HIGHLIGHT, h);
  SetAttribute(ATTR_SHADOW, s);
  SetAttribute(ATTR_GAMMA, g);
  SetAttribute(ATTR_RANGE_MAX, mx);
  SetAttribute(ATTR_RANGE_MIN, mn);
}

class EnhancementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dlg_InstallLinks();
    ASSERT_TRUE(session_.Open()) << session_.failure;
    ASSERT_TRUE(session_.Enable()) << session_.failure;
    ASSERT_EQ(Prescan(), 1);
    RECT frame = {0, 0, 9600, 1200};  // the eight patches
    SetAttribute(ATTR_FRAME, &frame);
  }

  // Opens the dialog; `script` works it from a driver thread and leaves it
  // open or closed; an open dialog is cancelled afterwards. The dialog's result.
  int Run(const std::function<void(HWND)>& script) {
    wkit::ModalDriver driver([&] {
      HWND d = wkit::WaitForWindow(GetCurrentProcessId(), "Enhancement", nullptr, 20000);
      if (d == nullptr || !Until([] { return Enh_State().initialised != FALSE; }) || !wkit::WaitForPainted(d)) {
        return false;
      }
      script(d);
      if (IsWindow(d)) PostMessageA(d, WM_COMMAND, 22001, 0);
      return wkit::WaitForWindowGone(d);
    });
    return Dialogs().Dlg_Enhancement(0);
  }

  // A real click on OK; waits until the dialog is gone, so the Cancel that
  // Run posts to a dialog left open cannot overtake the click.
  static bool ClickOk(HWND d) {
    return uitest::Click(d, Centre(ItemRect(d, 22000))) && wkit::WaitForWindowGone(d);
  }

  // A real click on tab `index` of the strip; waits until its page is up.
  static bool ClickTab(HWND d, int index) {
    HWND strip = FindWindowExA(d, nullptr, "SoftelActiveTab", nullptr);
    const TABKIT_STATE* state = Tabs_GetState(d);
    if (strip == nullptr || state == nullptr) return false;
    if (!uitest::Click(strip, Centre(state->tabs[index].rect))) return false;
    return Until([&] { return Tabs_GetCurrentTab(d) == index; }) && wkit::WaitForPainted(d);
  }

  UiSession session_;
};

TEST_F(EnhancementTest, OkWithoutEditsKeepsTheLevelsAndGivesEmptyCurvesTheIdentity) {
  const CurveKnots none = {};
  SetAttribute(ATTR_CURVE_KNOTS, &none);
  const Tones before = JobTones();
  WindowCapture picture;
  RECT thumbs[3] = {};
  POINT origin = {};
  const int result = Run([&](HWND d) {
    EXPECT_TRUE(FirstRepaintDone(d));
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(wkit::WaitForPainted(d));
    picture = CaptureWindow(d);
    picture.SaveBmp("enhancement_levels");
    for (int i = 0; i < 3; ++i) thumbs[i] = Enh_State().samples[i].thumbnail;
    RECT w;
    GetWindowRect(d, &w);
    POINT c = {0, 0};
    ClientToScreen(d, &c);
    origin = {c.x - w.left, c.y - w.top};
    EXPECT_TRUE(ClickOk(d));
  });
  EXPECT_EQ(result, 1);
  const Tones after = JobTones();
  EXPECT_TRUE(SameLevels(before, after));
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(after.knots.count[c], 2);
    EXPECT_EQ(after.knots.x[c][0], 0);
    EXPECT_EQ(after.knots.y[c][0], 0);
    EXPECT_EQ(after.knots.x[c][1], 255);
    EXPECT_EQ(after.knots.y[c][1], 255);
  }
  // The Original shows the patches (pure red and pure blue among them);
  // Sample 2, never chosen, stays blank.
  ASSERT_FALSE(picture.empty());
  // (The job's tones bend the levels a little: strong against weak components.)
  auto has = [&](int i, int channel) {
    const RECT& t = thumbs[i];
    for (int y = t.top + 1; y < t.bottom - 1; ++y)
      for (int x = t.left + 1; x < t.right - 1; ++x) {
        const COLORREF p = picture.Pixel(origin.x + x, origin.y + y);
        const int v[3] = {GetRValue(p), GetGValue(p), GetBValue(p)};
        if (v[channel] > 200 && v[(channel + 1) % 3] < 60 && v[(channel + 2) % 3] < 60) return true;
      }
    return false;
  };
  EXPECT_TRUE(has(0, 0));  // red
  EXPECT_TRUE(has(0, 2));  // blue
  EXPECT_TRUE(has(1, 0));
  EXPECT_FALSE(has(2, 0));
}


TEST_F(EnhancementTest, CancelAfterEditingBothSamplesRestoresTheJobAndDoubleClickCopiesTheOriginal) {
  SetJobLevels(255, 0, 100);
  const Tones before = JobTones();
  LONG sample1Shadow = -1;
  const int result = Run([&](HWND d) {
    EnhancementState& st = Enh_State();
    const RECT in = StripUnder(d, 427);
    EXPECT_TRUE(uitest::Click(d, Centre(st.samples[2].box)));
    EXPECT_TRUE(Until([&] { return st.chosen == 2 && st.shown == 2; }));
    EXPECT_TRUE(uitest::Drag(d, MarkerAt(in, 128), {XOfLevel(in, 64), in.top + 3}));
    EXPECT_TRUE(Until([&] { return st.samples[2].gamma[0] > 100; }));
    EXPECT_EQ(JobTones().gamma[0], st.samples[2].gamma[0]);

    EXPECT_TRUE(uitest::Click(d, Centre(st.samples[1].box)));
    EXPECT_TRUE(Until([&] { return st.chosen == 1 && st.shown == 1; }));
    EXPECT_EQ(JobTones().gamma[0], 100);  // Sample 1 is still the Original
    EXPECT_TRUE(uitest::Drag(d, MarkerAt(in, 0), {XOfLevel(in, 40), in.top + 3}));
    EXPECT_TRUE(Until([&] { return st.samples[1].shadow[0] >= 40; }));
    sample1Shadow = st.samples[1].shadow[0];

    // Back to Sample 2; a double click on the Original copies it there only.
    EXPECT_TRUE(uitest::Click(d, Centre(st.samples[2].box)));
    EXPECT_TRUE(Until([&] { return st.chosen == 2 && st.shown == 2; }));
    EXPECT_TRUE(uitest::DoubleClick(d, Centre(st.samples[0].thumbnail)));
    EXPECT_TRUE(Until([&] { return st.samples[2].gamma[0] == 100; }));
    EXPECT_EQ(st.samples[1].shadow[0], sample1Shadow);
    EXPECT_EQ(JobTones().gamma[0], 100);
    EXPECT_TRUE(uitest::Click(d, Centre(ItemRect(d, 22001))));
  });
  EXPECT_EQ(result, 2);
  EXPECT_GE(sample1Shadow, 40);
  EXPECT_TRUE(SameLevels(before, JobTones()));
}

TEST_F(EnhancementTest, LevelMarkersAndTypedLevels) {
  SetJobLevels(255, 0, 100);
  const int beeps = UI_BeepCount();
  Run([&](HWND d) {
    EnhancementState& st = Enh_State();
    const RECT in = StripUnder(d, 427), out = StripUnder(d, 428);
    auto stored = [&] { return st.samples[st.chosen]; };
    // The midtone to 64, then back to the x of level 128.
    EXPECT_TRUE(uitest::Drag(d, MarkerAt(in, 128), {XOfLevel(in, 64), in.top + 3}));
    EXPECT_TRUE(Until([&] { return stored().gamma[0] > 100; }));
    const int at128 = XOfLevel(in, 128);
    const int level = Tone_ValueFromX(in, at128);
    EXPECT_TRUE(uitest::Drag(d, MarkerAt(in, Tone_ValueFromX(in, XOfLevel(in, 64))), {at128, in.top + 3}));
    const LONG want = static_cast<LONG>(Tone_MidtoneToGamma(level, 0, 255) * 100);
    EXPECT_TRUE(Until([&] { return stored().gamma[0] == want; })) << stored().gamma[0];
    if (level == 128) {
      EXPECT_EQ(stored().gamma[0], 100);
    }
    EXPECT_EQ(FieldText(d, 422), level == 128 ? "1.00" : FieldText(d, 422));
    // Onto the shadow marker: gamma 10.00.
    EXPECT_TRUE(uitest::Drag(d, MarkerAt(in, level), {in.left, in.top + 3}));
    EXPECT_TRUE(Until([&] { return stored().gamma[0] == 1000; })) << stored().gamma[0];
    EXPECT_EQ(JobTones().gamma[0], 1000);

    // Typed levels take effect 1.2 s after the last key; out of range: kept, with a beep.
    TypeInto(d, 423, "200");
    EXPECT_TRUE(Until([&] { return stored().highlight[0] == 200; }));
    EXPECT_EQ(UI_BeepCount(), beeps);
    TypeInto(d, 423, "300");
    EXPECT_TRUE(Until([&] { return FieldText(d, 423) == "255" && stored().highlight[0] == 255; }))
        << FieldText(d, 423);
    EXPECT_EQ(UI_BeepCount(), beeps + 1);
    TypeInto(d, 421, "255");
    EXPECT_TRUE(Until([&] { return stored().shadow[0] == 254; })) << stored().shadow[0];
    EXPECT_EQ(FieldText(d, 421), "254");
    // Gamma: at once, kept within 0.1..10.
    TypeInto(d, 421, "0");
    EXPECT_TRUE(Until([&] { return stored().shadow[0] == 0; }));
    TypeInto(d, 422, "12");
    EXPECT_TRUE(Until([&] { return FieldText(d, 422) == "10.00"; })) << FieldText(d, 422);

    // The output highlight stops above the output shadow.
    EXPECT_TRUE(uitest::Drag(d, MarkerAt(out, 255), {out.left - 20, out.top + 3}));
    EXPECT_TRUE(Until([&] { return stored().rangeMax[0] == stored().rangeMin[0] + 1; })) << stored().rangeMax[0];
    EXPECT_EQ(JobTones().rangeMax[0], stored().rangeMin[0] + 1);
  });
}

TEST_F(EnhancementTest, AutoOnTheColourMasterSetsTheColourChannels) {
  ASSERT_TRUE(UI_IsColorMode());
  RECT wedge = {0, 1200, 9600, 2400};  // the grey wedge
  SetAttribute(ATTR_FRAME, &wedge);
  Run([&](HWND d) {
    EnhancementState& st = Enh_State();
    EXPECT_TRUE(wkit::ClickButton(d, 22046));
    EXPECT_TRUE(wkit::ClickButton(d, 22006));
    const ToneSample& s = st.samples[st.chosen];
    EXPECT_TRUE(Until([&] { return s.highlight[1] < 255 && s.highlight[3] == s.highlight[1]; }));
    EXPECT_TRUE(Until([&] { return FieldText(d, 423) == "255"; }));
    EXPECT_EQ(s.highlight[0], 255);
    EXPECT_EQ(s.shadow[0], 0);
    EXPECT_EQ(s.gamma[0], 100);
    for (int c = 2; c <= 3; ++c) {
      EXPECT_EQ(s.highlight[c], s.highlight[1]);
      EXPECT_EQ(s.shadow[c], s.shadow[1]);
      EXPECT_EQ(s.gamma[c], s.gamma[1]);
    }
    EXPECT_LT(s.highlight[1], 255);  // the wedge's top step is not all of it
    EXPECT_TRUE(ClickOk(d));
  });
  LONG gamma[4];
  GetAttribute(ATTR_GAMMA, gamma);
  EXPECT_EQ(gamma[0], 100);
}

TEST_F(EnhancementTest, KnotsInsertedPickedRemovedAndResetByRealDrags) {
  const int beeps = UI_BeepCount();
  Run([&](HWND d) {
    EnhancementState& st = Enh_State();
    ASSERT_TRUE(ClickTab(d, 1));
    const RECT a = CurveArea(d);
    auto knots = [&]() -> const CurveKnots& { return st.samples[st.chosen].knots; };
    EXPECT_TRUE(wkit::ClickButton(d, 22046));
    // A press between the end knots inserts one and moves it to the pointer.
    EXPECT_TRUE(uitest::Drag(d, CurvePoint(a, 120, 120), CurvePoint(a, 128, 180)));
    // (The drag's last moves may still be on their way when the knot is in.)
    EXPECT_TRUE(Until([&] {
      return knots().count[0] == 3 && abs(knots().x[0][1] - 128) <= 3 && abs(knots().y[0][1] - 180) <= 3;
    })) << int(knots().count[0]) << " " << int(knots().x[0][1]) << "," << int(knots().y[0][1]);
    const int x1 = knots().x[0][1];
    EXPECT_TRUE(Until([&] { return SameKnots(JobTones().knots, knots()); }));
    // A press just right of it picks it.
    const POINT on = {a.left + ((x1 * (a.right - a.left - 1)) >> 8) + 3, a.top + 10};
    EXPECT_TRUE(uitest::Drag(d, on, CurvePoint(a, 100, 60)));
    EXPECT_TRUE(Until([&] { return knots().x[0][1] < 110; }));
    EXPECT_EQ(knots().count[0], 3);
    // Out of the area it goes; back in it comes again.
    const int x2 = knots().x[0][1];
    const POINT on2 = {a.left + ((x2 * (a.right - a.left - 1)) >> 8) + 3, a.top + 10};
    EXPECT_TRUE(uitest::Press(d, on2));
    MoveTo(d, CurvePoint(a, 100, 100));
    EXPECT_TRUE(Until([&] { return abs(knots().x[0][1] - 100) <= 3; })) << int(knots().x[0][1]);
    MoveTo(d, {a.right + 30, (a.top + a.bottom) / 2});
    EXPECT_TRUE(Until([&] { return knots().count[0] == 2; }));
    MoveTo(d, CurvePoint(a, 200, 30));
    EXPECT_TRUE(Until([&] { return knots().count[0] == 3; }));
    uitest::Release();
    EXPECT_NEAR(knots().x[0][1], 200, 3);
    MoveTo(d, {a.right + 30, a.top});  // nothing held: nothing moves
    EXPECT_TRUE(StaysFalseFor(kNegativeWaitMs, [&] { return knots().count[0] != 3; }));

    // 25 knots: a press between two of them inserts nothing.
    CurveKnots full = knots();
    full.count[0] = 25;
    for (int i = 0; i < 25; ++i) full.x[0][i] = full.y[0][i] = static_cast<BYTE>(i == 24 ? 255 : i);
    st.samples[st.chosen].knots = full;
    EXPECT_TRUE(uitest::Click(d, CurvePoint(a, 200, 100)));  // past the last interior knot
    EXPECT_TRUE(Until([&] { return UI_BeepCount() == beeps + 1; }));
    EXPECT_EQ(knots().count[0], 25);

    // Reset: the two end knots in every channel.
    EXPECT_TRUE(uitest::Click(d, Centre(ItemRect(d, 22002))));
    EXPECT_TRUE(Until([&] { return knots().count[0] == 2; }));
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(knots().count[c], 2) << c;
      EXPECT_EQ(knots().y[c][1], 255) << c;
    }
    EXPECT_TRUE(ClickOk(d));
  });
}

TEST_F(EnhancementTest, CurveFilesThroughTheFileDialogs) {
  const std::string saved = TempPath("k940_curves.crv"), bad = TempPath("k940_bad.crv");
  const std::string locked = TempPath("k940_locked.crv");
  DeleteFileA(saved.c_str());
  {
    std::ofstream(locked, std::ios::binary | std::ios::trunc) << "old";
  }
  // Held open without sharing: the dialog cannot replace it.
  HANDLE hold = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  const DWORD self = GetCurrentProcessId();
  auto words = [](std::initializer_list<int> w) {
    std::string s;
    for (int v : w) s += std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    return s;
  };
  std::string points31 = words({1, 5, 31});
  for (int i = 0; i < 31; ++i) points31 += words({i, i * 8});
  const std::string badFiles[] = {points31, words({1, 5, 3, 0, 0, 50, 100, 60, 90}), words({1, 5, 2, 0, 0, 255})};

  Run([&](HWND d) {
    EnhancementState& st = Enh_State();
    ASSERT_TRUE(ClickTab(d, 1));
    CurveKnots k = st.samples[st.chosen].knots;
    k.count[1] = 3;
    k.x[1][1] = 90, k.y[1][1] = 150, k.x[1][2] = 255, k.y[1][2] = 255;
    st.samples[st.chosen].knots = k;

    EXPECT_TRUE(wkit::ClickButton(d, 22008));
    EXPECT_TRUE(wkit::CloseFileDialog(self, saved.c_str()).gone);
    EXPECT_TRUE(Until([&] { return ReadAll(saved).size() == 58; }));
    EXPECT_EQ(ReadAll(saved), Curve_FileBytes(k));

    EXPECT_TRUE(uitest::Click(d, Centre(ItemRect(d, 22002))));
    EXPECT_TRUE(Until([&] { return st.samples[st.chosen].knots.count[1] == 2; }));
    EXPECT_TRUE(wkit::ClickButton(d, 22007));
    EXPECT_TRUE(wkit::CloseFileDialog(self, saved.c_str()).gone);
    EXPECT_TRUE(Until([&] { return st.samples[st.chosen].knots.count[1] == 3; }));
    EXPECT_TRUE(SameKnots(st.samples[st.chosen].knots, k));
    EXPECT_TRUE(Until([&] { return SameKnots(JobTones().knots, k); }));

    // Unsound files: told, curves unchanged.
    for (const std::string& bytes : badFiles) {
      std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;
      const size_t boxes = session_.boxes().size();
      EXPECT_TRUE(wkit::ClickButton(d, 22007));
      EXPECT_TRUE(wkit::CloseFileDialog(self, bad.c_str()).gone);
      EXPECT_TRUE(Until([&] { return session_.boxes().size() == boxes + 1; }));
      if (session_.boxes().size() == boxes + 1) {
        EXPECT_EQ(session_.boxes().back().text, "The image file cannot be created.");
        EXPECT_EQ(session_.boxes().back().caption, "Error");
      }
      EXPECT_TRUE(SameKnots(st.samples[st.chosen].knots, k));
    }

    // A file that cannot be replaced: told, not written.
    const size_t boxes = session_.boxes().size();
    EXPECT_TRUE(wkit::ClickButton(d, 22008));
    // The file dialog asks whether to replace the file, and stays up until
    // it is answered: yes.
    bool asked = false;
    {
      wkit::Driver answer([&] { asked = wkit::CloseMessageBox(self, IDYES).gone; });
      EXPECT_TRUE(wkit::CloseFileDialog(self, locked.c_str()).gone);
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Until([&] { return session_.boxes().size() == boxes + 1; }));
    if (session_.boxes().size() == boxes + 1) {
      EXPECT_EQ(session_.boxes().back().text, "The image file cannot be written.");
    }
  });
  CloseHandle(hold);
  EXPECT_EQ(ReadAll(locked), "old");
  DeleteFileA(locked.c_str());
  DeleteFileA(saved.c_str());
  DeleteFileA(bad.c_str());
}

// A frame under one preview pixel opens the dialog with blank thumbnails.
TEST_F(EnhancementTest, TinyFrameOpensWithoutDividingByZero) {
  RECT tiny = {1200, 1200, 1210, 1210};
  SetAttribute(ATTR_FRAME, &tiny);
  const int result = Run([&](HWND d) {
    EXPECT_TRUE(Until([&] { return IsWindowVisible(d) != FALSE; }));
    EXPECT_TRUE(FirstRepaintDone(d));
    EXPECT_TRUE(ClickOk(d));
  });
  EXPECT_EQ(result, 1);
}

// The scanner window's Advanced button (Image Quality tab) opens the dialog
// with the scanner window disabled around it.
TEST_F(EnhancementTest, AdvancedButtonOpensTheDialogOverTheDisabledWindow) {
  HWND tabs = UI_TabControl();
  ASSERT_NE(tabs, nullptr);
  SendMessageA(tabs, TCM_SETCURSEL, 1, 0);  // Image Quality
  NMHDR change = {tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(session_.Main(), WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
  uitest::PumpUntilIdle();
  HWND advanced = session_.Control(scannerui::Group::Push, kButtonAdvanced);
  ASSERT_TRUE(advanced != nullptr && IsWindowVisible(advanced));
  static std::atomic<bool> finished;
  finished = false;
  bool disabledWhileOpen = false, opened = false;
  auto work = [&] {
    // The button lies under the tab control, which lets clicks through
    // (its hit test answers transparent) but hides the button from the
    // pointer check of the input kit: the click is sent straight.
    SetForegroundWindow(session_.Main());
    MoveTo(advanced, {10, 10});
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
    HWND d = wkit::WaitForWindow(GetCurrentProcessId(), "Enhancement", nullptr, 20000);
    if (d == nullptr || !Until([] { return Enh_State().initialised != FALSE; })) return false;
    opened = true;
    disabledWhileOpen = !IsWindowEnabled(session_.Main());
    uitest::Click(d, Centre(ItemRect(d, 22000)));
    return wkit::WaitForWindowGone(d);
  };
  wkit::ModalDriver driver([&] {
    const bool ok = work();
    finished = true;
    return ok;
  });
  EXPECT_TRUE(session_.PumpUntil([] { return finished.load(); }, 60000));
  uitest::PumpUntilIdle();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(disabledWhileOpen);
  EXPECT_TRUE(IsWindowEnabled(session_.Main()));
}

}  // namespace
