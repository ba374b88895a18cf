// The Summary page: the current settings under three headings, a picture,
// and a button that starts the properties program (or brings its window
// forward while it runs). Alone in a sheet it hides the sheet and starts the
// program at once.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driverui/devmode_ops.h"
#include "driverui/guarded_alloc.h"
#include "driverui/library.h"
#include "driverui/property_sheets.h"

namespace driverui {

namespace {

enum FontFlags : BYTE { kItalic = 1, kUnderline = 2, kStrikeOut = 4, kBold = 8 };

// One row of the page's table. The row's index is also the index in fonts_, so OnDestroy can find
// the control a font was given to. A row with no text, flags or height changes nothing.
struct SummaryText {
  UINT textId;  // 0: none
  int control;
  BYTE fontFlags;
  BYTE heightTenths;  // 0: the dialog's own height
};

// The page's texts and fonts, applied in this order.
constexpr SummaryText kSummaryTextTable[26] = {
    {1016, 1020, 0, 0},  {1015, 1011, 0, 0},  {1017, 1021, kUnderline | kBold, 10},
    {1033, 1024, 0, 0},  {1034, 1025, 0, 0},  {1035, 1026, 0, 0},
    {1036, 1027, 0, 0},  {1037, 1028, 0, 0},  {1038, 1029, 0, 0},
    {1018, 1022, kUnderline | kBold, 10},     {1039, 1030, 0, 0},
    {1040, 1031, 0, 0},  {1041, 1032, 0, 0},  {1019, 1023, kUnderline | kBold, 10},
    {0, 1002, 0, 0},     {0, 1003, 0, 0},     {0, 1004, 0, 0},
    {0, 1005, 0, 0},     {0, 1009, 0, 0},     {0, 1006, 0, 0},
    {0, 1007, 0, 0},     {0, 1012, 0, 0},     {0, 1010, 0, 0},
    {0, 1008, 0, 0},     {0, 1020, 0, 0},     {0, 1011, 0, 0},
};

constexpr UINT kTextPortrait = 1370, kTextLandscape = 1371, kTextYes = 1401, kTextNo = 1402, kTextNoStyle = 1403;

// The codes don't map in order: 2 gives 1353 and 3 gives 1352. Code 1 and unknown codes get the
// default, 1350.
UINT ColorTypeText(WORD colorType) {
  switch (colorType) {
    case 0: return 1351;
    case 2: return 1353;
    case 3: return 1352;
    default: return 1350;
  }
}

UINT HalftoneText(WORD halftone) {
  switch (halftone) {
    case 2: return 1343;
    case 4: return 1341;
    case 8: return 1342;
    default: return 1340;
  }
}

// Takes at most max bytes, so a name that fills its field without a terminator is not read past
// its end. The first conversion call returns the length with the terminator, which the last resize
// drops: "abc" gives 4, then 3 characters. A failed conversion gives an empty string.
std::wstring Widen(const char* text, size_t max) {
  std::string narrow(text, strnlen(text, max));
  int size = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, wide.data(), size);
  wide.resize(static_cast<size_t>(size) - 1);
  return wide;
}

// A resolution name broken before its first "(" (when one follows the
// first character), so the detail goes on a line of its own.
std::wstring BrokenBeforeParenthesis(std::wstring text) {
  // "600 dpi (fast)" has its parenthesis at index 8 and is broken there. Searching from 1 avoids
  // an empty first line when the name begins with "(".
  size_t open = text.find(L'(', 1);
  if (open != std::wstring::npos) text.insert(open, L"\r\n");
  return text;
}

}  // namespace

// No window exists yet. This loads what Available needs to answer before the page is added;
// without the string library title_ stays empty.
SummaryPage::SummaryPage(DriverPropertySheet* sheet) : DriverPage(kDialogSummaryPage, sheet) {
  module_ = Library().module;
  strings_ = LoadLibraryA(kSummaryStringLibrary);
  if (strings_) LoadStringW(strings_, kTextSummaryTitle, title_, 260);
}

// The fonts are not released here but in OnDestroy, while the controls that use them still exist.
SummaryPage::~SummaryPage() {
  Forget(&process_);
  if (picture_) DeleteObject(picture_);
  if (strings_) FreeLibrary(strings_);
}

// LoadStringW returns the number of characters copied, so an empty button text counts as missing
// too.
bool SummaryPage::Available() const {
  wchar_t text[260];
  return module_ && strings_ &&
         FindResourceA(module_, MAKEINTRESOURCEA(kDialogSummaryPage), MAKEINTRESOURCEA(5) /*RT_DIALOG*/) &&
         LoadStringW(strings_, kTextSummaryButton, text, 260) > 0;
}

