// Module states by module handle, the state switch of exports, resource
// lookup across the current handle, extension modules and the module, and
// the entry of regular DLLs.
#include "platform/classlib/module_state.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/classlib/thread_state.h"

namespace {

// Never destroyed: application objects leave their states at the very end.
std::mutex& StatesLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<HMODULE, AFX_MODULE_STATE*>& States() {
  static auto* states = new std::map<HMODULE, AFX_MODULE_STATE*>;
  return *states;
}

// Finds or creates the state of a module. The lock covers both the lookup and the insertion, so
// two threads asking for a new module get the same state. The reference into the map lets the new
// pointer be stored without a second lookup.
AFX_MODULE_STATE* StateOfModule(HMODULE module) {
  std::lock_guard<std::mutex> hold(StatesLock());
  AFX_MODULE_STATE*& state = States()[module];
  if (!state) {
    // States are never freed: an application object's destructor may still
    // reach its state after the module has been detached.
    state = new AFX_MODULE_STATE;
    state->m_hModule = module;
    // GetModuleHandleA(nullptr) is the handle of the program's executable, so any other module
    // counts as a DLL.
    state->m_bDLL = module != GetModuleHandleA(nullptr);
    state->m_hCurrentInstanceHandle = module;
    state->m_hCurrentResourceHandle = module;
  }
  return state;
}

AFX_MODULE_STATE* ProgramState() { return StateOfModule(GetModuleHandleA(nullptr)); }

}  // namespace

AFX_MODULE_STATE* AfxModuleStateOf(const void* addressInModule) {
  HMODULE module = nullptr;
  // The address is looked up instead of a name, and the module's reference count stays as it was,
  // so no FreeLibrary is due.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(addressInModule), &module)) {
    return AfxGetModuleState();  // not inside any module (heap, stack)
  }
  return StateOfModule(module);
}

// A thread that has no state set works with the program's state.
AFX_MODULE_STATE* AfxGetModuleState() {
  AfxThreadState* t = AfxGetThreadState();
  return t->moduleState ? t->moduleState : ProgramState();
}

// Returns the raw previous pointer, which may be null. Restoring that null puts the thread back on
// the program's state.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  AfxThreadState* t = AfxGetThreadState();
  AFX_MODULE_STATE* previous = t->moduleState;
  t->moduleState = state;
  return previous;
}

// Switches the state for the lifetime of this object. Nested switches unwind correctly because
// each object remembers the state it replaced.
AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state) : m_pPrevious(AfxSetModuleState(state)) {}

AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE() { AfxSetModuleState(m_pPrevious); }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

// The current thread's own main window comes first; the application's is the fallback.
CWnd* AfxGetMainWnd() {
  AfxThreadState* t = AfxGetThreadState();
  if (t->thread && t->thread->m_pMainWnd) return t->thread->m_pMainWnd;
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE resources) { AfxGetModuleState()->m_hCurrentResourceHandle = resources; }

LPCSTR AfxGetAppName() {
  AFX_MODULE_STATE* s = AfxGetModuleState();
  if (s->m_lpszCurrentAppName) return s->m_lpszCurrentAppName;
  if (s->m_pCurrentWinApp && s->m_pCurrentWinApp->m_pszAppName) return s->m_pCurrentWinApp->m_pszAppName;
  return "";
}

namespace {

// The modules a resource is looked for in, in order, without repeats.
std::vector<HMODULE> SearchOrder() {
  AFX_MODULE_STATE* s = AfxGetModuleState();
  std::vector<HMODULE> order;
  auto add = [&](HMODULE m) {
    if (!m) return;
    for (HMODULE seen : order) {
      if (seen == m) return;
    }
    order.push_back(m);
  };
  add(s->m_hCurrentResourceHandle);
  for (CDynLinkLibrary* lib = s->m_libraryList; lib; lib = lib->m_pNextDLL) add(lib->m_hResource);
  add(s->m_hCurrentInstanceHandle);
  return order;
}

}  // namespace

HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type) {
  for (HMODULE m : SearchOrder()) {
    if (FindResourceA(m, name, type)) return m;
  }
  // Nothing has the resource. The caller still gets a handle to use, and its own find or load call
  // then reports the failure.
  return AfxGetResourceHandle();
}

namespace {

bool LoadStringFromModules(UINT id, CString& out) {
  for (HMODULE m : SearchOrder()) {
    // A block of sixteen strings may exist without this one: try each module.
    for (int size = 256; size <= 65536; size *= 4) {
      // LoadStringA cuts a long text without an error, so only n < size proves that it came back
      // whole. A text of 300 characters returns 256 on the first pass and is read again with 1024,
      // where 300 < 1024 ends the search. A result of zero means this module lacks the string, and
      // the next one is tried.
      CString text;
      LPSTR buffer = text.GetBuffer(size);
      if (!buffer) return false;
      int n = LoadStringA(m, id, buffer, size + 1);
      text.ReleaseBuffer(n > 0 ? n : 0);
      if (n <= 0) break;
      if (n < size) {
        out = text;
        return true;
      }
    }
  }
  return false;
}

// The library's own messages, for programs whose resources lack them.
const struct {
  UINT id;
  const char* text;
} kBuiltInStrings[] = {
    {61712, "Please enter an integer."},
    {61713, "Please enter a number."},
    {61714, "Please enter an integer between %1 and %2."},
    {61715, "Please enter a number between %1 and %2."},
    {61716, "Please enter no more than %1 characters."},
};
}  // namespace

