// Map lookup and command routing through a class's message maps, plus the few
// process-wide helpers that belong to no window (OLE start, wait cursor).
#include "platform/classlib/cmdtarget.h"

#include <objbase.h>
#include <ole2.h>

// Finds the handler for a message or command in an object's chain of message maps and calls it.
// OnCmdMsg unpacks the packed code into message and notification code, FindMessageEntry walks the
// maps from the most derived class to the base, and the entry found supplies the function to call.
// The root map defined here ends every chain that reaches it. The remaining functions start OLE
// and switch the wait cursor.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The single entry has a null pfn, which is what ends the search of a table; the null base
  // pointer in the map ends the walk up the classes.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      // A registered message is compared through a pointer, as its number is known only at run
      // time; 0 means not registered yet and matches nothing.
      bool sameMessage = e->pnRegistered ? (*e->pnRegistered != 0 && *e->pnRegistered == nMessage)
                                         : e->nMessage == nMessage;
      // The code must be equal, while the id may lie anywhere in the entry's range, both ends
      // included.
      if (sameMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void*) {
  // A plain command code has a zero high word and becomes WM_COMMAND. A reflected command carries
  // 0xBC00 + 0x0111 = 0xBD11 there.
  UINT message = HIWORD((DWORD)nCode);
  UINT code = LOWORD((DWORD)nCode);
  if (message == 0) message = WM_COMMAND;
  bool isNotify = message == WM_NOTIFY || message == WM_REFLECT_BASE + WM_NOTIFY;
  auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
  if (isNotify) {
    if (!notify || !notify->pNMHDR) return FALSE;
    code = notify->pNMHDR->code;  // notification codes need all 32 bits
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, code, nID);
  if (!e) return FALSE;
  if (isNotify) {
    // The handler gets the result pointer in place of WPARAM and the notification header as
    // LPARAM.
    e->pfn(this, reinterpret_cast<WPARAM>(notify->pResult), reinterpret_cast<LPARAM>(notify->pNMHDR));
  } else {
    e->pfn(this, nID, 0);  // range handlers receive the id
  }
  // Reports that an entry was found; the handler's own return value is not looked at.
  return TRUE;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL) { return TRUE; }
BOOL COleObjectFactory::RegisterAll() { return TRUE; }

BOOL AfxOleInit() {
  HRESULT hr = OleInitialize(nullptr);
  // S_FALSE, meaning OLE was already initialized on this thread, counts as success.
  return SUCCEEDED(hr);
}

// SetCursor returns the cursor it replaces, which the destructor puts back, so nested objects
// unwind in reverse order.
CWaitCursor::CWaitCursor() : m_hOld(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}

CWaitCursor::~CWaitCursor() { SetCursor(m_hOld); }

// Shows the wait cursor again after something else changed it; the saved cursor is left alone.
void CWaitCursor::Restore() { SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT))); }