BOOL SummaryPage::OnInitDialog() {
  HWND sheet = sheetWindow();
  bool alone;
  // A sheet without a parent or owner window counts as alone without asking OnlyPage. It becomes a
  // tool window, which gets no taskbar button.
  if (sheet && GetParent(sheet)) {
    alone = OnlyPage();
  } else {
    if (sheet) SetWindowLongPtrA(sheet, GWL_EXSTYLE, GetWindowLongPtrA(sheet, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    alone = true;
  }
  // If hiding fails, the page is set up as a visible one. When it succeeds, Prepare is skipped and
  // hidden_ makes OnPropertiesResult close the sheet later, as the user has no visible button to
  // do it.
  if (alone && HideSheet()) {
    hidden_ = true;
    OnCommand(kSummaryPropertiesButton, BN_CLICKED);
    return TRUE;
  }
  hidden_ = false;
  Prepare();
  return TRUE;
}

void SummaryPage::Prepare() {
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0));
  LOGFONTW base = {};
  // WM_GETFONT answers null when the dialog uses the system font, so the default GUI font then
  // serves as the base.
  if (!dialogFont || !GetObjectW(dialogFont, sizeof base, &base)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base);
  for (int i = 0; i < 26; ++i) {
    const SummaryText& row = kSummaryTextTable[i];
    HWND control = GetDlgItem(window_, row.control);
    if (row.fontFlags || row.heightTenths) {
      LOGFONTW font = base;
      font.lfItalic = (row.fontFlags & kItalic) != 0;
      font.lfUnderline = (row.fontFlags & kUnderline) != 0;
      font.lfStrikeOut = (row.fontFlags & kStrikeOut) != 0;
      if (row.fontFlags & kBold) font.lfWeight = FW_BOLD;
      // Tenths of the dialog font's height: 10 keeps it, while 15 would turn -12 into -18. The
      // sign is kept.
      if (row.heightTenths) font.lfHeight = base.lfHeight * row.heightTenths / 10;
      fonts_[i] = CreateFontIndirectW(&font);
      // WM_SETFONT does not hand over ownership; the handle stays in fonts_ until OnDestroy
      // deletes it.
      if (fonts_[i] && control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[i]), TRUE);
    }
    if (row.textId) SetText(row.control, row.textId);
  }
  // The picture is drawn at the first paint, when the page has its final
  // background (a themed page gets it only after its creation).
  InvalidateRect(window_, nullptr, TRUE);
}

void SummaryPage::SetText(int control, UINT textId) {
  // Zero-filled, so a missing library or text blanks the control.
  wchar_t text[260] = {};
  if (strings_) LoadStringW(strings_, textId, text, 260);
  SetDlgItemTextW(window_, control, text);
}

// Converts the working record to its narrow form and looks the codes up in the model. Codes that
// the model doesn't list leave their control empty.
void SummaryPage::ShowValues() {
  const ModelData* model = Library().model;
  if (!model || !window_) return;
  EXTDEVMODE dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
  std::wstring paper, media, resolution;
  {
    // The lock covers the conversion and the lookups. The names are copied into strings, so the
    // controls can be filled after it is released.
    LibraryLock lock;
    ExtDevmodeFromWide(*model, *devMode_, &dm);
    const PublicDevModeA& p = dm.dmPublic;
    // A custom size is shown by its form name; without one it is looked up by code like other
    // papers.
    if (p.dmPaperSize == kPaperCustom && p.dmFormName[0]) {
      paper = Widen(reinterpret_cast<const char*>(p.dmFormName), sizeof p.dmFormName);
    } else if (const PaperEntry* entry = model->PaperByCode(p.dmPaperSize)) {
      paper = std::wstring(entry->name, wcsnlen(entry->name, 64));
    }
    for (const MediaEntry& m : model->media())
      if (m.code == p.dmMediaType) {
        media = Widen(m.name, sizeof m.name);
        break;
      }
    if (const ResolutionEntry* r = model->ResolutionByDmres(dm.dmQuality))
      resolution = BrokenBeforeParenthesis(Widen(r->name, sizeof r->name));
  }
  const PublicDevModeA& p = dm.dmPublic;
  SetDlgItemTextW(window_, 1002, paper.c_str());
  SetDlgItemTextW(window_, 1003, media.c_str());
  SetText(1004, p.dmOrientation == DMORIENT_PORTRAIT ? kTextPortrait : kTextLandscape);
  SetText(1005, p.dmCollate ? kTextYes : kTextNo);
  wchar_t copies[16];
  std::swprintf(copies, 16, L"%d", static_cast<int>(p.dmCopies));
  SetDlgItemTextW(window_, 1009, copies);
  SetText(1010, dm.dmReverseOrder ? kTextYes : kTextNo);
  SetText(1006, ColorTypeText(dm.dmColorType));
  SetText(1007, HalftoneText(dm.dmHalftone));
  SetDlgItemTextW(window_, 1012, resolution.c_str());
  const tag_DMLayout& layout = dm.dmLayout;
  // The style name is read only when the layout block states exactly the expected size; otherwise
  // the "no style" text is shown.
  if (layout.dwSize == sizeof(tag_DMLayout) && layout.szStyleName[0])
    SetDlgItemTextW(window_, 1008, Widen(layout.szStyleName, sizeof layout.szStyleName).c_str());
  else
    SetText(1008, kTextNoStyle);
}

