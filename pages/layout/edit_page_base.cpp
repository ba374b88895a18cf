// What the layout edit pages share: the edited style, the layout rules,
// the preview, the field menu and the font and colour buttons.
#include <cstring>

#include "layout/layout_fields.h"
#include "pages/layout/edit_pages.h"
#include "pages/layout/layout_ids.h"
#include "pages/layout/layout_rules.h"

// Gives the layout pages one way to edit a style they reach only through a pointer: SetStyle hands
// it over with the preview's owner, and the rules and preview helpers do nothing while their
// pointer is null. The font and colour choosers change the value they are given in place and then
// call StoreToStyle. A field command travels from the popup menu through OnField and
// InsertFieldCommand to InsertField, which puts the field's string into an edit box.
BOOL CLayoutEditPage::SetStyle(LayoutStyle* pStyle, LayoutPreviewOwner* pDialog) {
  m_pStyle = pStyle;
  m_pDialog = pDialog;
  return TRUE;
}

void CLayoutEditPage::ApplyLayoutRules() {
  // The leading :: picks the free function, which the member of the same name would otherwise
  // hide.
  if (m_pStyle) ::ApplyLayoutRules(m_pStyle->Arrangement);
}

void CLayoutEditPage::UpdateDialogPreview() {
  if (m_pDialog) m_pDialog->UpdatePreview();
}

void CLayoutEditPage::ShowFieldMenu(UINT buttonId, UINT menuId) {
  CWnd* button = GetDlgItem(buttonId);
  if (!button) return;
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  RECT rect;
  button->GetWindowRect(&rect);
  // The command comes back to this page as WM_COMMAND.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, rect.right + 1, rect.top, this);
}

void CLayoutEditPage::InsertField(UINT editId, UINT stringId) {
  CEdit* edit = static_cast<CEdit*>(GetDlgItem(editId));
  if (!edit) return;
  CString text, field;
  edit->GetWindowText(text);
  field.LoadString(stringId);
  int start = 0, end = 0;
  edit->GetSel(start, end);
  // A start outside the fetched text falls back to its end, so the field is appended.
  if (start < 0 || start > text.GetLength()) start = text.GetLength();
  // The selection is not replaced; the change notification stores (and cuts) the text.
  CString result = text.Left(start) + field + text.Mid(start);
  edit->SetWindowText(result);
  const int caret = start + field.GetLength();
  edit->SetFocus();
  // The length is read again because storing may have cut the text. If a caret at 28 and a field
  // of 8 characters give 36 but the text was cut to 31, the caret goes to 31.
  const int shown = edit->GetWindowTextLength();
  edit->SetSel(caret < shown ? caret : shown, caret < shown ? caret : shown);
  edit->SendMessage(EM_SCROLLCARET);
}

void CLayoutEditPage::InsertFieldCommand(UINT command, UINT editId) {
  if (command < ID_FIELD_DATE || command > ID_FIELD_JOB_NAME) return;
  // The string ids must run in the same order as the commands: ID_FIELD_DATE + 2 loads the string
  // IDS_FIELD_DATE + 2.
  InsertField(editId, IDS_FIELD_DATE + (command - ID_FIELD_DATE));
}

void CLayoutEditPage::LimitFontSize(LOGFONTA& font) {
  HDC dc = ::GetDC(m_hWnd);
  // Without a device context there is no resolution to work from, and the font stays as chosen.
  if (!dc) return;
  const int resolution = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(m_hWnd, dc);
  ::LimitFontSize(font, resolution);
}

