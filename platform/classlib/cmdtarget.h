// CCmdTarget: an object with a message map that commands can be routed to.
#pragma once

#include "platform/classlib/msgmap.h"
#include "platform/classlib/object.h"

class CLASSLIB_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;

  // nCode is the notification code for WM_COMMAND, MAKELONG(code,
  // WM_REFLECT_BASE + WM_COMMAND) for a reflected command, MAKELONG(0,
  // WM_NOTIFY) or MAKELONG(0, WM_REFLECT_BASE + WM_NOTIFY) for notifications,
  // whose AFX_NOTIFY in pExtra carries the code. TRUE when a handler took it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  // The first entry for the message in this class's maps, most derived first.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// OLE class factories of the program.
class CLASSLIB_API COleObjectFactory {
 public:
  // The suite registers no class factories: both act on an empty list.
  static BOOL UpdateRegistryAll(BOOL bRegister = TRUE);
  static BOOL RegisterAll();
};

CLASSLIB_API BOOL AfxOleInit();

// Shows the wait cursor for its lifetime.
class CLASSLIB_API CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  void Restore();

 private:
  HCURSOR m_hOld;
};
