// The scanner window's explaining parts and job files on the simulated
// scanner: the About window, the help tip under real pointer moves, help
// from the tip, the web link, the job's save-as dialog driven for real, and
// the Scanner Information dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/window_capture.h"
#include "platform/classlib/testing/ui_input.h"
#include "platform/classlib/testing/window_kit.h"
#include "scanner/core/attributes.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/scan_job.h"
#include "scanner/dialogs/dialog_install.h"
#include "scanner/dialogs/scanner_info.h"
#include "scanner/testing/ui_session.h"
#include "scanner/window/about_help.h"
#include "scanner/window/children.h"
#include "scanner/window/controls.h"
#include "scanner/window/dialog_links.h"
#include "scanner/window/job_files.h"
#include "scanner/window/ui_seams.h"

namespace {

using scannerui::Group;
using scannerui::UiSession;

// The pointer moved for real onto `window`'s client point, after checking
// that the point shows that window.
bool MoveTo(HWND window, POINT point) {
  HWND top = GetAncestor(window, GA_ROOT);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ClientToScreen(window, &point);
  if (WindowFromPoint(point) != window) return false;
  INPUT input = {};
  input.type = INPUT_MOUSE;
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  input.mi.dx = (point.x * 65536 + w - 1) / w;
  input.mi.dy = (point.y * 65536 + h - 1) / h;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return SendInput(1, &input, sizeof input) == 1;
}

POINT Centre(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  return {r.right / 2, r.bottom / 2};
}

class HelpFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { Dlg_InstallLinks(); }
  void TearDown() override { ResetDialogLinks(); }
  // The window opens these through its dialog links.
  void Start() {
    ASSERT_TRUE(session_.Open()) << session_.failure;
    ASSERT_TRUE(session_.Enable()) << session_.failure;
    ASSERT_NE(session_.Main(), nullptr);
  }
  bool Pump(const std::function<bool()>& done, DWORD ms) { return uitest::PumpUntil(done, ms); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& b : session_.boxes()) texts.push_back(b.text);
    return texts;
  }

  UiSession session_;
};

bool TipShown() { return IsWindowVisible(g_store.layout.helpWindow) != FALSE; }

// ---- About

// Catches: the About window left open by the enable, placed off centre or
// sized without its frame, and a key or a click elsewhere not closing it.
TEST_F(HelpFilesTest, AboutIsCentredAndAKeyOrAClickElsewhereClosesIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(UI_AboutWindow(), nullptr) << "the enable closes the About window it opened";
  EXPECT_EQ(FindWindowA(kAboutClass, nullptr), nullptr);

  BITMAP picture = {};
  HBITMAP bitmap = LoadBitmapA(LocModule(), MAKEINTRESOURCEA(kAboutPicture));
  ASSERT_NE(bitmap, nullptr);
  GetObjectA(bitmap, sizeof picture, &picture);
  DeleteObject(bitmap);

  ASSERT_EQ(Dialogs().UI_ShowAbout(session_.Main()), 1);
  HWND about = UI_AboutWindow();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(GetWindow(about, GW_OWNER), session_.Main());
  RECT r;
  GetWindowRect(about, &r);
  const int w = picture.bmWidth + 6, h = picture.bmHeight + 6;
  EXPECT_EQ(r.right - r.left, w);
  EXPECT_EQ(r.bottom - r.top, h);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
  EXPECT_EQ(GetCapture(), about);
  session_.Pump(50);
  WindowCapture shot = CaptureWindow(about);
  shot.SaveBmp("about");
  EXPECT_EQ(shot.Pixel(0, 0), RGB(0, 0, 0)) << "frame";
  EXPECT_EQ(shot.Pixel(20, 20), RGB(0, 0, 128)) << "picture at (3, 3)";

  SetForegroundWindow(about);
  SetFocus(about);
  uitest::KeyCombo({'Q'});
  EXPECT_TRUE(Pump([] { return UI_AboutWindow() == nullptr; }, 5000)) << "a key closes it";

  ASSERT_EQ(Dialogs().UI_ShowAbout(session_.Main()), 1);
  about = UI_AboutWindow();
  ASSERT_NE(about, nullptr);
  // A point of the scanner window well away from the About window.
  ASSERT_TRUE(uitest::Click(session_.Main(), {5, 100}));
  EXPECT_TRUE(Pump([] { return UI_AboutWindow() == nullptr; }, 5000)) << "a click elsewhere closes it";
  EXPECT_FALSE(IsWindow(about));
}

