// The back end's exports, called the way the graphics driver calls them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "backend/cvvjcc32/test/driver_calls.h"
#include "common/devmode.h"

namespace {

// Checks the contract of the back end's exported functions without printing anything: their names,
// the table _LoadDLL@24 fills, the results and error codes of _AddedFunction@24, and calls made
// out of order. SetUp loads the module and finds the loader; a test that needs a context then
// calls the loader itself, with made-up or null handles. TearDown destroys the context before
// freeing the module, because the destructor's code lives there.
class ExportsTest : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("CVVJcc32.dll");
    ASSERT_NE(module_, nullptr);
    load_ = Proc<LoadDll>(module_, "_LoadDLL@24");
    ASSERT_NE(load_, nullptr);
  }
  void TearDown() override {
    if (context_) Destroy();
    if (module_) FreeLibrary(module_);
  }
  // The driver destroys the context through its virtual destructor.
  void Destroy() {
    DestroyBackEndContext(context_);
    context_ = nullptr;
  }

  HMODULE module_ = nullptr;
  LoadDll load_ = nullptr;
  BackEndContext* context_ = nullptr;
  void* table_[6] = {};
};

TEST_F(ExportsTest, EveryExportResolvesByItsDecoratedName) {
  // The number after @ is the size of the arguments in bytes under stdcall: _LoadDLL@24 takes six
  // of four bytes each. A changed parameter list would therefore change the name and fail here.
  for (const char* name : {"_LoadDLL@24", "_NewSettings@8", "_StartDocument@4", "_BeginPage@4", "_ProcessBand@16",
                           "_FinishPage@4", "_EndDocument@4", "_AddedFunction@24", "_IPCStartJob@20",
                           "_IPCStartPage@12", "_IPCOutputBand@16", "_IPCEndPage@4", "_IPCEndJob@8"})
    EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
  auto endJob = Proc<EndJobFn>(module_, "_IPCEndJob@8");
  EXPECT_FALSE(endJob(nullptr, FALSE));
}

TEST_F(ExportsTest, LoadDllFillsTheTableAndKeepsTheDriversHandles) {
  HANDLE hdev = reinterpret_cast<HANDLE>(0x1111);
  HANDLE printer = reinterpret_cast<HANDLE>(0x2222);
  ASSERT_TRUE(load_(hdev, printer, module_, kBackEndNames, table_, &context_));
  ASSERT_NE(context_, nullptr);
  const char* name = kBackEndNames;
  for (void* entry : table_) {
    EXPECT_EQ(entry, reinterpret_cast<void*>(GetProcAddress(module_, name))) << name;
    // Steps over the name and its NUL, so each table entry is compared with the name at the same
    // place in the list.
    name += strlen(name) + 1;
  }
  // After the virtual table: device handle, printer handle, module.
  void* const* fields = reinterpret_cast<void* const*>(context_);
  EXPECT_EQ(fields[1], hdev);
  EXPECT_EQ(fields[2], printer);
  EXPECT_EQ(fields[3], module_);

  // The written NUL and the literal's own one together form the empty name that ends the list.
  const char missing[] = "_StartDocument@4\0_NoSuchEntry@4\0";
  // Starts as a non-null value, so the null seen afterwards must have been written by the failed
  // call.
  BackEndContext* other = reinterpret_cast<BackEndContext*>(1);
  SetLastError(0);
  EXPECT_FALSE(load_(hdev, printer, module_, missing, table_, &other));
  EXPECT_EQ(other, nullptr);
}

TEST_F(ExportsTest, AddedFunctionCodes) {
  ASSERT_TRUE(load_(nullptr, nullptr, module_, kBackEndNames, table_, &context_));
  auto added = Proc<AddedFn>(module_, "_AddedFunction@24");
  BYTE cancel = 0;
  BYTE* cancelPointer = &cancel;
  // Filled with a pattern so that the final check for 0 proves the pending size was really
  // written.
  DWORD four = 0xAAAAAAAA;
  BYTE three[3] = {};
  struct Case {
    const char* name;
    DWORD code;
    void* in;
    DWORD outSize;
    void* out;
    int result;
    DWORD error;
  };
  // The cases run in this order on one context. A size query needs room for a full DWORD, so 3
  // bytes are refused, while the ink codes return 0 without an error, just as an unknown code
  // does.
  const Case cases[] = {
      {"pending size, 3 bytes", 0x42000000, nullptr, 3, three, -1, ERROR_INVALID_PARAMETER},
      {"pending size, no buffer", 0x42000000, nullptr, 4, nullptr, -1, ERROR_INVALID_PARAMETER},
      {"pending size", 0x42000000, nullptr, 4, &four, 1, 0},
      {"pending data", 0x42000001, nullptr, 0, three, 1, 0},
      {"pending data, no buffer", 0x42000001, nullptr, 0, nullptr, -1, ERROR_INVALID_PARAMETER},
      {"cancel byte", 0x44000000, &cancelPointer, 0, nullptr, 1, 0},
      {"set ink info", 0x61000006, nullptr, 0, nullptr, 0, 0},
      {"set alignment", 0x61000007, nullptr, 0, nullptr, 0, 0},
      {"get ink usage", 0x61007987, nullptr, 4, &four, 0, 0},
      {"unknown", 0x12345678, nullptr, 0, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each call, so an error left by the previous case cannot be taken for this
    // one's.
    SetLastError(0);
    EXPECT_EQ(added(context_, c.code, 4, c.in, c.outSize, c.out), c.result);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(four, 0u);  // the pending block is empty
}

TEST_F(ExportsTest, CallsOutOfOrderFailCleanly) {
  ASSERT_TRUE(load_(nullptr, nullptr, module_, kBackEndNames, table_, &context_));
  auto process = reinterpret_cast<ProcessBandFn>(table_[5]);
  BYTE band[256] = {};
  // Any value but 0 will do, so that the check below shows the failed call resets the count.
  DWORD consumed = 5;
  SetLastError(0);
  EXPECT_FALSE(process(context_, band, sizeof band, &consumed));  // before _NewSettings@8
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(consumed, 0u);
  EXPECT_FALSE(reinterpret_cast<OneArg>(table_[1])(context_));  // _BeginPage@4 without a job
  EXPECT_FALSE(reinterpret_cast<OneArg>(table_[2])(context_));  // _FinishPage@4 without a job
  // Unlike the two page calls, ending a document that was never started counts as success.
  EXPECT_TRUE(reinterpret_cast<OneArg>(table_[3])(context_));  // _EndDocument@4 without a job
  EXPECT_FALSE(reinterpret_cast<NewSettingsFn>(table_[4])(context_, nullptr));
}

}  // namespace
