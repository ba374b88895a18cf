// The back end's exports as the graphics driver sees them: entry types, the
// name list it hands _LoadDLL@24, and the context's destruction through its
// virtual destructor.
#pragma once

#include <windows.h>

#include <winspool.h>

#include <string>
#include <vector>

#include "common/devmode.h"

struct BackEndContext;  // opaque to the driver but for its first members
typedef BOOL(WINAPI* LoadDll)(HANDLE, HANDLE, HINSTANCE, const char*, void**, BackEndContext**);
typedef BOOL(WINAPI* OneArg)(BackEndContext*);
typedef BOOL(WINAPI* NewSettingsFn)(BackEndContext*, const EXTDEVMODEW*);
typedef BOOL(WINAPI* ProcessBandFn)(BackEndContext*, const BYTE*, DWORD, DWORD*);
typedef int(WINAPI* AddedFn)(BackEndContext*, DWORD, DWORD, void*, DWORD, void*);
typedef BOOL(WINAPI* EndJobFn)(void*, BOOL);

// Six names, each ended by a NUL, and an empty name. The table they fill:
// 0 _StartDocument@4, 1 _BeginPage@4, 2 _FinishPage@4, 3 _EndDocument@4,
// 4 _NewSettings@8, 5 _ProcessBand@16.
inline constexpr char kBackEndNames[] =
    "_StartDocument@4\0_BeginPage@4\0_FinishPage@4\0_EndDocument@4\0_NewSettings@8\0_ProcessBand@16\0";

template <typename T>
T Proc(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

inline void DestroyBackEndContext(BackEndContext* context) {
  struct Virtual {
    virtual ~Virtual() = default;
  };
  delete reinterpret_cast<Virtual*>(context);
}