// The library's picture on the page's own background, centred in control
// 1013: the colour of its top-left pixel is transparent, unless that is white
// or black, in which case green (0, 128, 0) is.
void SummaryPage::DrawPicture() {
  HWND control = GetDlgItem(window_, kSummaryPicture);
  HBITMAP source = LoadBitmapA(module_, MAKEINTRESOURCEA(kBitmapSummary));
  if (!control || !source) {
    if (source) DeleteObject(source);
    return;
  }
  BITMAP info = {};
  GetObjectA(source, sizeof info, &info);
  RECT area;
  GetClientRect(control, &area);
  HDC screen = GetDC(window_);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and
  // would yield another one.
  HBITMAP composed = CreateCompatibleBitmap(screen, area.right, area.bottom);
  HGDIOBJ oldFrom = SelectObject(from, source);
  HGDIOBJ oldTo = SelectObject(to, composed);
  // The background the page gives its static controls (a themed page is not
  // the dialog colour).
  HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageA(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(to),
                                                           reinterpret_cast<LPARAM>(control)));
  // The brush belongs to whoever answered the message, so it is not deleted here.
  FillRect(to, &area, background ? background : GetSysColorBrush(COLOR_BTNFACE));
  COLORREF key = GetPixel(from, 0, 0);
  if (key == RGB(255, 255, 255) || key == RGB(0, 0, 0)) key = RGB(0, 128, 0);
  // Centring: a 120 pixel picture in a 200 pixel control starts at 40. A 260 pixel one would start
  // at -30 and is moved to 0, so its right side is cut off.
  int x = (area.right - info.bmWidth) / 2, y = (area.bottom - info.bmHeight) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  BOOL drawn = GdiTransparentBlt(to, x, y, info.bmWidth, info.bmHeight, from, 0, 0, info.bmWidth, info.bmHeight, key);
  // The bitmaps must leave their contexts before the contexts go: a selected bitmap can't be
  // deleted, nor given to the control for use.
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(window_, screen);
  DeleteObject(source);
  // picture_ is left as it was, so after a failed first attempt the next paint tries again.
  if (!drawn) {
    DeleteObject(composed);
    return;
  }
  HBITMAP old = reinterpret_cast<HBITMAP>(
      SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(composed)));
  if (old && old != composed) DeleteObject(old);
  if (picture_) DeleteObject(picture_);
  picture_ = composed;
  ShowWindow(control, SW_SHOW);
}

BOOL SummaryPage::OnCommand(WORD id, WORD code) {
  if (id != kSummaryPropertiesButton || code != BN_CLICKED) return FALSE;
  // A nonzero process id means the program was started from here. If no window is found for it,
  // the program is started again.
  if (process_.dwProcessId) {
    if (HWND running = FindProcessWindow(process_.dwProcessId)) {
      SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
      SetForegroundWindow(running);
      return TRUE;
    }
  }
  LaunchProperties(&ui_, &process_);
  return TRUE;
}

BOOL SummaryPage::OnNotify(UINT_PTR, UINT code) {
  switch (code) {
    case PSN_SETACTIVE:
      *result_ = TRUE;
      // Read anew at each activation, so the page shows the working record as it is at that
      // moment.
      ShowValues();
      return TRUE;
    case PSN_APPLY:
      ApplySheet(&ui_, &process_);
      return TRUE;
    case PSN_RESET:
      *result_ = TRUE;
      ui_.CloseLaunchedWindow(&process_);
      return TRUE;
    default:
      return FALSE;
  }
}

// OK and Cancel forget the process. Apply keeps it, so the button can still bring the program's
// window forward and further results can follow. After Cancel a hidden sheet is closed through its
// OK button too; the FALSE in the result flag carries the cancellation.
BOOL SummaryPage::OnPropertiesResult(WPARAM result) {
  switch (result) {
    case kResultOk:
      Forget(&process_);
      *result_ = TRUE;
      if (hidden_) PressSheetOk();
      owner_->ReadBackDevmode(ui_.GetTempFile());
      ShowValues();
      return TRUE;
    case kResultApply:
      *result_ = TRUE;
      owner_->ReadBackDevmode(ui_.GetTempFile());
      ShowValues();
      return TRUE;
    case kResultCancel:
      Forget(&process_);
      *result_ = FALSE;
      if (hidden_) PressSheetOk();
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL SummaryPage::OnPaint() {
  PAINTSTRUCT paint;
  BeginPaint(window_, &paint);
  // Drawn once: the static control keeps the composed bitmap and repaints itself from it.
  if (!picture_ && !hidden_) DrawPicture();
  EndPaint(window_, &paint);
  return TRUE;
}

BOOL SummaryPage::OnDestroy() {
  for (int i = 0; i < 26; ++i) {
    if (!fonts_[i]) continue;
    // The control gets a stock font first, so that it never holds a deleted one. Clearing the
    // entry makes a second call harmless.
    if (HWND control = GetDlgItem(window_, kSummaryTextTable[i].control))
      SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), FALSE);
    DeleteObject(fonts_[i]);
    fonts_[i] = nullptr;
  }
  return FALSE;
}

}  // namespace driverui
