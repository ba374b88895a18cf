// The back end's exports, called by the graphics driver (stdcall, decorated
// names in CVVJcc32.def).
#include <windows.h>

#include <cstring>
#include <new>

#include "backend/cvvjcc32/band_processor.h"

extern "C" {

// The names form a run of terminated strings ended by an empty one; table receives one address for
// each, in order, and needs room for them all. On failure the caller's context is null, so there
// is nothing for it to destroy, though table entries filled before a failed lookup remain.
BOOL WINAPI LoadDLL(HANDLE hdev, HANDLE printer, HINSTANCE module, const char* names, void** table,
                    CBandDataProcessor** context) {
  if (!context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With nothrow a failed allocation gives null here instead of an exception leaving the exported
  // call.
  CBandDataProcessor* processor = new (std::nothrow) CBandDataProcessor(hdev, printer, module);
  *context = processor;
  if (!processor) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (names && !table) {
    delete processor;
    *context = nullptr;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Each step skips a string and its terminator, landing on the next name or on the closing empty
  // string.
  for (const char* name = names; name && *name; name += strlen(name) + 1) {
    FARPROC entry = GetProcAddress(module, name);
    if (!entry) {
      delete processor;
      *context = nullptr;
      SetLastError(ERROR_PROC_NOT_FOUND);
      return FALSE;
    }
    *table++ = reinterpret_cast<void*>(entry);
  }
  return TRUE;
}

BOOL WINAPI NewSettings(CBandDataProcessor* context, const EXTDEVMODEW* devmode) {
  return context ? context->NewSettings(devmode) : FALSE;
}

BOOL WINAPI StartDocument(CBandDataProcessor* context) { return context ? context->StartDocument() : FALSE; }

BOOL WINAPI BeginPage(CBandDataProcessor* context) { return context ? context->BeginPage() : FALSE; }

BOOL WINAPI ProcessBand(CBandDataProcessor* context, const BYTE* bits, DWORD bytes, DWORD* consumed) {
  if (!context) {
    // Keeps the method's rule that consumed is cleared even when the call fails.
    if (consumed) *consumed = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return context->ProcessBand(bits, bytes, consumed);
}

BOOL WINAPI FinishPage(CBandDataProcessor* context) { return context ? context->FinishPage() : FALSE; }

// Unlike the other calls this one succeeds without a context, as there is nothing to end.
BOOL WINAPI EndDocument(CBandDataProcessor* context) { return context ? context->EndDocument() : TRUE; }

int WINAPI AddedFunction(CBandDataProcessor* context, DWORD code, DWORD inSize, void* in, DWORD outSize,
                         void* out) {
  if (!context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return context->AddedFunction(code, inSize, in, outSize, out);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
