// CVVJShEx's registration as a registering program sees it: the exact keys
// and values, one set after two registrations, a clean machine (one without
// any class keys too), and a step that fails part-way.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The expected names and values are spelled out here rather than taken from registration.h, so a
// change to the constants there shows up as a failing test.
constexpr char kClassId[] = "{7c31e0a2-5b94-4d1e-9f27-3a86c4d05e19}";
constexpr char kClassKey[] = "CLSID\\{7c31e0a2-5b94-4d1e-9f27-3a86c4d05e19}";
constexpr char kServerKey[] = "CLSID\\{7c31e0a2-5b94-4d1e-9f27-3a86c4d05e19}\\InProcServer32";
constexpr char kMenuHandler[] = "Printers\\shellex\\ContextMenuHandlers\\Corvane K940";
constexpr char kCopyHandler[] = "Printers\\shellex\\CopyHookHandlers\\Corvane K940";
constexpr char kApproved[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr HRESULT kSelfRegClass = static_cast<HRESULT>(0x80040201);

using ServerEntry = HRESULT(WINAPI*)();

// Any failure to open counts as absent, including a key that exists but may not be read.
bool KeyExists(HKEY root, const char* path) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A text value; "<missing>" when it cannot be read, "<type N>" when it is not REG_SZ.
std::string Text(HKEY root, const char* path, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char value[1024] = {};
  // One byte less than the zeroed buffer, so the text is terminated even if the stored value has
  // no null of its own.
  DWORD size = sizeof value - 1, type = 0;
  LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return "<missing>";
  if (type != REG_SZ) return "<type " + std::to_string(type) + ">";
  return value;
}

// Subkeys and values of a key.
std::pair<DWORD, DWORD> Counts(HKEY root, const char* path) {
  HKEY key;
  // A key that cannot be opened gives the largest DWORD twice, which matches no expected pair.
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {0xFFFFFFFF, 0xFFFFFFFF};
  DWORD subkeys = 0, values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return {subkeys, values};
}

class ShellExtRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    // A Windows machine always has the approval key; a fresh prefix may not.
    HKEY approved;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kApproved, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &approved, nullptr));
    RegCloseKey(approved);
    module_ = LoadLibraryA("CVVJShEx.dll");
    ASSERT_NE(nullptr, module_);
    register_ = reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(module_, "DllRegisterServer")));
    unregister_ =
        reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(module_, "DllUnregisterServer")));
    ASSERT_TRUE(register_ && unregister_);
    // Clears what an earlier run may have left, so each test starts unregistered. Unregistering
    // has to succeed with nothing there.
    ASSERT_EQ(S_OK, unregister_());
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, hence the checks for null. The entry has to be
    // called before FreeLibrary, which may unload its code.
    if (unregister_) unregister_();
    if (module_) FreeLibrary(module_);
  }
  std::string ModulePath() const {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module_, path, MAX_PATH);
    return path;
  }
  // Looks at the two handler keys, the class key and the approval value. The parent keys of the
  // handlers are not checked, because unregistering leaves them in place.
  void ExpectNothingRegistered() {
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kMenuHandler));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kCopyHandler));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_EQ("<missing>", Text(HKEY_LOCAL_MACHINE, kApproved, kClassId));
  }

  HMODULE module_ = nullptr;
  ServerEntry register_ = nullptr;
  ServerEntry unregister_ = nullptr;
};