void CLayoutEditPage::ChooseFontFor(DMFont& font) {
  LOGFONTA lf = layout::WidenFont(font);
  CFontDialog dialog(&lf, CF_SCREENFONTS | CF_TTONLY, nullptr, nullptr);
  // Cancel leaves before any field is written, and StoreToStyle is not called.
  if (dialog.DoModal() != IDOK) return;
  LOGFONTA chosen;
  dialog.GetCurrentFont(&chosen);
  // The limit is applied while the sizes are still full integers, before they are narrowed to
  // short.
  LimitFontSize(chosen);
  font.lfHeight = static_cast<short>(chosen.lfHeight);
  font.lfWidth = static_cast<short>(chosen.lfWidth);
  font.lfEscapement = static_cast<short>(chosen.lfEscapement);
  font.lfOrientation = static_cast<short>(chosen.lfOrientation);
  font.lfWeight = static_cast<short>(chosen.lfWeight);
  font.lfItalic = chosen.lfItalic;
  font.lfUnderline = chosen.lfUnderline;
  font.lfStrikeOut = chosen.lfStrikeOut;
  font.lfCharSet = chosen.lfCharSet;
  font.lfOutPrecision = chosen.lfOutPrecision;
  font.lfClipPrecision = chosen.lfClipPrecision;
  font.lfQuality = chosen.lfQuality;
  font.lfPitchAndFamily = chosen.lfPitchAndFamily;
  std::memcpy(font.lfFaceName, chosen.lfFaceName, sizeof font.lfFaceName);
  // The copy takes as many bytes as the target holds, so the last one is set to zero to end a name
  // that fills it.
  font.lfFaceName[sizeof font.lfFaceName - 1] = '\0';
  StoreToStyle();
}

void CLayoutEditPage::ChooseColourFor(COLORREF& colour) {
  CColorDialog dialog(colour, 0, nullptr);
  if (dialog.DoModal() == IDOK) colour = dialog.GetColor();
  StoreToStyle();
}

BOOL CLayoutEditPage::CutText(CString& text) {
  // A text of 32 characters is cut to 31 and gives TRUE; one of 31 is left alone and gives FALSE.
  if (text.GetLength() < 32) return FALSE;
  text = text.Left(31);
  return TRUE;
}

void CLayoutEditPage::FillList(CComboBox& box, const ListItem* items, int count) {
  box.ResetContent();
  for (int i = 0; i < count; ++i) {
    CString text;
    // A literal text wins, and the string resource is loaded only when there is none.
    if (items[i].text) {
      text = items[i].text;
    } else {
      text.LoadString(items[i].textId);
    }
    const int index = box.AddString(text);
    // The data goes to the index AddString returned, since a sorted box may not place the item at
    // i. A negative index means the item was not added.
    if (index >= 0) box.SetItemData(index, items[i].data);
  }
}

BOOL CLayoutEditPage::SelectedData(CComboBox& box, DWORD& data) {
  const int index = box.GetCurSel();
  // With nothing selected, data keeps the caller's value.
  if (index < 0) return FALSE;
  data = static_cast<DWORD>(box.GetItemData(index));
  return TRUE;
}

void CLayoutEditPage::EnableControl(int id, BOOL enable) {
  if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

void CLayoutEditPage::ShowControl(int id, BOOL show) {
  if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BEGIN_MESSAGE_MAP(CLayoutTextPage, CLayoutEditPage)
  ON_BN_CLICKED(IDC_FONT, OnFont)
  ON_BN_CLICKED(IDC_COLOUR, OnColour)
  ON_BN_CLICKED(IDC_FIELDS, OnFields)
  ON_COMMAND_RANGE(ID_FIELD_DATE, ID_FIELD_JOB_NAME, OnField)
END_MESSAGE_MAP()

void CLayoutTextPage::OnFont() {
  // A page that returns no font makes the click do nothing.
  if (DMFont* font = EditedFont()) ChooseFontFor(*font);
}

void CLayoutTextPage::OnColour() {
  if (COLORREF* colour = EditedColour()) ChooseColourFor(*colour);
}

void CLayoutTextPage::OnFields() { ShowFieldMenu(IDC_FIELDS, IDM_LAYOUT_FIELDS); }

// The whole range of field commands lands here, and m_nTextId decides which edit box receives the
// text.
void CLayoutTextPage::OnField(UINT command) { InsertFieldCommand(command, m_nTextId); }