// ---- help tip

// Catches: a tip shown at once or never, in the wrong place or size, not
// hidden after its time, not hidden at once when the pointer leaves for the
// scanner window, or shown over the system push buttons.
TEST_F(HelpFilesTest, TipComesAfterASecondBelowThePointerAndGoesLater) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND scale = session_.Control(Group::Option, kOptionScale);
  ASSERT_NE(scale, nullptr);
  ASSERT_TRUE(IsWindowVisible(scale));
  HWND tip = g_store.layout.helpWindow;
  ASSERT_NE(tip, nullptr);

  ASSERT_TRUE(MoveTo(scale, Centre(scale)));
  const DWORD moved = GetTickCount();
  ASSERT_TRUE(Pump(TipShown, 6000)) << "no tip over the scale list";
  const DWORD shown = GetTickCount();
  EXPECT_GE(shown - moved, 900u) << "the tip waits a second";
  EXPECT_EQ(UI_HelpTipHovered(), scale);
  char text[300];
  UI_HelpTipText(scale, text, sizeof text);
  EXPECT_EQ(std::string(text), LocText(20461));  // TipPopScaling
  EXPECT_FALSE(std::string(text).empty());
  POINT cursor;
  GetCursorPos(&cursor);
  RECT r;
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, cursor.x);
  EXPECT_EQ(r.top, cursor.y + 5);
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, g_store.layout.tipFont);
  SIZE size;
  GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  EXPECT_EQ(r.right - r.left, size.cx + 25);
  EXPECT_EQ(r.bottom - r.top, size.cy + 6);
  WindowCapture shot = CaptureWindow(tip);
  shot.SaveBmp("scale_tip");
  EXPECT_EQ(shot.Pixel(3, 2), static_cast<COLORREF>(0xC0FFFF)) << "light yellow while the pointer is on the control";

  ASSERT_TRUE(Pump([] { return !TipShown(); }, 12000)) << "the tip stays";
  EXPECT_GE(GetTickCount() - shown, 3000u) << "the tip goes about four seconds after it came";

  // Another control, then the scanner window itself: the tip goes at once.
  HWND larger = session_.Control(Group::Push, kButtonScaleLarger);
  ASSERT_TRUE(MoveTo(larger, Centre(larger)));
  ASSERT_TRUE(Pump(TipShown, 6000)) << "no tip over the larger-scale button";
  ASSERT_TRUE(MoveTo(session_.Main(), {5, 100}));
  EXPECT_TRUE(Pump([] { return !TipShown(); }, 300)) << "the tip stays over the scanner window";
  // And a command hides it.
  ASSERT_TRUE(MoveTo(larger, {2, 2}));
  ASSERT_TRUE(Pump(TipShown, 6000));
  Dialogs().UI_HideHelpTip();
  EXPECT_FALSE(TipShown());

  // The system push buttons name nothing.
  HWND previewButton = session_.Control(Group::Push, kButtonPreview);
  ASSERT_NE(previewButton, nullptr);
  ASSERT_TRUE(MoveTo(previewButton, Centre(previewButton)));
  // Every tip is about the control it was armed for (a second later).
  ASSERT_TRUE(uitest::PumpUntilIdle());
  EXPECT_NE(UI_HelpTipHovered(), previewButton) << "a tip armed over the Preview button";
  EXPECT_FALSE(TipShown()) << "a tip over the Preview button";
}

