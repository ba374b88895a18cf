// A window's position kept per user in the registry, and the rules that put
// a window next to the taskbar when no usable position is stored.
#pragma once

#include "platform/classlib/classlib.h"

// The desktop and the taskbar ("Shell_TrayWnd"), as the rules see them.
struct TaskbarLayout {
  RECT desktop = {};
  bool hasTaskbar = false;
  RECT taskbar = {};
};
TaskbarLayout CurrentTaskbarLayout();

// TRUE when a window whose right and bottom edges lie there stays on the part
// of the desktop the taskbar leaves; FALSE without a taskbar.
bool IsOnScreen(const TaskbarLayout& layout, LONG right, LONG bottom);
// Moves the rectangle, keeping its size, to the desktop corner next to the
// taskbar; false (rectangle unchanged) without a taskbar.
bool PlaceNearTaskbar(const TaskbarLayout& layout, RECT* rect);

class CWindowPlacementStore {
 public:
  CWindowPlacementStore() = default;
  ~CWindowPlacementStore();  // writes the values (when a key was named)

  void SetValueNames(LPCSTR key, LPCSTR xValue, LPCSTR yValue, LPCSTR stateValue);
  // Puts the window at the stored position, or next to the taskbar when none
  // is stored or it would leave the usable desktop.
  void Attach(CWnd* pWnd);
  BOOL ReadValues();
  void WriteValues();
  void RememberPosition();

  CString m_strKey;  // under HKEY_CURRENT_USER
  CString m_strXValue;
  CString m_strYValue;
  CString m_strStateValue;
  LONG m_nX = 0;
  LONG m_nY = 0;
  LONG m_nState = SW_SHOW;  // a show state
  CWnd* m_pWnd = nullptr;
};
