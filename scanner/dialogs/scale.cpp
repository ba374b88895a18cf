// The Custom Scaling dialog and its unit helpers.
#include "scanner/dialogs/scale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/dialogs/dialog_basics.h"
#include "scanner/window/frame.h"
#include "scanner/window/helpers.h"
#include "scanner/window/ui_seams.h"

using namespace dialog_basics;

namespace {

constexpr int kUnitNameInch = 20138;  // MenuSettingUnitInch; cm .. percent follow
// Unit numbers run from 0 to 6 and equal the positions in the two unit lists, so a list selection
// can be used directly as a unit.
constexpr int kPercent = 6;
constexpr float kInchPerUnit = 0.00083333335f;
constexpr int kWidthField = 242, kWidthList = 243, kHeightField = 247, kHeightList = 248, kLockButton = 231;

// What the dialog found when it opened. Edits go straight into the attributes while the user
// types, so Cancel depends on this copy to put the old values back.
struct ScaleState {
  LONG opening[5];  // scale, width unit, height unit, lock, width leads
  float openingX, openingY;
  float d;          // the job's resolution
  float frameW, frameH;  // inches
  BOOL modified;
};
ScaleState g_scale;

int ListUnit(HWND dialog, int list) {
  LRESULT k = SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0);
  // A list without a selection answers a negative value, which is taken as percent.
  return k < 0 ? kPercent : static_cast<int>(k);
}

// The id names both the string and the control that shows it. The size comes from the current job
// as it stands, so the job's scale must be set before the call.
void CaptionWithSize(HWND dialog, int id) {
  char text[128];
  LoadLocString(id, text, sizeof text);
  char size[32];
  UI_FormatJobSize(CurrentJob(), size, sizeof size);
  strncat(text, size, sizeof text - strlen(text) - 1);
  SetDlgItemTextA(dialog, id, text);
}

void ShowOriginal(HWND dialog, int id, float inches, int unit) {
  HWND readout = GetDlgItem(dialog, id);
  // The target unit comes before the source unit in this call: the length goes from inches (0) to
  // unit, with the same length as its base for percentages.
  Unit_ShowValue(readout, Unit_Convert(inches, unit, 0, inches, g_scale.d), unit);
  char text[96], name[48];
  // At most 47 characters are read into a buffer of 96, so the blank appended below has room.
  GetWindowTextA(readout, text, 48);
  LoadLocString(kUnitNameInch + unit, name, sizeof name);
  strcat(text, " ");
  strncat(text, name, sizeof text - strlen(text) - 1);
  SetWindowTextA(readout, text);
}

// Rewrites a field from the job's value in its unit, shown in the list's unit.
void ShowOutput(HWND dialog, BOOL width) {
  ScanJob* job = CurrentJob();
  if (!job) return;
  float v = width ? job->settings.UXScale : job->settings.UYScale;
  int from = width ? job->settings.UWidthUnitId : job->settings.UHeightUnitId;
  // The list decides how the value is shown; the job keeps its number in its own unit.
  int to = ListUnit(dialog, width ? kWidthList : kHeightList);
  float base = width ? g_scale.frameW : g_scale.frameH;
  Unit_ShowValue(GetDlgItem(dialog, width ? kWidthField : kHeightField), Unit_Convert(v, to, from, base, g_scale.d), to);
}