// Catches: a click on the tip that opens help for the wrong context, or
// without the help file of bvds32.ini's default.
TEST_F(HelpFilesTest, ClickOnTheTipOpensTheControlsHelp) {
  wkit::HelpCatcher catcher;
  ASSERT_NO_FATAL_FAILURE(Start());
  CurrentTab = 1;
  UI_ShowTabControls();
  HWND highlight = session_.Control(Group::Slider, kSliderHighlight);
  ASSERT_TRUE(IsWindowVisible(highlight));
  ASSERT_TRUE(MoveTo(highlight, {20, 3}));
  ASSERT_TRUE(Pump(TipShown, 6000));
  HWND tip = g_store.layout.helpWindow;
  ASSERT_TRUE(uitest::Click(tip, Centre(tip)));
  ASSERT_TRUE(Pump([&] { return !catcher.Requests().empty(); }, 5000)) << "no help request";
  EXPECT_FALSE(TipShown());
  const wkit::HelpRequest got = catcher.Requests().front();
  EXPECT_EQ(got.command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(got.data, 2000u);
  EXPECT_NE(got.file.find("fotivo.hlp"), std::string::npos) << got.file;
}

// ---- web link

// Catches: the web link opening a fixed address instead of the localised one.
TEST_F(HelpFilesTest, WebLinkOpensTheLocalisedAddress) {
  // A scheme whose command writes the address it was given to a file.
  const std::string record = session_.windows().File("link.txt");
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  const std::string command = std::string(system) + "\\cmd.exe /c echo %1> \"" + record + "\"";
  constexpr char kKey[] = "k940helplink\\shell\\open\\command";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, kKey, REG_SZ, command.c_str(), static_cast<DWORD>(command.size())),
            ERROR_SUCCESS);
  // The localisation file names the address.
  const std::string loc = session_.windows().File("Fotivo.loc");
  std::ifstream in(loc);
  std::stringstream rewritten;
  for (std::string line; std::getline(in, line);) {
    rewritten << (line.rfind("TxtWeb", 0) == 0 ? "TxtWeb k940helplink:corvane" : line) << "\n";
  }
  in.close();
  std::ofstream(loc) << rewritten.str();
  ASSERT_NO_FATAL_FAILURE(Start());

  EXPECT_EQ(Dialogs().UI_OpenWebLink(), 1);
  std::string got;
  EXPECT_TRUE(WaitUntil(10000, [&] {
    std::ifstream f(record);
    std::getline(f, got);
    return got.find("k940helplink:corvane") != std::string::npos;
  })) << got;
  RegDeleteKeyA(HKEY_CLASSES_ROOT, kKey);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "k940helplink\\shell\\open");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "k940helplink\\shell");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "k940helplink");
}

// ---- save-as

TEST(SaveAsNames, KindExtensionAndReplacement) {
  EXPECT_EQ(UI_KindExtension("TIFF (*.TIF)"), "tif");
  EXPECT_EQ(UI_KindExtension("Photoshop 2.5 (*.PSD)"), "psd");
  EXPECT_EQ(UI_KindExtension("no pattern"), "");
  struct Case {
    const char *name, *want;
  } cases[] = {
      {"scan0001.bmp", "scan0001.tif"},
      {"scan0001", "scan0001.tif"},
      {"D:\\scans.v2\\scan", "D:\\scans.v2\\scan.tif"},  // a dot in the folder is no extension
      {"D:\\scans.v2\\a.b.bmp", "D:\\scans.v2\\a.b.tif"},
      {"C:scan", "C:scan.tif"},
  };
  for (const Case& c : cases) EXPECT_EQ(UI_ReplaceExtension(c.name, "tif"), c.want) << c.name;
  char out[64];
  UI_PathFolder("C:\\a\\b.tif", out);
  EXPECT_STREQ(out, "C:\\a\\");
  UI_PathFolder("b.tif", out);
  EXPECT_STREQ(out, "");
  UI_PathFileName("C:\\a\\b.tif", out);
  EXPECT_STREQ(out, "b.tif");
  UI_PathFileName("b.tif", out);
  EXPECT_STREQ(out, "b.tif");
}

