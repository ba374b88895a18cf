// Message maps: each class lists the messages, commands and notifications it
// handles; a lookup walks the class's map, then its base class's map, up to
// CCmdTarget. Each entry carries a small adapter that unpacks the message's
// parameters into the handler's own signature. Handlers are named bare, as in
// ON_COMMAND(IDC_APPLY, OnApply), and are found in the class or its bases.
#pragma once

#include "platform/classlib/classlib_api.h"

// Adapter signature shared by all map entries. The target arrives as a plain CCmdTarget pointer
// and the adapter casts it statically to the class that owns the map, so an entry may only be
// called with an object of that class or of one derived from it. What wParam and lParam hold
// depends on the entry: the message's own values, or pointers for notifications and control
// colours.
typedef LRESULT (*AFX_PMSG)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// The macros below fill this aggregate by position, so adding or reordering a field means changing
// each of them.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;              // window message, WM_COMMAND, WM_NOTIFY or a reflected one
  UINT nCode;                 // notification code for commands and notifications
  UINT nID;                   // first and last control or command id
  UINT nLastID;
  // A pointer, because a registered message gets its number at run time, possibly after this
  // static table was built; null in the other entries.
  const UINT* pnRegistered;   // registered message number, read at dispatch time
  AFX_PMSG pfn;               // NULL ends the map
};

// The base map is reached through a function, so a base class's table is built when it is first
// asked for, whatever order the source files are initialised in.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Parameters of a WM_CTLCOLOR* message, for the handlers of WM_CTLCOLOR_ANY.
struct AFX_CTLCOLOR {
  // The colour adapters read this structure through lParam, so the sender must keep it alive until
  // the handler returns.
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;  // CTLCOLOR_BTN, CTLCOLOR_EDIT, ...
};

// A notification in a command lookup (ON_NOTIFY and ON_NOTIFY_REFLECT).
// The notification code is the full 32-bit code of the NMHDR.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// Marks an entry whose real message number is read through pnRegistered. Numbers from
// RegisterWindowMessage lie in 0xC000 to 0xFFFF.
constexpr UINT K940_REGISTERED_MESSAGE = 0xC000;

// The static function lets a derived map name its base's map without an object; the virtual one
// finds the map of the object's actual class. The macro leaves the access at protected for
// whatever follows it in the class.
#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array that only END_MESSAGE_MAP closes, so the two must be paired
// with nothing but entries between them. ThisClass is the type the adapters cast to; TheBaseClass
// is used by the closing macro.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                  \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return theClass::GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                            \
    [[maybe_unused]] typedef theClass ThisClass;                                               \
    typedef baseClass TheBaseClass;                                                            \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// The entry with a null pfn is what stops a walk of the table, which carries no count.
#define END_MESSAGE_MAP()                                                        \
  {0, 0, 0, 0, nullptr, nullptr}                                                 \
  }                                                                              \
  ;                                                                              \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
  return &messageMap;                                                            \
  }

// A lambda without captures, so it converts to AFX_PMSG. It sits inside a member function and
// calls through ThisClass, which lets it reach protected handlers of the class and its bases. The
// body must return a value, and its commas must stay inside parentheses or the preprocessor splits
// the argument.
#define K940_THUNK(body) [](CCmdTarget* t_, WPARAM w_, LPARAM l_) -> LRESULT { \
    (void)w_; (void)l_; ThisClass* p_ = static_cast<ThisClass*>(t_); (void)p_; body }

// Commands and control notifications.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), nullptr, K940_THUNK(p_->fn(); return 0;)},
// The handler receives wParam, so one function can tell the commands apart. With 100 and 103 the
// entry covers four ids, 100 to 103.
#define ON_COMMAND_RANGE(id, idLast, fn) \
  {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), nullptr, K940_THUNK(p_->fn((UINT)w_); return 0;)},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), nullptr, K940_THUNK(p_->fn(); return 0;)},
// BN_CLICKED is 0, so this gives the same entry as ON_COMMAND for the same id.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// wParam carries the address of the result and lParam the NMHDR. The handler answers by writing
// through its second argument; the adapter's own 0 is not that answer.
#define ON_NOTIFY(code, id, fn)                                 \
  {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), nullptr,    \
   K940_THUNK(p_->fn(reinterpret_cast<NMHDR*>(l_), reinterpret_cast<LRESULT*>(w_)); return 0;)},
// Handled by the control itself, so no id is needed. The offset keeps the entry apart from a
// WM_NOTIFY entry for the window's own children.
#define ON_NOTIFY_REFLECT(code, fn)                                     \
  {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(code), 0, 0, nullptr,            \
   K940_THUNK(p_->fn(reinterpret_cast<NMHDR*>(l_), reinterpret_cast<LRESULT*>(w_)); return 0;)},

// Window messages by number.
#define ON_MESSAGE(message, fn) {(UINT)(message), 0, 0, 0, nullptr, K940_THUNK(return p_->fn(w_, l_);)},
// Stores the variable's address in a static table, so the variable must be a UINT that lives as
// long as the table.
#define ON_REGISTERED_MESSAGE(nMessageVariable, fn) \
  {K940_REGISTERED_MESSAGE, 0, 0, 0, &(nMessageVariable), K940_THUNK(return p_->fn(w_, l_);)},

