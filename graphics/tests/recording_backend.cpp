// A rendering back end for the graphics driver's tests: it keeps a context of
// the back end's layout and records each call made on it.
#include "graphics/tests/recording_backend.h"

#include <cstring>
#include <vector>

namespace {

// The virtual destructor puts a vtable pointer ahead of the three fields, so their order and the
// destructor are part of the layout.
class Context {
 public:
  Context(void* hdev, HANDLE printer, HINSTANCE module) : m_hdev(hdev), m_hPrinter(printer), m_hModule(module) {}
  virtual ~Context();
  void* m_hdev;
  HANDLE m_hPrinter;
  HINSTANCE m_hModule;
};

RecordedCalls g_Calls;
// Band numbers start at 0, so -1 matches no call and the back end behaves until a reset says
// otherwise.
RecordingControl g_Control = {-1, -1, nullptr, -1, 0, FALSE};
LONG g_Bands;
std::vector<BYTE> g_Bytes;

// The atomic increment gives each call a slot of its own, even across threads. The count goes on
// past 256 while the entries are dropped, so a reader must bound its index. The device and printer
// are copied, which keeps an entry readable after its context is gone.
void Record(const char* name, Context* context, const void* devmode = nullptr, DWORD size = 0) {
  LONG i = InterlockedIncrement(&g_Calls.count) - 1;
  if (i >= 256) return;
  RecordedCall& c = g_Calls.calls[i];
  strncpy(c.name, name, sizeof(c.name) - 1);
  c.context = context;
  c.hdev = context ? context->m_hdev : nullptr;
  c.printer = context ? context->m_hPrinter : nullptr;
  c.devmode = devmode;
  c.size = size;
}

// The fields are still intact in the destructor body, so the entry can name the device.
Context::~Context() { Record("destroy", this); }

}  // namespace

extern "C" {

__declspec(dllexport) RecordedCalls* RecordedBackEndCalls() { return &g_Calls; }

// Clearing the entries also matters for the names: strncpy fills at most 23 bytes and relies on
// the zero already behind them. The control is copied, but its cancelFlag must outlive the bands.
__declspec(dllexport) void RecordingBackEndReset(const RecordingControl* control) {
  g_Calls.count = 0;
  memset(g_Calls.calls, 0, sizeof(g_Calls.calls));
  g_Control = *control;
  g_Bands = 0;
  g_Bytes.clear();
}

__declspec(dllexport) const BYTE* RecordedBackEndBytes(DWORD* size) {
  *size = static_cast<DWORD>(g_Bytes.size());
  return g_Bytes.data();
}

// The names lie end to end, each with its terminator, and an empty one ends the list: "A", "B", ""
// fills table[0] and table[1]. An unknown name fails the load, and the log then shows a "destroy"
// without a "load".
BOOL WINAPI LoadDLL(void* hdev, HANDLE printer, HINSTANCE module, const char* names, void** table, void** context) {
  auto* c = new Context(hdev, printer, module);
  for (int i = 0; *names; ++i) {
    table[i] = reinterpret_cast<void*>(GetProcAddress(module, names));
    if (!table[i]) {
      delete c;
      *context = nullptr;
      return FALSE;
    }
    names += strlen(names) + 1;
  }
  *context = c;
  Record("load", c);
  return TRUE;
}

BOOL WINAPI NewSettings(Context* c, const void* devmode) {
  Record("settings", c, devmode);
  return TRUE;
}
BOOL WINAPI StartDocument(Context* c) {
  Record("startdoc", c);
  return TRUE;
}
BOOL WINAPI BeginPage(Context* c) {
  Record("beginpage", c);
  return TRUE;
}
// A failing call is still logged, keeps its bytes and reports them all as consumed; only the
// answer differs. With failBand 2, the third call since the reset returns FALSE.
BOOL WINAPI ProcessBand(Context* c, const BYTE* bits, DWORD cb, DWORD* consumed) {
  const LONG band = g_Bands++;
  if (band == g_Control.slowBand) Sleep(g_Control.slowMs);
  if (g_Control.keepBytes) g_Bytes.insert(g_Bytes.end(), bits, bits + cb);
  Record("band", c, nullptr, cb);
  if (band == g_Control.cancelBand && g_Control.cancelFlag) *g_Control.cancelFlag = 1;
  if (consumed) *consumed = cb;
  return band != g_Control.failBand;
}
BOOL WINAPI FinishPage(Context* c) {
  Record("finishpage", c);
  return TRUE;
}
BOOL WINAPI EndDocument(Context* c) {
  Record("enddoc", c);
  return TRUE;
}
// The code goes into the size field of the log entry.
int WINAPI AddedFunction(Context* c, DWORD code, DWORD, void*, DWORD, void*) {
  Record("added", c, nullptr, code);
  return 0;
}

}  // extern "C"
