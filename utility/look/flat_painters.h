// The painters of the flat look, one a kind of standard control: each adds
// to the base window procedure, focus rule, hit test, paint context and
// frame as its kind needs.
#pragma once

#include "utility/look/flat_ctrl.h"

// Edits; the edit of a simple combo box paints in its parent's context.
class CFlatEdit : public CFlatCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(HDC dc, const RECT& rect) override;

 protected:
  HWND BuddySpin() const;  // the next sibling spin whose buddy this edit is
};

class CFlatComboEdit : public CFlatEdit {
 public:
  BOOL GetPaintDC(HDC* dc, RECT* rect) override;
};

class CFlatComboBox : public CFlatCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(HDC dc, const RECT& rect) override;
  BOOL HasFocus() override;
};

class CFlatDateTime : public CFlatComboBox {
 public:
  void Draw(HDC dc, const RECT& rect) override;
};

class CFlatPushButton : public CFlatCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(HDC dc, const RECT& rect) override;
};

class CFlatCheckBox : public CFlatPushButton {
 public:
  void Draw(HDC dc, const RECT& rect) override;
  BOOL HasFocus() override { return FALSE; }
};

class CFlatRadioButton : public CFlatPushButton {
 public:
  void Draw(HDC dc, const RECT& rect) override;
  BOOL HasFocus() override { return FALSE; }
};

class CFlatSpin : public CFlatCtrl {
 public:
  void Draw(HDC dc, const RECT& rect) override;
};

class CFlatScrollBar : public CFlatCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(HDC dc, const RECT& rect) override;
};

class CFlatTrackBar : public CFlatCtrl {
 public:
  void Draw(HDC dc, const RECT& rect) override;
};

// Painters with a hot item (-1 for none).
class CFlatItemCtrl : public CFlatCtrl {
 public:
  BOOL IsNewHotTarget(POINT screen) override;
  int m_hotItem = -1;

 protected:
  virtual int ItemAt(POINT client) = 0;
  bool CursorIn(const RECT& clientRect) const;
};

class CFlatHeader : public CFlatItemCtrl {
 public:
  void Draw(HDC dc, const RECT& rect) override;

 protected:
  int ItemAt(POINT client) override;
};

class CFlatToolBar : public CFlatItemCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(HDC dc, const RECT& rect) override;

 protected:
  int ItemAt(POINT client) override;
};

class CFlatTab : public CFlatItemCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(HDC dc, const RECT& rect) override;
  BOOL HasFocus() override { return FALSE; }

 protected:
  int ItemAt(POINT client) override;
};

class CFlatIPAddress : public CFlatCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL HasFocus() override;
};