BOOL CALLBACK IsSaveDialog(HWND w, LPARAM out) {
  if (IsWindowVisible(w) && GetDlgItem(w, kSaveKindList) && GetDlgItem(w, kSaveNameField)) {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

// The save dialog of the scanner window's thread, once it is up.
HWND FindSaveDialog() {
  HWND found = nullptr;
  const DWORD thread = GetWindowThreadProcessId(g_store.layout.mainWindow, nullptr);
  WaitUntil(10000, [&] {
    EnumThreadWindows(thread, IsSaveDialog, reinterpret_cast<LPARAM>(&found));
    return found != nullptr;
  });
  return found;
}

std::vector<std::string> Kinds(HWND dialog) {
  std::vector<std::string> kinds;
  HWND list = GetDlgItem(dialog, kSaveKindList);
  const int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[128] = {};
    SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    kinds.push_back(text);
  }
  return kinds;
}

std::string NameField(HWND dialog) {
  char text[300] = {};
  GetDlgItemTextA(dialog, kSaveNameField, text, sizeof text);
  return text;
}

// Picks kind `index` as a user would (selection and its notification) and
// waits until the name field settles on `want`; the name it shows.
std::string PickKind(HWND dialog, int index, const std::string& want) {
  HWND list = GetDlgItem(dialog, kSaveKindList);
  SendMessageA(list, CB_SETCURSEL, index, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kSaveKindList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  WaitUntil(5000, [&] { return NameField(dialog) == want; });
  return NameField(dialog);
}

struct SeenDialog {
  std::vector<std::string> kinds;
  int selected = -1;
  std::string name;
  std::vector<std::string> renamed;
};

class SaveAsTest : public HelpFilesTest {
 protected:
  ScanJob* Job(LONG mode, LONG format, const char* name) {
    ScanJob* job = CurrentJob();
    job->settings.UScMd = mode;
    job->fileFormat = format;
    strcpy(job->fileName, name);
    snprintf(job->folder, sizeof job->folder, "%s\\", session_.windows().path().c_str());
    return job;
  }
  // Runs the dialog for the job; `steps` runs on a helper thread with the
  // dialog, after what it opened with was read, and returns whether it
  // ended the dialog.
  int Run(ScanJob* job, SeenDialog* seen, const std::function<bool(HWND)>& steps) {
    int result = -1;
    {
      wkit::ModalDriver driver([&] {
        HWND dialog = FindSaveDialog();
        if (dialog == nullptr) return false;
        WaitUntil(3000, [&] { return !NameField(dialog).empty(); });
        seen->kinds = Kinds(dialog);
        seen->selected = static_cast<int>(SendDlgItemMessageA(dialog, kSaveKindList, CB_GETCURSEL, 0, 0));
        seen->name = NameField(dialog);
        return steps(dialog);
      });
      result = Dialogs().UI_SaveJobAs(session_.Main(), job);
    }
    return result;
  }
  static bool Cancel(HWND dialog) { return wkit::ClickButton(dialog, IDCANCEL); }
  static bool Ok(HWND dialog, const std::string& name) {
    SetDlgItemTextA(dialog, kSaveNameField, name.c_str());
    return wkit::ClickButton(dialog, IDOK);
  }
};

// Catches: kinds the scan mode cannot be saved as offered, and a JPEG job
// of a mode without JPEG opened on no kind or with its old extension.
TEST_F(SaveAsTest, KindsFollowTheScanMode) {
  ASSERT_NO_FATAL_FAILURE(Start());
  SeenDialog seen;
  ScanJob* job = Job(2082, 1, "scan0001.TIF");
  EXPECT_EQ(Run(job, &seen, Cancel), 0);
  EXPECT_EQ(seen.kinds, (std::vector<std::string>{"TIFF (*.TIF)", "Photoshop 2.5 (*.PSD)"}));
  EXPECT_EQ(seen.selected, 0);

  job = Job(2084, 5, "scan0001.JPG");
  seen = {};
  EXPECT_EQ(Run(job, &seen, Cancel), 0);
  EXPECT_EQ(seen.kinds, (std::vector<std::string>{"Bitmap (*.BMP)", "TIFF (*.TIF)", "PCX (*.PCX)",
                                                  "Photoshop 2.5 (*.PSD)"}));
  EXPECT_EQ(seen.selected, 0);
  EXPECT_EQ(seen.name, "scan0001.BMP");
  EXPECT_EQ(job->fileFormat, 5) << "cancelled: nothing changed";
  EXPECT_STREQ(job->fileName, "scan0001.JPG");
}

// Catches: a kind change that leaves the dialog's pattern in the name field
// (the dialog writes it after the hook), and an extension put into a dotted
// folder's name.
TEST_F(SaveAsTest, KindChangeRewritesTheTypedName) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ScanJob* job = Job(2084, 0, "scan0001.bmp");
  SeenDialog seen;
  EXPECT_EQ(Run(job, &seen,
                [&](HWND dialog) {
                  seen.renamed.push_back(PickKind(dialog, 1, "scan0001.tif"));
                  SetDlgItemTextA(dialog, kSaveNameField, "scan0001");
                  seen.renamed.push_back(PickKind(dialog, 1, "scan0001.tif"));
                  SetDlgItemTextA(dialog, kSaveNameField, "D:\\scans.v2\\scan");
                  seen.renamed.push_back(PickKind(dialog, 2, "D:\\scans.v2\\scan.pcx"));
                  return Cancel(dialog);
                }),
            0);
  EXPECT_EQ(seen.name, "scan0001.bmp");
  EXPECT_EQ(seen.renamed,
            (std::vector<std::string>{"scan0001.tif", "scan0001.tif", "D:\\scans.v2\\scan.pcx"}));
}

// Catches: a name another job has taken over, and an over-long name cut to
// another file's name; both refused with the kind kept.
TEST_F(SaveAsTest, TakenOrOverLongNamesAreRefusedWithTheKindKept) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ScanJob* job = Job(kModeRgb, 0, "mine.BMP");
  const std::string folder = job->folder;
  ScanJob* other = NewJob(FALSE);
  ASSERT_NE(other, nullptr);
  strcpy(other->fileName, "taken.tif");
  strcpy(other->folder, folder.c_str());
  SetAttribute(ATTR_CURRENT_JOB, &job);

  struct Case {
    std::string name;
    int kind;
    int message;
  } cases[] = {
      {folder + "taken.tif", 1, 21076},                          // MsgJobNameExist
      {folder + std::string(40, 'n') + ".pcx", 2, 21291},        // MsgErrorOpenFile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int beeps = UI_BeepCount();
    const size_t boxes = session_.boxes().size();
    SeenDialog seen;
    EXPECT_EQ(Run(job, &seen,
                  [&](HWND dialog) {
                    const std::string typed = c.name.substr(0, c.name.rfind('.'));
                    SetDlgItemTextA(dialog, kSaveNameField, typed.c_str());
                    PickKind(dialog, c.kind, c.name);
                    return Ok(dialog, c.name);
                  }),
              1);
    EXPECT_EQ(job->fileFormat, c.kind) << "the kind is kept";
    EXPECT_STREQ(job->fileName, "mine.BMP");
    EXPECT_EQ(job->folder, folder);
    EXPECT_EQ(UI_BeepCount(), beeps + 1);
    ASSERT_EQ(session_.boxes().size(), boxes + 1);
    EXPECT_EQ(session_.boxes().back().text, LocText(c.message));
    EXPECT_EQ(session_.boxes().back().caption, LocText(21002));
    job->fileFormat = 0;
  }
}

