// The per-user window position and the taskbar rules.
#include "propui/window_placement.h"

namespace {

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// A square rectangle counts as vertical, since the width must exceed the height.
bool Horizontal(const RECT& taskbar) { return Width(taskbar) > Height(taskbar); }

}  // namespace

TaskbarLayout CurrentTaskbarLayout() {
  TaskbarLayout layout;
  GetWindowRect(GetDesktopWindow(), &layout.desktop);
  // hasTaskbar stays false both when no such window exists and when its rectangle can't be read.
  if (HWND tray = FindWindowA("Shell_TrayWnd", nullptr)) {
    layout.hasTaskbar = GetWindowRect(tray, &layout.taskbar) != FALSE;
  }
  return layout;
}

// Only the right and bottom edges are tested. On a 1024x768 desktop with a taskbar 28 high at the
// bottom, a bottom edge of 740 passes and 741 fails.
bool IsOnScreen(const TaskbarLayout& layout, LONG right, LONG bottom) {
  if (right < 0 || bottom < 0 || !layout.hasTaskbar) return false;
  const RECT& d = layout.desktop;
  const RECT& t = layout.taskbar;
  LONG width = Width(d), height = Height(d);
  if (Horizontal(t)) {
    if (t.top > d.top) height -= Height(t);  // along the bottom edge
  } else if (t.left >= d.left) {
    width -= Width(t);  // a vertical taskbar, unless it starts left of the desktop
  }
  return right <= width && bottom <= height;
}

// On that same 1024x768 desktop with the 28-high bottom taskbar, a 300x200 window gets left 724
// and top 540.
bool PlaceNearTaskbar(const TaskbarLayout& layout, RECT* rect) {
  if (!layout.hasTaskbar) return false;
  const RECT& d = layout.desktop;
  const RECT& t = layout.taskbar;
  const LONG w = Width(*rect), h = Height(*rect);
  LONG left = Width(d) - w, top = Height(d) - h;
  if (Horizontal(t)) {
    if (t.top > d.top) top -= Height(t);
  } else if (t.left >= d.left) {
    left -= Width(t);
  }
  SetRect(rect, left, top, left + w, top + h);
  return true;
}

CWindowPlacementStore::~CWindowPlacementStore() { WriteValues(); }

// Call this before Attach or ReadValues, which look the values up by these names.
void CWindowPlacementStore::SetValueNames(LPCSTR key, LPCSTR xValue, LPCSTR yValue, LPCSTR stateValue) {
  m_strKey = key;
  m_strXValue = xValue;
  m_strYValue = yValue;
  m_strStateValue = stateValue;
}

// TRUE only when all three values were read. A value that fails keeps what its member held, while
// the others are still taken over.
BOOL CWindowPlacementStore::ReadValues() {
  HKEY key = nullptr;
  bool all = false;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, m_strKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    all = true;
    for (auto [name, value] : {std::pair<LPCSTR, LONG*>{m_strXValue, &m_nX}, {m_strYValue, &m_nY},
                               {m_strStateValue, &m_nState}}) {
      DWORD data = 0, size = sizeof data, type = 0;
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
          size != sizeof data) {
        all = false;
        continue;
      }
      *value = (LONG)data;
    }
    RegCloseKey(key);
  }
  if (!all && RegCreateKeyExA(HKEY_CURRENT_USER, m_strKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
                  ERROR_SUCCESS) {
    RegCloseKey(key);  // so that WriteValues finds it
  }
  return all;
}

// Opens the key but never creates it; ReadValues does that when something is missing.
void CWindowPlacementStore::WriteValues() {
  // No key named: nothing to write (an empty name would be the user key itself).
  if (m_strKey.IsEmpty()) return;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, m_strKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  for (auto [name, value] : {std::pair<LPCSTR, LONG>{m_strXValue, m_nX}, {m_strYValue, m_nY},
                             {m_strStateValue, m_nState}}) {
    // The casts keep negative coordinates: -8 is stored as 0xFFFFFFF8 and read back as -8.
    DWORD data = (DWORD)value;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  }
  RegCloseKey(key);
}

// Updates the members only; WriteValues or the destructor stores them. Without a window handle the
// earlier values stay, so call it while the window exists.
void CWindowPlacementStore::RememberPosition() {
  if (!m_pWnd || !m_pWnd->m_hWnd) return;
  RECT r;
  if (!::GetWindowRect(m_pWnd->m_hWnd, &r)) return;
  m_nX = r.left;
  m_nY = r.top;
}

void CWindowPlacementStore::Attach(CWnd* pWnd) {
  if (!pWnd || !pWnd->m_hWnd) return;
  m_pWnd = pWnd;
  RECT r;
  ::GetWindowRect(pWnd->m_hWnd, &r);
  const TaskbarLayout layout = CurrentTaskbarLayout();
  if (ReadValues()) {
    // Shifts by the difference, so the size stays: from left 50 to a stored 200 is +150.
    OffsetRect(&r, m_nX - r.left, m_nY - r.top);
    // Without a taskbar the test fails but PlaceNearTaskbar changes nothing, so the stored
    // position is used.
    if (!IsOnScreen(layout, r.right, r.bottom)) PlaceNearTaskbar(layout, &r);
  } else {
    PlaceNearTaskbar(layout, &r);
  }
  ::MoveWindow(pWnd->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}