void InitScale(HWND dialog) {
  CaptionFrom(dialog, 22150);
  CentreOnScreen(dialog);
  for (int list : {kWidthList, kHeightList}) {
    for (int u = 0; u <= kPercent; ++u) {
      char name[48];
      LoadLocString(kUnitNameInch + u, name, sizeof name);
      SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
  }
  // The copy must be complete before the scale of the job is changed further down, or Cancel would
  // restore the dialog's own values.
  g_scale.opening[0] = GetAttrInt(ATTR_SCALE);
  g_scale.opening[1] = GetAttrInt(ATTR_WIDTH_UNIT);
  g_scale.opening[2] = GetAttrInt(ATTR_HEIGHT_UNIT);
  g_scale.opening[3] = GetAttrInt(ATTR_LOCK_RATIO);
  g_scale.opening[4] = GetAttrInt(ATTR_SCALE_WIDTH_LEADS);
  GetAttribute(ATTR_X_SCALE, &g_scale.openingX);
  GetAttribute(ATTR_Y_SCALE, &g_scale.openingY);
  g_scale.modified = FALSE;
  ScanJob* job = CurrentJob();
  g_scale.d = static_cast<float>(GetJobResolution(job));
  RECT frame{};
  GetAttribute(ATTR_FRAME, &frame);
  // From 1/1200 inch to inches: 10200 units become 8.5.
  g_scale.frameW = (frame.right - frame.left) * kInchPerUnit;
  g_scale.frameH = (frame.bottom - frame.top) * kInchPerUnit;
  // Set to 100 % for the caption of the original size, then to custom scaling for the output
  // caption. The job stays on custom from there on, until RestoreOpening puts the old scale back.
  if (job) job->settings.UScaleId = kScale100;
  CaptionWithSize(dialog, 22151);
  int unit = Unit_FromCommand(GetAttrInt(ATTR_UNIT));
  ShowOriginal(dialog, 234, g_scale.frameW, unit);
  ShowOriginal(dialog, 237, g_scale.frameH, unit);
  if (job) job->settings.UScaleId = kScaleCustom;
  CaptionWithSize(dialog, 22154);
  // Percent must be selected before ShowOutput, which asks the lists for the unit. Both lists are
  // then disabled, so the unit stays percent while the dialog is open.
  SendDlgItemMessageA(dialog, kWidthList, CB_SETCURSEL, kPercent, 0);
  SendDlgItemMessageA(dialog, kHeightList, CB_SETCURSEL, kPercent, 0);
  ShowOutput(dialog, TRUE);
  ShowOutput(dialog, FALSE);
  EnableWindow(GetDlgItem(dialog, kWidthList), FALSE);
  EnableWindow(GetDlgItem(dialog, kHeightList), FALSE);
}

// A typed change of an output field (or, with `force`, a corrected one).
void OnScaleField(HWND dialog, BOOL width, BOOL force) {
  int field = width ? kWidthField : kHeightField;
  if (!force && !FieldModified(dialog, field)) return;
  int list = width ? kWidthList : kHeightList;
  int unit = ListUnit(dialog, list);
  char text[32];
  GetDlgItemTextA(dialog, field, text, sizeof text);
  if (!UI_FilterNumericText(text, unit == 3 || unit == kPercent)) {
    UI_Beep();
    SetFieldCaretAtEnd(dialog, field, text);
    return;
  }
  // A fourth character is cut off the end, so "1000" turns into "100". Nothing is stored in this
  // pass.
  if (strlen(text) > 3) {
    text[strlen(text) - 1] = 0;
    UI_Beep();
    SetFieldCaretAtEnd(dialog, field, text);
    return;
  }
  g_scale.modified = TRUE;
  float v = static_cast<float>(atof(text));
  // An entry such as 450 is replaced by 400 in the field too, and the 400 is then stored like a
  // typed value.
  if (v > 400) {
    v = 400;
    SetFieldCaretAtEnd(dialog, field, "400");
    UI_Beep();
    ShowDeviceMessage(52, 0);
  }
  // Remembers which side was changed last; OnLock starts from that side when the ratio is locked.
  SetAttrInt(ATTR_SCALE_WIDTH_LEADS, width ? 1 : 0);
  SetAttrInt(width ? ATTR_WIDTH_UNIT : ATTR_HEIGHT_UNIT, unit);
  SetAttribute(width ? ATTR_X_SCALE : ATTR_Y_SCALE, &v);
  if (GetAttrInt(ATTR_LOCK_RATIO)) {
    // The other side takes over the unit before the aspect is synchronised. Its field alone is
    // rewritten, so the caret in the field being typed in is left alone.
    SetAttrInt(width ? ATTR_HEIGHT_UNIT : ATTR_WIDTH_UNIT, unit);
    Scale_SyncAspect(CurrentJob());
    ShowOutput(dialog, !width);
  }
  CaptionWithSize(dialog, 22154);
}

// Sends the dialog the notification a typed change would cause. OnScaleField then runs without
// force, so FieldModified still decides whether anything happens.
void Notify(HWND dialog, int field) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(field, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, field)));
}

// The new lock state is stored before the notifications, because OnScaleField reads it. Unlocking
// reports both fields; locking reports the leading one, and the other follows from it.
void OnLock(HWND dialog) {
  g_scale.modified = TRUE;
  if (GetAttrInt(ATTR_LOCK_RATIO)) {
    SetAttrInt(ATTR_LOCK_RATIO, 0);
    Notify(dialog, kWidthField);
    Notify(dialog, kHeightField);
  } else {
    SetAttrInt(ATTR_LOCK_RATIO, 1);
    Notify(dialog, GetAttrInt(ATTR_SCALE_WIDTH_LEADS) ? kWidthField : kHeightField);
  }
  InvalidateRect(GetDlgItem(dialog, kLockButton), nullptr, TRUE);
}

void RestoreOpening() {
  SetAttrInt(ATTR_SCALE, g_scale.opening[0]);
  SetAttrInt(ATTR_WIDTH_UNIT, g_scale.opening[1]);
  SetAttrInt(ATTR_HEIGHT_UNIT, g_scale.opening[2]);
  SetAttrInt(ATTR_LOCK_RATIO, g_scale.opening[3]);
  SetAttrInt(ATTR_SCALE_WIDTH_LEADS, g_scale.opening[4]);
  SetAttribute(ATTR_X_SCALE, &g_scale.openingX);
  SetAttribute(ATTR_Y_SCALE, &g_scale.openingY);
}

