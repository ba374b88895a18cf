// Module states across the program, extension modules, a resource-only
// library and regular DLLs: where strings come from, which application an
// export sees, and that a DLL whose application refuses to start does not load.
#include <gtest/gtest.h>

#include <string>

#include "common/testing/patience.h"
#include "platform/classlib/classlib.h"
#include "platform/classlib/test/modules/regular_probe.h"
#include "platform/classlib/test/modules/shared_thing.h"

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path);
  // Keeps the backslash, so a file name can be appended directly. With no backslash in the path,
  // npos + 1 wraps to 0 and the result is empty.
  return s.substr(0, s.find_last_of('\\') + 1);
}

// Loads a module for one test and frees it afterwards.
struct Loaded {
  // A failed load leaves module null, which the tests assert on and the destructor skips.
  explicit Loaded(const char* name) : module(LoadLibraryA(name)) {}
  ~Loaded() {
    if (module) FreeLibrary(module);
  }
  HMODULE module;
};

TEST(ResourceSearchTest, CurrentHandleThenExtensionsInLoadOrderThenProgram) {
  // The order of these two lines is part of the test, since extension modules are searched in the
  // order they were loaded.
  Loaded ext1("classlib_test_ext1.dll");
  Loaded ext2("classlib_test_ext2.dll");
  Loaded res("classlib_test_res.dll");
  ASSERT_NE(ext1.module, nullptr);
  ASSERT_NE(ext2.module, nullptr);
  ASSERT_NE(res.module, nullptr);
  // The resource handle outlives the test, so it is saved here and put back at the end; otherwise
  // later lookups would start in a library that has been freed.
  HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(res.module);

  struct Case {
    UINT id;
    const char* expected;  // nullptr: no module has it
  };
  // The first module that has the identifier wins. The program has a string 102 too, as the next
  // test shows, so "ext2 102" proves that extensions are asked before it.
  const Case cases[] = {
      {100, "res 100"},   // current handle first
      {101, "ext1 101"},  // then the first extension module loaded
      {102, "ext2 102"},  // then the next
      {103, "exe 103"},   // then the program
      {104, nullptr},
  };
  for (const auto& c : cases) {
    CString text;
    BOOL found = text.LoadString(c.id);
    if (c.expected) {
      EXPECT_TRUE(found) << c.id;
      EXPECT_STREQ(text, c.expected) << c.id;
    } else {
      EXPECT_FALSE(found) << c.id;
      EXPECT_TRUE(text.IsEmpty()) << c.id;
    }
  }
  // Strings 100 to 111 share block 7.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(7), reinterpret_cast<LPCSTR>(RT_STRING)), res.module);

  CString formatted;
  // The two values take the places of the first and second markers in string 110.
  AfxFormatString2(formatted, 110, "3", "4");
  EXPECT_STREQ(formatted, "Value 3 of 4.");

  AfxSetResourceHandle(saved);
}

TEST(ResourceSearchTest, AnUnloadedExtensionLeavesTheSearch) {
  Loaded res("classlib_test_res.dll");
  ASSERT_NE(res.module, nullptr);
  HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(res.module);
  CString text;
  {
    // The inner scope frees the library at its closing brace, while the resource handle stays the
    // same. Only the extension's part in the search changes between the two loads.
    Loaded ext2("classlib_test_ext2.dll");
    ASSERT_NE(ext2.module, nullptr);
    ASSERT_TRUE(text.LoadString(102));
    EXPECT_STREQ(text, "ext2 102");
  }
  // The same identifier now falls through to the program. An entry left behind for the freed
  // module would still be asked first.
  ASSERT_TRUE(text.LoadString(102));
  EXPECT_STREQ(text, "exe 102");
  AfxSetResourceHandle(saved);
}

using MakeObject = CObject* (*)();
using ClassOf = CRuntimeClass* (*)();