// Catches: the JPEG kind asking for options the module has no dialog for,
// or the chosen name and folder not taken.
TEST_F(SaveAsTest, JpegAndOkSavesUnderTheChosenName) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Dlg_JpegOption(session_.Main()), -1) << "no JPEG option template";
  ScanJob* job = Job(kModeRgb, 0, "scan0001.BMP");
  const LONG jpegOption = job->jpegOption;
  const std::string folder = job->folder;
  SeenDialog seen;
  EXPECT_EQ(Run(job, &seen,
                [&](HWND dialog) {
                  PickKind(dialog, 5, "scan0001.jpg");
                  return Ok(dialog, folder + "photo.jpg");
                }),
            1);
  EXPECT_EQ(seen.kinds.size(), 6u);
  EXPECT_EQ(job->fileFormat, 5);
  EXPECT_STREQ(job->fileName, "photo.jpg");
  EXPECT_EQ(job->folder, folder);
  EXPECT_EQ(job->jpegOption, jpegOption);
  EXPECT_TRUE(session_.boxes().empty());
}

// ---- scanner information

INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Catches: scan-mode lines in the wrong order or for the wrong bits, and
// sizes not in inches of the scanner's base resolution.
TEST_F(HelpFilesTest, ScannerInformationShowsTheScannersModesAndLimits) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string bw = LocText(22061), gray = LocText(22045), onePass = LocText(21013), threePass = LocText(21012);
  struct Case {
    BYTE flags;
    std::string lines;
  } cases[] = {
      {0x0B, bw + "\n" + gray + "\n" + onePass + "\n"},
      {0x0C, onePass + "\n"},
      {0x04, threePass + "\n"},
      {0x00, ""},
  };
  ScannerInfo info = g_store.info;
  strcpy(reinterpret_cast<char*>(info.block5.bytes), "V1.23");
  HWND dialog = LocCreateDialog(LocModule(), "IDD_SCANNER_INFO", nullptr, QuietDialogProc);
  ASSERT_NE(dialog, nullptr);
  auto text = [&](int id) {
    char t[300] = {};
    GetDlgItemTextA(dialog, id, t, sizeof t);
    return std::string(t);
  };
  for (const Case& c : cases) {
    info.caps.colorFlags = c.flags;
    Dlg_FillScannerInfo(dialog, &info);
    EXPECT_EQ(text(kInfoScanModes), c.lines) << static_cast<int>(c.flags);
  }
  EXPECT_EQ(text(kInfoDriverVersion), "V1.23");
  const double base = info.caps.baseResolution;
  ASSERT_GT(base, 0);
  char want[128];
  snprintf(want, sizeof want, "%.2f x %.2f %s ", GetAttrInt(ATTR_MAX_WIDTH) / base, GetAttrInt(ATTR_MAX_HEIGHT) / base,
           LocText(20061).c_str());
  EXPECT_EQ(text(kInfoMaxArea), want);
  snprintf(want, sizeof want, "%d %s", static_cast<int>(GetAttrInt(ATTR_MAX_DPI)), LocText(20261).c_str());
  EXPECT_EQ(text(kInfoMaxResolution), want);
  DestroyWindow(dialog);

  // The dialog itself: localised caption and labels, centred, OK ends it.
  std::string caption, label;
  RECT placed = {};
  int result = -1;
  {
    wkit::ModalDriver driver([&] {
      HWND shown = nullptr;
      if (!WaitUntil(10000, [&] { return (shown = FindWindowA(nullptr, LocText(22240).c_str())) != nullptr; })) return false;
      WaitUntil(2000, [&] { return IsWindowVisible(shown) != FALSE; });
      caption = wkit::WindowText(shown);
      label = wkit::WindowText(GetDlgItem(shown, 22248));
      GetWindowRect(shown, &placed);
      return wkit::ClickButton(shown, 22000);
    });
    result = Dialogs().Dlg_ScannerInfo();
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(caption, LocText(22240));
  EXPECT_EQ(label, LocText(22248));
  EXPECT_EQ(placed.left, (GetSystemMetrics(SM_CXFULLSCREEN) - (placed.right - placed.left)) / 2);
  EXPECT_EQ(placed.top, (GetSystemMetrics(SM_CYFULLSCREEN) - (placed.bottom - placed.top)) / 2);
}

}  // namespace