// Replaces one value by its limited percentage, in its unit.
void LimitValue(HWND dialog, BOOL width) {
  ScanJob* job = CurrentJob();
  if (!job) return;
  float base = width ? g_scale.frameW : g_scale.frameH;
  int unit = width ? job->settings.UWidthUnitId : job->settings.UHeightUnitId;
  float v = width ? job->settings.UXScale : job->settings.UYScale;
  // The limit is defined for percentages, so the value goes to percent, is limited there and
  // returns to its own unit.
  float p = Scale_LimitPercent(g_scale.d, Unit_Convert(v, kPercent, unit, base, g_scale.d));
  float limited = Unit_Convert(p, unit, kPercent, base, g_scale.d);
  SetAttribute(width ? ATTR_X_SCALE : ATTR_Y_SCALE, &limited);
  ShowOutput(dialog, width);
}

void OnScaleOk(HWND dialog) {
  ScanJob* job = CurrentJob();
  if (!job) {
    EndDialog(dialog, 2);
    return;
  }
  float xp = Unit_Convert(job->settings.UXScale, kPercent, job->settings.UWidthUnitId, g_scale.frameW, g_scale.d);
  float yp = Unit_Convert(job->settings.UYScale, kPercent, job->settings.UHeightUnitId, g_scale.frameH, g_scale.d);
  if (Scale_WithinLimit(job, xp, yp)) {
    // An OK that changes nothing, in a job already on custom scaling, ends like Cancel with 2, and
    // Dlg_Scale answers 0.
    if (g_scale.modified || g_scale.opening[0] != kScaleCustom) {
      EndDialog(dialog, 1);
    } else {
      RestoreOpening();
      EndDialog(dialog, 2);
    }
    return;
  }
  UI_Beep();
  UI_MessageBox(dialog, 20302, 21002, MB_OK | MB_ICONHAND);
  // With the ratio locked, the leading side is limited first. The forced OnScaleField then reads
  // the corrected text and brings the other side along. The dialog stays open for another OK.
  if (job->settings.ULock) {
    BOOL width = job->settings.scaleWidthLeads != 0;
    LimitValue(dialog, width);
    OnScaleField(dialog, width, TRUE);
    return;
  }
  // Giving 100 for the other side tests one side at a time, so a value within the limit is not
  // touched.
  if (!Scale_WithinLimit(job, xp, 100)) LimitValue(dialog, TRUE);
  if (!Scale_WithinLimit(job, 100, yp)) LimitValue(dialog, FALSE);
}

}  // namespace

// The result is the whole part of the text: 21.59 in unit 1 shows "21.590" and returns 21, while
// 99.9 in unit 6 shows "99" and returns 99.
LONG Unit_ShowValue(HWND window, float v, int unit) {
  char text[32];
  if (unit >= 0 && unit <= 2)
    snprintf(text, sizeof text, "%.3f", v);
  else
    snprintf(text, sizeof text, "%ld", static_cast<long>(std::trunc(v)));
  SetWindowTextA(window, text);
  return atol(text);
}

float Scale_LimitPercent(float d, float p) {
  LONG m = GetAttrInt(ATTR_MAX_DPI);
  LONG e = static_cast<LONG>(d * p * 0.01f);
  if (d <= 0) return p;
  // With d = 300 and a maximum of 2400, 1000 % would mean 3000 and comes back as 800 %. At the
  // lower end, 0.1 % would mean less than 1 and comes back as about 0.333 %. A resolution of zero
  // or below has returned already, since it is the divisor.
  if (e > m) return m / d * 100;
  if (e < 1) return 1 / d * 100;
  return p;
}

INT_PTR CALLBACK Dlg_ScaleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitScale(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kWidthField || id == kHeightField) {
        OnScaleField(dialog, id == kWidthField, FALSE);
      } else if ((id == kWidthList || id == kHeightList) && code == CBN_SELCHANGE) {
        ShowOutput(dialog, id == kWidthList);
      } else if (id == kLockButton) {
        OnLock(dialog);
      } else if (id == 22000) {
        OnScaleOk(dialog);
      } else if (id == 22001) {
        // The attributes were changed while the user typed, so Cancel has to write the opening
        // values back before it closes.
        RestoreOpening();
        EndDialog(dialog, 2);
      } else if (id == 22003) {
        UI_ShowHelp(nullptr, 1030);
      }
      return TRUE;
    }
    default:
      return CloseOrColour(dialog, message, wParam);
  }
}

int Dlg_Scale() {
  return OpenModal("IDD_SCALE", Dlg_ScaleProc) == 1 ? 1 : 0;
}
