// CDialog: a dialog box from a template found through the resource search,
// modeless (child pages too) or modal with the library's own message loop,
// and the data exchange between its controls and the object's fields.
#pragma once

#include "platform/classlib/controls.h"

class CDataExchange;

class CLASSLIB_API CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

  // Modeless (a child page when the template says WS_CHILD).
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd = nullptr, HINSTANCE hInst = nullptr);

  // Modal: the owner (the parent's top-level window, else the main window) is
  // disabled meanwhile. Ends with EndDialog's value; -1 when the template is
  // missing or a WM_QUIT ended it (the WM_QUIT is posted again).
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnOK();      // UpdateData, then EndDialog(IDOK)
  virtual void OnCancel();  // EndDialog(IDCANCEL)
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);  // FALSE when an exchange failed
  virtual void DoDataExchange(CDataExchange* pDX);

  void GotoDlgCtrl(CWnd* pWndCtrl);
  void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
  DWORD GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }
  void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  LPCSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  // Runs the modal loop until EndDialog or WM_QUIT; isDialogMessage says
  // whether the loop's dialog handling took a message.
  int RunModalLoop();
  virtual BOOL IsModalDialogMessage(MSG* pMsg);
  BOOL ContinueModal() const { return m_bContinueModal; }
  void EndModalLoop(int nResult);
  HWND PreModal();
  void PostModal(HWND hWndOwner, BOOL bOwnerWasEnabled);
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);

  int m_nModalResult = -1;
  BOOL m_bContinueModal = FALSE;
  BOOL m_bInModalLoop = FALSE;

  DECLARE_MESSAGE_MAP()
};

// The dialog procedure every library dialog is created with: the window is
// already bound to its object, whose message map runs first; what reaches here
// gets the default handling.
CLASSLIB_API INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Where data exchange stands; exchange functions after a failure do nothing,
// and UpdateData returns FALSE.
class CLASSLIB_API CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
  HWND PrepareCtrl(int nIDC);      // the control, remembered for a validation
  HWND PrepareEditCtrl(int nIDC);  // an edit: a failure selects its text
  // Marks the exchange failed and puts the focus on the last control.
  void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
  BOOL m_bFailed = FALSE;
};

// The library's standard messages (string resources; built-in texts when no
// module has them).
constexpr UINT AFX_IDP_PARSE_INT = 61712;
constexpr UINT AFX_IDP_PARSE_REAL = 61713;
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 61714;
constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 61715;
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 61716;

CLASSLIB_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
CLASSLIB_API void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
CLASSLIB_API void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
CLASSLIB_API void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
CLASSLIB_API void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
CLASSLIB_API void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
CLASSLIB_API void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
CLASSLIB_API void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);  // -1: none checked
CLASSLIB_API void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
CLASSLIB_API void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
CLASSLIB_API void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
CLASSLIB_API void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
CLASSLIB_API void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
CLASSLIB_API void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