BOOL AfxLoadStringFromResources(UINT id, CString& out) {
  if (LoadStringFromModules(id, out)) return TRUE;
  for (const auto& s : kBuiltInStrings) {
    if (s.id == id) {
      out = s.text;
      return TRUE;
    }
  }
  return FALSE;
}


// Has to run before a CDynLinkLibrary is built from the module, since that constructor copies both
// handles. Further calls change nothing.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& module, HMODULE hModule) {
  if (module.bInitialized) return TRUE;
  module.hModule = hModule;
  module.hResource = hModule;
  module.bInitialized = TRUE;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& module, BOOL) {
  if (!module.bInitialized) return;
  // Drop this module's library records from every state that holds one.
  std::vector<CDynLinkLibrary*> dead;
  {
    // The records are only collected under the lock. ~CDynLinkLibrary takes the same non-recursive
    // mutex and unlinks itself from the list being walked, so the deletions must wait until the
    // lock is released.
    std::lock_guard<std::mutex> hold(StatesLock());
    for (auto& entry : States()) {
      for (CDynLinkLibrary* lib = entry.second->m_libraryList; lib; lib = lib->m_pNextDLL) {
        if (lib->m_hModule == module.hModule) dead.push_back(lib);
      }
    }
  }
  for (CDynLinkLibrary* lib : dead) delete lib;
  module.bInitialized = FALSE;
}

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& module, BOOL)
    : m_hModule(module.hModule), m_hResource(module.hResource), m_pState(AfxGetModuleState()) {
  std::lock_guard<std::mutex> hold(StatesLock());
  // Walks the links themselves and not the records, so an empty list needs no special case.
  // Appending at the end makes the search order follow the order of construction.
  CDynLinkLibrary** tail = &m_pState->m_libraryList;
  while (*tail) tail = &(*tail)->m_pNextDLL;
  *tail = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
  std::lock_guard<std::mutex> hold(StatesLock());
  // Searches the list of the state saved at construction, because another state may be current by
  // now.
  for (CDynLinkLibrary** link = &m_pState->m_libraryList; *link; link = &(*link)->m_pNextDLL) {
    if (*link == this) {
      *link = m_pNextDLL;
      break;
    }
  }
}

BOOL AfxRegularDllEntry(HINSTANCE hInstance, DWORD reason, AFX_MODULE_STATE* state) {
  if (reason == DLL_PROCESS_ATTACH) {
    state->m_bDLL = TRUE;
    state->m_hCurrentInstanceHandle = hInstance;
    state->m_hCurrentResourceHandle = hInstance;
    CWinApp* app = state->m_pCurrentWinApp;
    if (!app) return TRUE;
    // Makes this DLL's state current, so that AfxGetApp and the resource functions called from
    // InitInstance find the DLL's own objects.
    AFX_MANAGE_STATE(state);
    app->SetModuleNames(hInstance);
    state->m_bInitialized = TRUE;
    if (!app->InitInstance()) {
      // Windows sends DLL_PROCESS_DETACH after a failed attach; this flag keeps ExitInstance from
      // running a second time there.
      state->m_bExited = TRUE;
      app->ExitInstance();
      return FALSE;
    }
    return TRUE;
  }
  if (reason == DLL_PROCESS_DETACH) {
    CWinApp* app = state->m_pCurrentWinApp;
    if (app && state->m_bInitialized && !state->m_bExited) {
      AFX_MANAGE_STATE(state);
      state->m_bExited = TRUE;
      app->ExitInstance();
    }
    std::lock_guard<std::mutex> hold(StatesLock());
    // Only the map entry goes; the state object itself stays allocated for pointers still held
    // elsewhere.
    States().erase(state->m_hModule);  // a module loaded later at this address starts afresh
  }
  return TRUE;
}

// Builds the class name from all the parameters, so equal requests share one window class and
// different ones can't collide. Returns null when registration fails; the name isn't remembered
// then, and a later call tries again.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex lock;
  static std::set<std::string> names;
  HINSTANCE instance = AfxGetInstanceHandle();
  // With 16-digit pointers the name takes at most 81 characters plus the terminating null. Check
  // this size when adding a part to the format.
  char name[96];
  wsprintfA(name, "K940:%p:%x:%p:%p:%p", (void*)instance, nClassStyle, (void*)hCursor, (void*)hbrBackground,
            (void*)hIcon);
  std::lock_guard<std::mutex> hold(lock);
  auto found = names.find(name);
  if (found != names.end()) return found->c_str();
  WNDCLASSA wc = {};
  if (!GetClassInfoA(instance, name, &wc)) {
    wc.style = nClassStyle;
    wc.lpfnWndProc = DefWindowProcA;  // windows are bound to AfxWndProc at creation
    wc.hInstance = instance;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    if (!RegisterClassA(&wc)) return nullptr;
  }
  // The returned pointer stays valid because elements of a std::set don't move when others are
  // inserted, and no name is ever removed.
  return names.insert(name).first->c_str();
}
