/*
 * Writes and removes the registry entries through which the shell finds and loads the extension.
 * RegisterServer adds the context-menu handler, the copy-hook handler, the class key and finally
 * the approval value, and when a step fails it takes back the earlier ones. UnregisterServer
 * starts with the approval value and ends with the class key, and treats what is already absent as
 * removed. SetModule has to run before RegisterServer, since the path of the kept module becomes
 * the server path. Registry handles are held in Key objects, so early returns close them.
 */
#include "shellext/registration.h"

#include <cstring>
#include <initializer_list>

namespace shellext {

namespace {

// While this is null, GetModuleFileNameA would give the path of the process's executable instead
// of the library's.
HMODULE g_module = nullptr;

// A registry key closed when it goes out of scope.
class Key {
 public:
  Key() = default;
  ~Key() { Close(); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Closes the held key first, so that a Key used for a second open does not leak the first
  // handle.
  HKEY* out() {
    Close();
    return &key_;
  }
  HKEY get() const { return key_; }
  void Close() {
    if (key_) RegCloseKey(key_);
    // Cleared so that the destructor does not close the handle again after an explicit Close.
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

bool SetText(HKEY key, const char* name, const char* text) {
  // The size of a REG_SZ value includes the terminating null, hence the + 1. A null name sets the
  // key's default value.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

// Creates "<path>\Corvane K940" with the class id as its default value.
bool WriteHandler(const char* path) {
  Key handlers, handler;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      handlers.out(), nullptr) != ERROR_SUCCESS)
    return false;
  // RegCreateKeyExA opens a key that already exists, so registering again just rewrites the same
  // value.
  if (RegCreateKeyExA(handlers.get(), kHandlerName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      handler.out(), nullptr) != ERROR_SUCCESS)
    return false;
  return SetText(handler.get(), nullptr, kClassId);
}

void DeleteHandler(const char* path) {
  Key handlers;
  // Removes this extension's own subkey and leaves the parent, where other handlers may be listed.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_ALL_ACCESS, handlers.out()) == ERROR_SUCCESS)
    RegDeleteKeyA(handlers.get(), kHandlerName);
}

bool Gone(LONG result) {
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND;
}

bool Missing(LONG result) { return result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND; }

// Writes the class key (already created) and the approval value.
bool WriteClass(HKEY classKey) {
  char path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(g_module, path, MAX_PATH);
  // A path that does not fit is cut and reported as MAX_PATH (260), so 259 characters pass and
  // anything longer is refused rather than registered truncated.
  if (length == 0 || length >= MAX_PATH) return false;
  Key server;
  if (RegCreateKeyExA(classKey, "InProcServer32", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      server.out(), nullptr) != ERROR_SUCCESS)
    return false;
  if (!SetText(server.get(), nullptr, path)) return false;
  if (!SetText(classKey, nullptr, kHandlerName)) return false;
  if (!SetText(server.get(), "ThreadingModel", "Both")) return false;
  Key approved;
  // Opened, not created: without an existing approval key the registration fails.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedKey, 0, KEY_SET_VALUE, approved.out()) != ERROR_SUCCESS)
    return false;
  return SetText(approved.get(), kClassId, kHandlerName);
}

// Deletes the class key with its InProcServer32 subkey.
void DeleteClass(HKEY clsid) {
  Key classKey;
  if (RegOpenKeyExA(clsid, kClassId, 0, KEY_ALL_ACCESS, classKey.out()) == ERROR_SUCCESS) {
    // RegDeleteKeyA refuses a key that has subkeys, so the subkey has to go first.
    RegDeleteKeyA(classKey.get(), "InProcServer32");
    classKey.Close();
  }
  RegDeleteKeyA(clsid, kClassId);
}

}  // namespace

void SetModule(HMODULE module) { g_module = module; }
HMODULE Module() { return g_module; }

HRESULT RegisterServer() {
  if (!WriteHandler(kContextMenuHandlers)) {
    // WriteHandler may have created the key and then failed to set its value, so its own leftovers
    // are removed too.
    DeleteHandler(kContextMenuHandlers);
    return kSelfRegClassError;
  }
  auto undoHandlers = [] {
    DeleteHandler(kContextMenuHandlers);
    DeleteHandler(kCopyHookHandlers);
  };
  if (!WriteHandler(kCopyHookHandlers)) {
    undoHandlers();
    return kSelfRegClassError;
  }
  Key clsid, classKey;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_ALL_ACCESS, clsid.out()) != ERROR_SUCCESS) {
    undoHandlers();
    return kSelfRegClassError;
  }
  if (RegCreateKeyExA(clsid.get(), kClassId, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      classKey.out(), nullptr) != ERROR_SUCCESS) {
    undoHandlers();
    return kSelfRegClassError;
  }
  if (!WriteClass(classKey.get())) {
    // The handle is closed first because a deleted key lingers until its last handle is closed.
    // The approval value needs no undoing here, as it is the last thing WriteClass writes.
    classKey.Close();
    DeleteClass(clsid.get());
    undoHandlers();
    return kSelfRegClassError;
  }
  return S_OK;
}

HRESULT UnregisterServer() {
  Key approved;
  // If the approval key cannot be opened, this step is passed over; a value that is there but
  // cannot be deleted ends the work before any key is touched.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedKey, 0, KEY_SET_VALUE, approved.out()) == ERROR_SUCCESS &&
      !Gone(RegDeleteValueA(approved.get(), kClassId)))
    return kSelfRegClassError;
  for (const char* path : {kContextMenuHandlers, kCopyHookHandlers}) {
    Key handlers;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_ALL_ACCESS, handlers.out()) == ERROR_SUCCESS &&
        !Gone(RegDeleteKeyA(handlers.get(), kHandlerName)))
      return kSelfRegClassError;
  }
  Key clsid, classKey, server;
  LONG opened = RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_ALL_ACCESS, clsid.out());
  if (Missing(opened)) return S_OK;  // no class key either
  if (opened != ERROR_SUCCESS) return kSelfRegClassError;
  opened = RegOpenKeyExA(clsid.get(), kClassId, 0, KEY_ALL_ACCESS, classKey.out());
  if (Missing(opened)) return S_OK;
  if (opened != ERROR_SUCCESS) return kSelfRegClassError;
  opened = RegOpenKeyExA(classKey.get(), "InProcServer32", 0, KEY_ALL_ACCESS, server.out());
  if (opened == ERROR_SUCCESS) {
    if (!Gone(RegDeleteValueA(server.get(), "ThreadingModel"))) return kSelfRegClassError;
    // Each handle is closed before its key is deleted, from the inner key outwards.
    server.Close();
    bool serverDeleted = RegDeleteKeyA(classKey.get(), "InProcServer32") == ERROR_SUCCESS;
    classKey.Close();
    bool classDeleted = RegDeleteKeyA(clsid.get(), kClassId) == ERROR_SUCCESS;
    // S_FALSE reports that the handlers are gone but a class key was left behind.
    return serverDeleted && classDeleted ? S_OK : S_FALSE;
  }
  // With no server subkey, the class key has nothing beneath it that this code wrote and can be
  // deleted directly.
  if (!Missing(opened)) return kSelfRegClassError;
  classKey.Close();
  return RegDeleteKeyA(clsid.get(), kClassId) == ERROR_SUCCESS ? S_OK : S_FALSE;
}

}  // namespace shellext