TEST(ModuleKindTest, ObjectsMadeInAnotherModuleKeepTheirKind) {
  Loaded ext1("classlib_test_ext1.dll");
  ASSERT_NE(ext1.module, nullptr);
  auto makeThing = reinterpret_cast<MakeObject>(reinterpret_cast<void*>(GetProcAddress(ext1.module, "MakeSharedThing")));
  auto makeButton = reinterpret_cast<MakeObject>(reinterpret_cast<void*>(GetProcAddress(ext1.module, "MakeModuleButton")));
  auto thingClass = reinterpret_cast<ClassOf>(reinterpret_cast<void*>(GetProcAddress(ext1.module, "SharedThingClass")));
  // GetProcAddress gives null for a name that is not exported, so all three are checked before the
  // first call.
  ASSERT_TRUE(makeThing && makeButton && thingClass);
  // Each module has its own record of the class compiled into both.
  EXPECT_NE(thingClass(), RUNTIME_CLASS(CSharedThing));

  CObject* thing = makeThing();
  CObject* button = makeButton();
  // The object carries the extension module's record, which has a different address from the one
  // named here, so comparing addresses alone would answer no.
  EXPECT_TRUE(thing->IsKindOf(RUNTIME_CLASS(CSharedThing)));
  EXPECT_TRUE(thing->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  // A class with the same base but another name must not match, which guards against a kind test
  // that is too generous.
  EXPECT_FALSE(thing->IsKindOf(RUNTIME_CLASS(COtherThing)));
  EXPECT_TRUE(button->IsKindOf(RUNTIME_CLASS(CButton)));
  EXPECT_TRUE(button->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(button->IsKindOf(RUNTIME_CLASS(CSharedThing)));
  // Deleted while ext1 is still loaded, since the destructors reached through these objects are
  // code in that module.
  delete thing;
  delete button;
}

using ProbeRegularState = BOOL (*)(RegularProbe*);

TEST(ModuleStateTest, AnExportSeesItsOwnDllAndTheCallerGetsItsStateBack) {
  Loaded regular("classlib_test_regular.dll");
  ASSERT_NE(regular.module, nullptr);
  auto probe = reinterpret_cast<ProbeRegularState>(reinterpret_cast<void*>(GetProcAddress(regular.module, "ProbeRegularState")));
  ASSERT_NE(probe, nullptr);

  AFX_MODULE_STATE* before = AfxGetModuleState();
  HINSTANCE resourcesBefore = AfxGetResourceHandle();
  CWinApp* appBefore = AfxGetApp();
  RegularProbe seen = {};
  ASSERT_TRUE(probe(&seen));
  EXPECT_EQ(seen.resourceHandle, regular.module);
  // Inside the export the current application must be the DLL's own object, and the next line
  // checks that it is not the program's.
  EXPECT_EQ(seen.app, seen.ownApp);
  EXPECT_NE(seen.app, appBefore);
  EXPECT_STREQ(seen.text, "regular 100");
  EXPECT_STREQ(seen.appName, "classlib_test_regular");

  // The export switched the module state for the length of its call, so all three values must be
  // back once it has returned.
  EXPECT_EQ(AfxGetModuleState(), before);
  EXPECT_EQ(AfxGetResourceHandle(), resourcesBefore);
  EXPECT_EQ(AfxGetApp(), appBefore);
}

TEST(ModuleStateTest, DllWhoseInitInstanceFailsDoesNotLoadAndStillExits) {
  // Cleared first, so a value left from earlier cannot pass for this run's. The environment
  // belongs to the process, so the DLL's mark can still be read after the DLL has gone.
  SetEnvironmentVariableA("K940_FAILING_EXIT", nullptr);
  HMODULE module = LoadLibraryA("classlib_test_failing.dll");
  EXPECT_EQ(module, nullptr);
  if (module) FreeLibrary(module);
  char marker[16] = {};
  GetEnvironmentVariableA("K940_FAILING_EXIT", marker, sizeof marker);
  EXPECT_STREQ(marker, "exited");

  SetEnvironmentVariableA("K940_REGULAR_EXIT", nullptr);
  HMODULE loaded = LoadLibraryA("classlib_test_regular.dll");
  ASSERT_NE(loaded, nullptr);
  // Frees the reference taken above; the unload is what runs the DLL's ExitInstance and sets the
  // mark.
  FreeLibrary(loaded);
  GetEnvironmentVariableA("K940_REGULAR_EXIT", marker, sizeof marker);
  EXPECT_STREQ(marker, "exited");
}

TEST(ProgramEntryTest, RefusedInitInstanceStillRunsExitInstance) {
  // The quotes keep "c d" together as one argument, so the program gets three: /a, -b and c d.
  std::string command = "\"" + ProgramFolder() + "classlib_sample.exe\" /a -b \"c d\"";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The exit code is final only after the process has ended; before that, GetExitCodeProcess
  // reports it as still active.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, Patient(30000)), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 43u);  // ExitInstance's 40 and three arguments
}

}  // namespace
