// Attaching modules to the printer driver stand-in: their import slots of
// the gdi32 calls the driver takes over are rewritten to point here. Slots
// are matched by import name; a module imported without names (no lookup
// table) is matched by the slot's present address.
#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/driver9x/driver9x_testing.h"
#include "platform/driver9x/gdi_hooks.h"
#include "platform/driver9x/real_gdi.h"

namespace driver9x {
namespace {

// Redirects a loaded module's gdi32 calls by overwriting addresses in its import table. Patch
// handles one module: it walks the import descriptors and looks each gdi32 slot up in the table of
// name and replacement pairs. AttachTree runs Patch on a module and then on the modules it
// imports, carrying a set of visited handles through the recursion. Modules must already be
// loaded, since only mapped images are examined.
struct Hook {
  const char* name;
  void* replacement;
};

void* Fn(auto f) { return reinterpret_cast<void*>(f); }

const Hook* Hooks(size_t* count) {
  // The table is static, so the entry pointers the lookups return stay valid after they return.
  static const Hook hooks[] = {
      {"CreateDCA", Fn(&HookCreateDCA)},     {"CreateDCW", Fn(&HookCreateDCW)},
      {"ResetDCA", Fn(&HookResetDCA)},       {"ResetDCW", Fn(&HookResetDCW)},
      {"DeleteDC", Fn(&HookDeleteDC)},       {"GetDeviceCaps", Fn(&HookGetDeviceCaps)},
      {"Escape", Fn(&HookEscape)},           {"ExtEscape", Fn(&HookExtEscape)},
      {"StartDocA", Fn(&HookStartDocA)},     {"StartDocW", Fn(&HookStartDocW)},
      {"EndDoc", Fn(&HookEndDoc)},           {"AbortDoc", Fn(&HookAbortDoc)},
      {"StartPage", Fn(&HookStartPage)},     {"EndPage", Fn(&HookEndPage)},
      {"gdiPlaySpoolStream", Fn(&HookPlaySpoolStream)},
  };
  *count = sizeof(hooks) / sizeof(hooks[0]);
  return hooks;
}

const Hook* HookByName(const char* name) {
  size_t n;
  const Hook* hooks = Hooks(&n);
  for (size_t i = 0; i < n; ++i)
    if (strcmp(hooks[i].name, name) == 0) return &hooks[i];
  return nullptr;
}

const Hook* HookByAddress(void* address) {
  static HMODULE gdi = GetModuleHandleA("gdi32.dll");
  size_t n;
  const Hook* hooks = Hooks(&n);
  // A slot that already holds a replacement matches no gdi32 export and is left as it is.
  for (size_t i = 0; i < n; ++i)
    if (gdi && reinterpret_cast<void*>(GetProcAddress(gdi, hooks[i].name)) == address) return &hooks[i];
  return nullptr;
}

HMODULE Self() {
  HMODULE self = nullptr;
  // The address of this function identifies the module whatever its file name; the reference count
  // is unchanged, so there is nothing to release.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&Self), &self);
  return self;
}

const IMAGE_IMPORT_DESCRIPTOR* Imports(HMODULE module) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  if (IsBadReadPtr(dos, sizeof(*dos)) || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return nullptr;
  return reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
}

// Import tables may sit on read-only pages, so the page is opened for the write and its former
// protection restored. If it cannot be opened, the slot keeps its address.
void WriteSlot(IMAGE_THUNK_DATA* slot, void* value) {
  DWORD old;
  if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &old)) return;
  slot->u1.Function = reinterpret_cast<DWORD_PTR>(value);
  VirtualProtect(slot, sizeof(*slot), old, &old);
}

bool Patch(HMODULE module) {
  if (!module) return false;
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const IMAGE_IMPORT_DESCRIPTOR* desc = Imports(module);
  if (!desc) return true;  // imports nothing
  if (module == Self()) return true;  // hands its calls to gdi32 itself
  Gdi();  // gdi32's own addresses are taken before any slot changes
  for (; desc->Name; ++desc) {
    if (_stricmp(reinterpret_cast<const char*>(base + desc->Name), "gdi32.dll") != 0) continue;
    // FirstThunk holds the addresses that calls go through, while OriginalFirstThunk keeps the
    // names. The arrays run in parallel, so index i means the same import in both.
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    const auto* names = desc->OriginalFirstThunk
                            ? reinterpret_cast<const IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk)
                            : nullptr;
    for (size_t i = 0; slots[i].u1.Function; ++i) {
      const Hook* hook = nullptr;
      if (names) {
        // An ordinal import carries no name to look up, so its slot stays untouched.
        if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
        hook = HookByName(reinterpret_cast<const char*>(byName->Name));
      } else {
        hook = HookByAddress(reinterpret_cast<void*>(slots[i].u1.Function));
      }
      // Attaching a module twice is harmless: a slot already redirected is not written again.
      if (hook && reinterpret_cast<void*>(slots[i].u1.Function) != hook->replacement)
        WriteSlot(&slots[i], hook->replacement);
    }
  }
  return true;
}

std::string Lower(std::string s) {
  // The cast matters where char is signed: byte 0xE9 would reach tolower as -23, outside its valid
  // range.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

bool FromWindowsFolder(HMODULE module) {
  char path[MAX_PATH], windows[MAX_PATH];
  // A module whose path cannot be read counts as a Windows one and is not followed; if the Windows
  // folder is unknown, the module is followed.
  if (!GetModuleFileNameA(module, path, MAX_PATH)) return true;
  const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  if (!n || n >= MAX_PATH) return false;
  std::string folder = Lower(windows);
  // The closing backslash keeps sibling folders out: "c:\windows2\a.dll" does not start with
  // "c:\windows\".
  if (folder.back() != '\\') folder += '\\';
  return Lower(path).rfind(folder, 0) == 0;
}

bool AttachTree(HMODULE module, std::set<HMODULE>& seen) {
  // The handle is recorded before its imports are walked, so modules importing each other end the
  // recursion here.
  if (!module || !seen.insert(module).second) return true;
  if (!Patch(module)) return false;
  const IMAGE_IMPORT_DESCRIPTOR* desc = Imports(module);
  if (!desc) return true;
  auto* base = reinterpret_cast<BYTE*>(module);
  for (; desc->Name; ++desc) {
    HMODULE imported = GetModuleHandleA(reinterpret_cast<const char*>(base + desc->Name));
    // The folder test covers imports only, not the module the caller passed. Nested results are
    // dropped, so only a failure on that first module is reported.
    if (imported && imported != Self() && !FromWindowsFolder(imported)) AttachTree(imported, seen);
  }
  return true;
}

}  // namespace
}  // namespace driver9x

using namespace driver9x;

DRIVER9X_API BOOL WINAPI Driver9xAttach(HMODULE module) { return Patch(module) ? TRUE : FALSE; }

DRIVER9X_API BOOL WINAPI Driver9xAttachTree(HMODULE module) {
  std::set<HMODULE> seen;
  return AttachTree(module, seen) ? TRUE : FALSE;
}
