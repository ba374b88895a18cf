// gdi32 and kernel32 entry points looked up by name.
#include "platform/driver9x/real_gdi.h"

namespace driver9x {
namespace {

// Finds gdi32 and kernel32 functions by name at run time. The first Gdi() call has Load fill one
// table through Bind, and later calls return that same table; MapFlat and UnmapFlat each look up
// their own kernel32 function once. A name that is not exported leaves a null pointer, which the
// two mapping calls check for.
template <class F>
void Bind(HMODULE module, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

RealGdi Load() {
  RealGdi g = {};
  HMODULE gdi = GetModuleHandleA("gdi32.dll");
  // Needed only in a process that has not loaded gdi32 yet.
  if (!gdi) gdi = LoadLibraryA("gdi32.dll");
  Bind(gdi, "CreateDCA", &g.CreateDCA);
  Bind(gdi, "CreateDCW", &g.CreateDCW);
  Bind(gdi, "ResetDCA", &g.ResetDCA);
  Bind(gdi, "ResetDCW", &g.ResetDCW);
  Bind(gdi, "DeleteDC", &g.DeleteDC);
  Bind(gdi, "GetDeviceCaps", &g.GetDeviceCaps);
  Bind(gdi, "Escape", &g.Escape);
  Bind(gdi, "ExtEscape", &g.ExtEscape);
  Bind(gdi, "StartDocA", &g.StartDocA);
  Bind(gdi, "StartDocW", &g.StartDocW);
  Bind(gdi, "EndDoc", &g.EndDoc);
  Bind(gdi, "AbortDoc", &g.AbortDoc);
  Bind(gdi, "StartPage", &g.StartPage);
  Bind(gdi, "EndPage", &g.EndPage);
  Bind(gdi, "gdiPlaySpoolStream", &g.gdiPlaySpoolStream);
  return g;
}

using MapLSFn = DWORD(WINAPI*)(LPCVOID);
using UnMapLSFn = void(WINAPI*)(DWORD);

}  // namespace

const RealGdi& Gdi() {
  static const RealGdi gdi = Load();
  return gdi;
}

DWORD MapFlat(const void* pointer) {
  static const auto mapLS =
      reinterpret_cast<MapLSFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "MapLS")));
  // A null pointer and a missing MapLS both give 0, which UnmapFlat ignores.
  return mapLS && pointer ? mapLS(pointer) : 0;
}

void UnmapFlat(DWORD address16) {
  static const auto unMapLS = reinterpret_cast<UnMapLSFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "UnMapLS")));
  if (unMapLS && address16) unMapLS(address16);
}

}  // namespace driver9x
