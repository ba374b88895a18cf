// Export switch and the few shared constants of the class library stand-in.
// One set of sources is built twice: as the shared k940classlib.dll (classes
// exported whole) and as the static k940_classlib linked into a program.
#pragma once

#include <windows.h>
#include <commctrl.h>

#if defined(K940_CLASSLIB_STATIC)
#define CLASSLIB_API
#elif defined(K940_CLASSLIB_BUILD)
#define CLASSLIB_API __declspec(dllexport)
#else
#define CLASSLIB_API __declspec(dllimport)
#endif

// Marks message handlers in class declarations; expands to nothing.
#define afx_msg

struct __POSITION {};
typedef __POSITION* POSITION;

// Command identifiers the library itself routes.
constexpr UINT ID_HELP = 0xE146;
// Reflected messages come back to the control's own object at this offset.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
// One map key for the seven WM_CTLCOLOR* messages (the old unified message).
constexpr UINT WM_CTLCOLOR_ANY = 0x0019;

class CObject;
class CCmdTarget;
class CWnd;
class CWinApp;
class CWinThread;
class CDC;
class CMenu;
class CScrollBar;
class CString;
struct AFX_MODULE_STATE;
