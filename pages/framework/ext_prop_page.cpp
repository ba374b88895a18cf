// The page base: resource scope, read-only controls, defaults, the host's
// callbacks.
#include "pages/framework/ext_prop_page.h"

#include <cstring>

// Keeps a page's resource library current while the page is set up or active, and leaves reloading
// and storing to function pointers the host fills in. OnInitDialog enters and leaves the resource
// scope itself, while OnPageActivate enters it and OnPageDeactivate leaves it later. Both pairs
// share one saved handle, so a second enter before the leave overwrites the first.
CExtPropPage::CExtPropPage(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage(nIDTemplate, nIDCaption) {}

CExtPropPage::~CExtPropPage() {
  delete m_pDefaultDevMode;
  if (m_hResourceLib) FreeLibrary(m_hResourceLib);
}

BOOL CExtPropPage::LoadDataFiles(CString) { return TRUE; }
BOOL CExtPropPage::SaveDataFiles(CString) { return TRUE; }
BOOL CExtPropPage::ReadDevMode(EXTDEVMODE*, CString) { return TRUE; }
BOOL CExtPropPage::WriteDevMode(EXTDEVMODE*) { return TRUE; }

void CExtPropPage::UpdateControls() {
  if (!m_bReadOnly || !m_hWnd) return;
  for (INT_PTR i = 0; i < m_readOnlyIds.GetSize(); ++i) {
    if (HWND control = ::GetDlgItem(m_hWnd, (int)m_readOnlyIds[i])) ::EnableWindow(control, FALSE);
  }
}

void CExtPropPage::ShowAbout() {
  if (m_pfnShowAbout) m_pfnShowAbout(this);
}

BOOL CExtPropPage::OnPageActivate() {
  EnterResourceScope();
  // Without a reload callback the result is FALSE, although the resource scope has been entered
  // all the same.
  return m_pfnReloadFromHost ? m_pfnReloadFromHost(this) : FALSE;
}

void CExtPropPage::OnPageDeactivate() {
  // The store callback runs before the scope is left, so the page's resources are still current in
  // it.
  if (m_pfnStoreToHost) m_pfnStoreToHost(this);
  LeaveResourceScope();
}

void CExtPropPage::EnterResourceScope() {
  if (!m_hResourceLib) return;
  m_hSavedResource = AfxGetResourceHandle();
  AfxSetResourceHandle(m_hResourceLib);
}

void CExtPropPage::LeaveResourceScope() {
  if (m_hSavedResource) AfxSetResourceHandle(m_hSavedResource);
}

void CExtPropPage::RestoreDefaults() {
  if (!m_pDefaultDevMode || !m_pDevMode) return;
  memcpy(m_pDevMode, m_pDefaultDevMode, kExtDevModeSize);  // 616 bytes and the end mark
}

void CExtPropPage::SetDefaultDevMode(const EXTDEVMODE* pDevMode) {
  // The old copy goes first, so a null argument just clears the default and RestoreDefaults then
  // does nothing.
  delete m_pDefaultDevMode;
  m_pDefaultDevMode = nullptr;
  if (!pDevMode) return;
  m_pDefaultDevMode = new EXTDEVMODE;
  memcpy(m_pDefaultDevMode, pDevMode, kExtDevModeSize);
}

BOOL CExtPropPage::OnInitDialog() {
  EnterResourceScope();
  CPropertyPage::OnInitDialog();  // runs the page's data exchange
  // The ids must be listed before UpdateControls, which walks the list.
  FillReadOnlyIds();
  UpdateControls();
  LeaveResourceScope();
  return TRUE;
}

BEGIN_MESSAGE_MAP(CItemDataComboBox, CComboBox)
END_MESSAGE_MAP()

BOOL CItemDataComboBox::SelectByItemData(DWORD value) {
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    if ((DWORD)GetItemData(i) == value) {
      SetCurSel(i);
      return TRUE;
    }
  }
  return FALSE;
}