TEST_F(ShellExtRegistration, WritesExactlyOneSetOfKeysAndRemovesItAgain) {
  ASSERT_EQ(S_OK, register_());
  ASSERT_EQ(S_OK, register_());  // a second registration changes nothing
  EXPECT_EQ(kClassId, Text(HKEY_CLASSES_ROOT, kMenuHandler, nullptr));
  EXPECT_EQ(kClassId, Text(HKEY_CLASSES_ROOT, kCopyHandler, nullptr));
  EXPECT_EQ("Corvane K940", Text(HKEY_CLASSES_ROOT, kClassKey, nullptr));
  // The server path has to be that of the loaded library itself, as GetModuleFileNameA reports it.
  EXPECT_EQ(ModulePath(), Text(HKEY_CLASSES_ROOT, kServerKey, nullptr));
  EXPECT_EQ("Both", Text(HKEY_CLASSES_ROOT, kServerKey, "ThreadingModel"));
  EXPECT_EQ("Corvane K940", Text(HKEY_LOCAL_MACHINE, kApproved, kClassId));
  // Pairs of subkeys and values, where a default value counts as one. The handlers have just that;
  // the class key has it and the InProcServer32 subkey; the server key has its path and
  // ThreadingModel.
  EXPECT_EQ(std::make_pair(DWORD{0}, DWORD{1}), Counts(HKEY_CLASSES_ROOT, kMenuHandler));
  EXPECT_EQ(std::make_pair(DWORD{0}, DWORD{1}), Counts(HKEY_CLASSES_ROOT, kCopyHandler));
  EXPECT_EQ(std::make_pair(DWORD{1}, DWORD{1}), Counts(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_EQ(std::make_pair(DWORD{0}, DWORD{2}), Counts(HKEY_CLASSES_ROOT, kServerKey));

  EXPECT_EQ(S_OK, unregister_());
  ExpectNothingRegistered();
  EXPECT_EQ(S_OK, unregister_()) << "a machine without the registration";
}

TEST_F(ShellExtRegistration, ClassKeyWithoutServerKeyIsRemoved) {
  HKEY key;
  // Builds a half-finished registration by hand: a class key without InProcServer32, which
  // UnregisterServer has to delete by its separate path for a missing server key.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                           nullptr));
  RegCloseKey(key);
  EXPECT_EQ(S_OK, unregister_());
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
}

// A machine whose classes have no "CLSID" key at all (this program's view of
// HKEY_CLASSES_ROOT turned to an empty key): nothing is registered, so
// unregistering succeeds; it once failed.
TEST_F(ShellExtRegistration, NoClassesKeyAtAllCountsAsUnregistered) {
  constexpr char kEmptyClasses[] = "Software\\K940 tests\\Classes without CLSID";
  HKEY classes;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kEmptyClasses, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &classes, nullptr));
  // The override affects this process alone, and the library runs in it, so its registry calls see
  // the empty key as well.
  ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CLASSES_ROOT, classes));
  // The findings are kept in variables and checked further down. An ASSERT that left the test here
  // would leave the classes overridden for the tests that follow.
  const bool noClsid = !KeyExists(HKEY_CLASSES_ROOT, "CLSID");
  // The handler keys cannot be opened and are passed over; the missing "CLSID" then ends the work
  // with S_OK.
  const HRESULT result = unregister_();
  // A null key restores the predefined one.
  RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  RegCloseKey(classes);
  RegDeleteKeyA(HKEY_CURRENT_USER, kEmptyClasses);
  ASSERT_TRUE(noClsid) << "HKEY_CLASSES_ROOT was not turned to the empty key";
  EXPECT_EQ(S_OK, result);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID")) << "the machine's own classes are back";
}

// The approval key refuses writes: registration fails at its last step and
// takes back everything it wrote before.
TEST_F(ShellExtRegistration, FailingStepUndoesWhatWasWritten) {
  HKEY approved;
  // Access is checked when a key is opened, so this handle can still put the old access list back
  // after the new one is in force.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApproved, 0, READ_CONTROL | WRITE_DAC, &approved));
  PSECURITY_DESCRIPTOR saved = nullptr;
  PACL savedDacl = nullptr;
  // savedDacl points into the descriptor saved, so saved must not be freed before the list is
  // restored, and savedDacl is not freed on its own.
  ASSERT_EQ(ERROR_SUCCESS, GetSecurityInfo(approved, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           &savedDacl, nullptr, &saved));
  // Everyone is denied setting values; everything else stays allowed.
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPLICIT_ACCESSA rules[2] = {};
  rules[0].grfAccessPermissions = KEY_SET_VALUE;
  rules[0].grfAccessMode = DENY_ACCESS;
  rules[0].Trustee.TrusteeForm = TRUSTEE_IS_SID;
  rules[0].Trustee.ptstrName = static_cast<LPSTR>(everyone);
  // Copies the trustee, so both rules apply to everyone; the permissions and the mode are then
  // replaced.
  rules[1] = rules[0];
  rules[1].grfAccessPermissions = KEY_READ | READ_CONTROL | WRITE_DAC;
  rules[1].grfAccessMode = GRANT_ACCESS;
  PACL denying = nullptr;
  // Built without an old list, so the new one holds just these two rules, with the denial placed
  // ahead of the grant.
  ASSERT_EQ(ERROR_SUCCESS, SetEntriesInAclA(2, rules, nullptr, &denying));
  ASSERT_EQ(ERROR_SUCCESS, SetSecurityInfo(approved, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           denying, nullptr));

  // WriteClass asks for KEY_SET_VALUE on the approval key and is refused, at a point where both
  // handlers, the class key and the server key are already written. The result is checked after
  // the cleanup, so that a failure cannot leave the key locked.
  HRESULT result = register_();

  EXPECT_EQ(ERROR_SUCCESS, SetSecurityInfo(approved, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           savedDacl, nullptr));
  RegCloseKey(approved);
  LocalFree(denying);
  LocalFree(saved);
  FreeSid(everyone);

  EXPECT_EQ(kSelfRegClass, result);
  // The undo steps of RegisterServer have to have removed all four traces, although unregistering
  // was not called.
  ExpectNothingRegistered();
}

}  // namespace
