// Per-thread state of the library (not installed): the current module state,
// the window being created, the message being handled, temporary wrappers.
#pragma once

#include <vector>

#include "platform/classlib/wnd.h"

struct AfxThreadState {
  AFX_MODULE_STATE* moduleState = nullptr;  // NULL: the program's
  CWnd* wndInit = nullptr;
  HHOOK cbtHook = nullptr;
  int hookUsers = 0;
  MSG lastMsg = {};
  int dispatchDepth = 0;
  CWinThread* thread = nullptr;
  struct Temp {
    int kind;
    HANDLE handle;
    CObject* object;
    void (*release)(CObject*);
    bool inDispatch;  // made while a message was being handled
  };
  std::vector<Temp> temps;
};

enum AfxTempKind { kTempWnd, kTempDC, kTempGdi, kTempMenu };

AfxThreadState* AfxGetThreadState();
void AfxTermThreadState();
CObject* AfxFindTemp(int kind, HANDLE handle);
void AfxAddTemp(int kind, HANDLE handle, CObject* object, void (*release)(CObject*));
// Frees the wrappers made while a message was handled (at its outermost end).
void AfxDeleteDispatchTemps();
