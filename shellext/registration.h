// The extension's COM registration: the two handler keys of the Printers
// folder, the class key with its in-process server, and the approval value.
#pragma once

#include <windows.h>

namespace shellext {

inline constexpr char kClassId[] = "{7c31e0a2-5b94-4d1e-9f27-3a86c4d05e19}";
inline constexpr char kHandlerName[] = "Corvane K940";
inline constexpr char kContextMenuHandlers[] = "Printers\\shellex\\ContextMenuHandlers";
inline constexpr char kCopyHookHandlers[] = "Printers\\shellex\\CopyHookHandlers";
inline constexpr char kApprovedKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
// SELFREG_E_CLASS: the class could not be (un)registered.
inline constexpr HRESULT kSelfRegClassError = static_cast<HRESULT>(0x80040201);

// The module whose path goes into InProcServer32 (kept at process attach).
void SetModule(HMODULE module);
HMODULE Module();

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace shellext
