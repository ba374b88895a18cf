// The pages of the layout edit dialog: each shows fields of the edited
// style and writes every change straight back into it, then the layout
// rules make the style consistent and the dialog's preview is redrawn.
#pragma once

#include "pages/framework/ext_prop_page.h"
#include "pages/framework/num_edit.h"
#include "pages/layout/layout_style.h"

// What the pages need of the dialog that holds them: a redrawn preview.
class LayoutPreviewOwner {
 public:
  virtual ~LayoutPreviewOwner() = default;
  virtual void UpdatePreview() = 0;
};

class CLayoutEditPage : public CPropertyPage {
 public:
  explicit CLayoutEditPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}

  BOOL SetStyle(LayoutStyle* pStyle, LayoutPreviewOwner* pDialog);
  virtual void StoreToStyle() {}

  LayoutStyle* m_pStyle = nullptr;
  LayoutPreviewOwner* m_pDialog = nullptr;

 protected:
  void OnControlChange() { StoreToStyle(); }
  void ApplyLayoutRules();
  void UpdateDialogPreview();
  // Pops up the first submenu of the menu at the button's right edge.
  void ShowFieldMenu(UINT buttonId, UINT menuId);
  // Inserts the string's text at the start of the edit's selection.
  void InsertField(UINT editId, UINT stringId);
  void LimitFontSize(LOGFONTA& font);
  // The font and colour buttons of the watermark and header/footer pages.
  void ChooseFontFor(DMFont& font);
  void ChooseColourFor(COLORREF& colour);
  // A field command (ID_FIELD_*) into the text field.
  void InsertFieldCommand(UINT command, UINT editId);
  // Cuts a text of 32 or more characters to 31; TRUE when it was cut.
  static BOOL CutText(CString& text);
  // Fills a combo box: texts (a string id, or the text itself) with their item data.
  struct ListItem {
    UINT textId;
    LPCSTR text;
    DWORD data;
  };
  static void FillList(CComboBox& box, const ListItem* items, int count);
  static BOOL SelectedData(CComboBox& box, DWORD& data);
  void EnableControl(int id, BOOL enable);
  void ShowControl(int id, BOOL show);
};

// The watermark and header/footer pages: a text with the field menu, and
// the text's font and colour.
class CLayoutTextPage : public CLayoutEditPage {
 public:
  CLayoutTextPage(UINT nIDTemplate, UINT textId) : CLayoutEditPage(nIDTemplate), m_nTextId(textId) {}

 protected:
  // The font and colour edited; NULL before the page has its style.
  virtual DMFont* EditedFont() = 0;
  virtual COLORREF* EditedColour() = 0;
  void OnFont();
  void OnColour();
  void OnFields();
  void OnField(UINT command);

  UINT m_nTextId;

  DECLARE_MESSAGE_MAP()
};

class CDLayoutEditWatermarkPage : public CLayoutTextPage {
  DECLARE_DYNCREATE(CDLayoutEditWatermarkPage)

 public:
  CDLayoutEditWatermarkPage();

  CSpinButtonCtrl m_spinAngle;
  CEdit m_editAngle;
  CString m_strText;
  short m_nAngle = 0;
  BOOL m_bInitialized = FALSE;

  void StoreToStyle() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DMFont* EditedFont() override;
  COLORREF* EditedColour() override;

  DECLARE_MESSAGE_MAP()
};

class CDLayoutEditHFPage : public CLayoutTextPage {
  DECLARE_DYNCREATE(CDLayoutEditHFPage)

 public:
  CDLayoutEditHFPage();

  // The block edited and the page's caption (a string id); before the page is added.
  void SetBlock(DMHeaderFooter* pBlock, UINT captionId);

  CString m_strText;
  int m_nAlignment = -1;  // 0 left, 1 centre, 2 right
  DMHeaderFooter* m_pBlock = nullptr;
  HICON m_hIconLeft = nullptr;
  HICON m_hIconCentre = nullptr;
  HICON m_hIconRight = nullptr;

  void StoreToStyle() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DMFont* EditedFont() override;
  COLORREF* EditedColour() override;

  DECLARE_MESSAGE_MAP()

 private:
  CString m_strCaption;
  BOOL m_bInitialized = FALSE;  // the controls' first filling stores nothing
};

class CDLayoutEditArrangementPage : public CLayoutEditPage {
  DECLARE_DYNCREATE(CDLayoutEditArrangementPage)

 public:
  CDLayoutEditArrangementPage();

  CItemDataComboBox m_cbBorder;
  CItemDataComboBox m_cbPagesPerSheet;
  CItemDataComboBox m_cbGap;
  int m_nOrder = 0;

  void StoreToStyle() override;
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void Refresh();
  void EnableOrder();
  void OnPagesPerSheetChange();

  DECLARE_MESSAGE_MAP()
};

class CDLayoutEditDuplexPage : public CLayoutEditPage {
  DECLARE_DYNCREATE(CDLayoutEditDuplexPage)

 public:
  CDLayoutEditDuplexPage();

  CStatic m_wndIcon;
  int m_nDuplex = -1;  // 0 one-sided, 1 long edge, 2 short edge
  BOOL m_bInstructions = FALSE;
  HICON m_hIcons[3] = {};

  void StoreToStyle() override;
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void Refresh();
  void ShowIcon();

  DECLARE_MESSAGE_MAP()
};

class CDLayoutEditBookletPage : public CLayoutEditPage {
  DECLARE_DYNCREATE(CDLayoutEditBookletPage)

 public:
  CDLayoutEditBookletPage();

  CItemDataComboBox m_cbBookletPaper;
  CItemDataComboBox m_cbSheetsPerBundle;
  BOOL m_bRightToLeft = FALSE;
  BOOL m_bInstructions = FALSE;

  void StoreToStyle() override;
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void Refresh();
  void OnBookletPaperChange();

  DECLARE_MESSAGE_MAP()
};

class CDLayoutEditPosterPage : public CLayoutEditPage {
  DECLARE_DYNCREATE(CDLayoutEditPosterPage)

 public:
  CDLayoutEditPosterPage();

  CNumEdit m_editPercent;
  CNumEdit m_editOverlap;
  CNumSpinCtrl m_spinPercent;
  CNumSpinCtrl m_spinOverlap;
  CItemDataComboBox m_cbMode;
  double m_dOverlap = 0.0;  // in the user's unit
  UINT m_nPercent = 150;

  void StoreToStyle() override;
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void Refresh();
  void OnOverlapKillFocus();
  double MaxOverlap() const { return m_bMetric ? 25.0 : 1.0; }

  DECLARE_MESSAGE_MAP()

 private:
  bool m_bMetric = false;
};

class CDLayoutEditBannerPage : public CLayoutEditPage {
  DECLARE_DYNCREATE(CDLayoutEditBannerPage)

 public:
  CDLayoutEditBannerPage();

  CItemDataComboBox m_cbBannerPaper;

  void StoreToStyle() override;
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnBannerChange();

  DECLARE_MESSAGE_MAP()
};
