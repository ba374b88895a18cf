// The Setup page: starts the properties program as soon as it becomes
// active (hiding the sheet when it is the only page) and takes the
// program's OK, Apply and Cancel back.
#include <windows.h>
#include <commctrl.h>

#include "driverui/property_sheets.h"

namespace driverui {

SetupPage::~SetupPage() { Forget(&process_); }

BOOL SetupPage::OnCommand(WORD id, WORD code) {
  if (id == kSetupPropertiesButton && code == BN_CLICKED) LaunchProperties(&ui_, &process_);
  return FALSE;
}

BOOL SetupPage::OnNotify(UINT_PTR, UINT code) {
  switch (code) {
    case PSN_SETACTIVE:
      if (!LaunchProperties(&ui_, &process_)) return FALSE;
      SetMessageResult(0);
      if (OnlyPage()) HideSheet();
      return TRUE;
    case PSN_APPLY:
      ApplySheet(&ui_, &process_);
      return TRUE;
    case PSN_RESET:
      *result_ = FALSE;
      ui_.CloseLaunchedWindow(&process_);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL SetupPage::OnPropertiesResult(WPARAM result) {
  switch (result) {
    case kResultOk:
      *result_ = TRUE;
      Forget(&process_);  // closing the sheet must not close it
      owner_->ReadBackDevmode(ui_.GetTempFile());
      break;
    case kResultApply:
      *result_ = TRUE;
      owner_->ReadBackDevmode(ui_.GetTempFile());
      return TRUE;
    case kResultCancel:
      *result_ = FALSE;
      Forget(&process_);
      break;
    default:
      return FALSE;
  }
  if (OnlyPage())
    PressSheetOk();
  else
    SelectFirstPage();
  return TRUE;
}

}  // namespace driverui