// Window messages with unpacked parameters.
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, nullptr, K940_THUNK(p_->OnPaint(); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, nullptr, K940_THUNK(p_->OnTimer((UINT)w_); return 0;)},
// The handler's value becomes the message result; -1 makes window creation fail.
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, nullptr, K940_THUNK(return (LRESULT)p_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(l_));)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, nullptr, K940_THUNK(p_->OnDestroy(); return 0;)},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, nullptr, K940_THUNK(p_->OnNcDestroy(); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, nullptr, K940_THUNK(p_->OnClose(); return 0;)},
#define ON_WM_ERASEBKGND() \
  {WM_ERASEBKGND, 0, 0, 0, nullptr, K940_THUNK(return (LRESULT)p_->OnEraseBkgnd(CDC::FromHandle((HDC)w_));)},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, nullptr, K940_THUNK(p_->OnSize((UINT)w_, (short)LOWORD(l_), (short)HIWORD(l_)); return 0;)},
// Both halves are signed, since a window can lie left of or above the origin: a low word of 0xFFF6
// arrives as -10.
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, nullptr, K940_THUNK(p_->OnMove((short)LOWORD(l_), (short)HIWORD(l_)); return 0;)},
// One entry stands for the whole WM_CTLCOLOR family; nCtlType tells the handler which kind it is.
// The returned brush handle becomes the message result.
#define ON_WM_CTLCOLOR()                                                                      \
  {WM_CTLCOLOR_ANY, 0, 0, 0, nullptr, K940_THUNK(auto* c_ = reinterpret_cast<AFX_CTLCOLOR*>(l_); \
   return (LRESULT)p_->OnCtlColor(CDC::FromHandle(c_->hDC), CWnd::FromHandle(c_->hWnd), c_->nCtlType);)},
#define ON_WM_CTLCOLOR_REFLECT()                                                   \
  {WM_REFLECT_BASE + WM_CTLCOLOR_ANY, 0, 0, 0, nullptr,                            \
   K940_THUNK(auto* c_ = reinterpret_cast<AFX_CTLCOLOR*>(l_);                       \
              return (LRESULT)p_->CtlColor(CDC::FromHandle(c_->hDC), c_->nCtlType);)},
// TRUE tells Windows that the item has been drawn.
#define ON_WM_DRAWITEM() \
  {WM_DRAWITEM, 0, 0, 0, nullptr, K940_THUNK(p_->OnDrawItem((int)w_, reinterpret_cast<LPDRAWITEMSTRUCT>(l_)); return TRUE;)},
// Signed halves matter here too: with the mouse captured, client coordinates turn negative left of
// or above the window.
#define ON_WM_MOUSEMOVE() \
  {WM_MOUSEMOVE, 0, 0, 0, nullptr, K940_THUNK(p_->OnMouseMove((UINT)w_, CPoint((short)LOWORD(l_), (short)HIWORD(l_))); return 0;)},
#define ON_WM_LBUTTONDOWN() \
  {WM_LBUTTONDOWN, 0, 0, 0, nullptr, K940_THUNK(p_->OnLButtonDown((UINT)w_, CPoint((short)LOWORD(l_), (short)HIWORD(l_))); return 0;)},
// The low word is the hit-test code and the high word the mouse message that caused the request.
#define ON_WM_SETCURSOR()                                              \
  {WM_SETCURSOR, 0, 0, 0, nullptr,                                     \
   K940_THUNK(return (LRESULT)p_->OnSetCursor(CWnd::FromHandle((HWND)w_), LOWORD(l_), HIWORD(l_));)},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, nullptr, K940_THUNK(p_->OnSetFocus(CWnd::FromHandle((HWND)w_)); return 0;)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, nullptr, K940_THUNK(p_->OnKillFocus(CWnd::FromHandle((HWND)w_)); return 0;)},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, nullptr, K940_THUNK(p_->OnSysCommand((UINT)w_, l_); return 0;)},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, nullptr, K940_THUNK(p_->OnShowWindow((BOOL)w_, (UINT)l_); return 0;)},
// The position is sign-extended from 16 bits, so 0xFFFF becomes 0xFFFFFFFF and reads as -1 when
// cast to int. lParam is null when the window's own scroll bar sent the message.
#define ON_WM_HSCROLL()                                                                        \
  {WM_HSCROLL, 0, 0, 0, nullptr,                                                               \
   K940_THUNK(p_->OnHScroll(LOWORD(w_), (UINT)(short)HIWORD(w_), reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)l_))); \
              return 0;)},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, nullptr, K940_THUNK(return (LRESULT)p_->OnQueryDragIcon();)},
#define ON_WM_WINDOWPOSCHANGED() \
  {WM_WINDOWPOSCHANGED, 0, 0, 0, nullptr, K940_THUNK(p_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(l_)); return 0;)},
#define ON_WM_HELPINFO() \
  {WM_HELP, 0, 0, 0, nullptr, K940_THUNK(return (LRESULT)p_->OnHelpInfo(reinterpret_cast<HELPINFO*>(l_));)},
#define ON_WM_SYSCOLORCHANGE() {WM_SYSCOLORCHANGE, 0, 0, 0, nullptr, K940_THUNK(p_->OnSysColorChange(); return 0;)},
#define ON_WM_ENDSESSION() {WM_ENDSESSION, 0, 0, 0, nullptr, K940_THUNK(p_->OnEndSession((BOOL)w_); return 0;)},
#define ON_WM_QUERYENDSESSION() {WM_QUERYENDSESSION, 0, 0, 0, nullptr, K940_THUNK(return (LRESULT)p_->OnQueryEndSession();)},
#define ON_WM_DEVICECHANGE() \
  {WM_DEVICECHANGE, 0, 0, 0, nullptr, K940_THUNK(return (LRESULT)p_->OnDeviceChange((UINT)w_, (DWORD)l_);)},
