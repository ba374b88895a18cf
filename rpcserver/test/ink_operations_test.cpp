// The ink interface as CVTSYSRV serves it: a shared printer on the device's
// USB port behind the suite's language monitor and the simulated device,
// one server for the whole suite, calls over the local transport.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/address_format.h"
#include "common/devmode.h"
#include "common/inkcart/inkcart_client.h"
#include "common/rpc/InkCartRpc.h"
#include "common/seh_guard.h"
#include "common/testing/patience.h"
#include "common/testing/test_files.h"
#include "device/core/sim_device.h"
#include "inkutil/rpc/rpc_binding.h"
#include "inkutil/rpc/rpc_connection.h"
#include "inkutil/rpc/testing/test_server.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "rpcserver/test/server_fixture.h"

using namespace spooler_testing;

namespace {

constexpr uint16_t kMagentaDots = 0x0402;
constexpr UINT kSupportAddressText = 204;
constexpr size_t kSettingBytes = 272;


long Open(const std::string& share) {
  long context = 0;
  Called([&] { context = TSYOpenPrinterRpc(Text(share)); });
  return context;
}

long Init(long context, const std::string& library) {
  long answer = -1;
  Called([&] { answer = TSYInitInkCartRpc(context, Text(library)); });
  return answer;
}

void Close(long context) {
  Called([&] { TSYClosePrinterRpc(context); });
}

long Ping() {
  long answer = -1;
  if (!Called([&] { answer = TSYPingServerRpc(); })) return -1;
  return answer;
}

class InkOperations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ink_ = new SharedInkPrinter("K940Ink");
    share_ = ink_->share();
    shared_ = ink_->printer();
    device_ = &ink_->device();
    server_ = &ink_->server();
    ready_ = ink_->ready();
  }
  static void TearDownTestSuite() { delete ink_; }
  void SetUp() override { ASSERT_TRUE(ready_); }

  static SharedInkPrinter* ink_;
  static std::string share_;
  static TestPrinter shared_;
  static simdevice::Device* device_;
  static ServerProcess* server_;
  static bool ready_;
};

SharedInkPrinter* InkOperations::ink_;
std::string InkOperations::share_;
TestPrinter InkOperations::shared_;
simdevice::Device* InkOperations::device_;
ServerProcess* InkOperations::server_;
bool InkOperations::ready_;

// Catches: a share name compared in one letter case, or an unknown one
// answered with a context.
TEST_F(InkOperations, SharedPrinterIsOpenedByItsShareNameInAnyCase) {
  std::string lower = share_;
  for (char& c : lower) c = static_cast<char>(tolower(c));
  long context = Open(lower);
  EXPECT_NE(0, context);
  Close(context);
  EXPECT_EQ(0, Open("No such share " + share_));
}

// Catches: operations that call into no library (or a stale one) for a
// context without one, a made-up context taken for a record, output arrays
// that carry the server's memory, a settings list without its end marks,
// and a library loaded from a path or under another name.
TEST_F(InkOperations, NothingIsCalledWithoutTheInkLibrary) {
  long fresh = Open(share_);
  ASSERT_NE(0, fresh);
  for (const char* library : {"C:\\windows\\system32\\CVInkUtl.dll", ".\\CVInkUtl.dll", "CVInkUtl.dll ",
                              "CVInkUtl", "CVTSYMON.dll", ""}) {
    EXPECT_EQ(0, Init(fresh, library)) << library;
  }
  EXPECT_EQ(0, Init(0x7FFF1234, "CVInkUtl.dll"));
  for (long context : {fresh, 0L, 0x7FFF1234L}) {
    SCOPED_TRACE(context);
    BYTE info[156];
    std::memset(info, 0xEE, sizeof info);
    long answer = -1;
    ASSERT_TRUE(Called([&] { answer = INKCART_GetInkInfoRpc(context, info); }));
    EXPECT_EQ(0, answer);
    EXPECT_EQ(std::vector<BYTE>(156, 0), std::vector<BYTE>(info, info + 156));

    BYTE settings[2176];
    std::memset(settings, 0xEE, sizeof settings);
    ASSERT_TRUE(Called([&] { answer = INKCART_GetAlignmentSettingsRpc(context, settings, 8); }));
    EXPECT_EQ(0, answer);
    for (size_t record = 0; record < 8; ++record) {
      int32_t kind = 0;
      std::memcpy(&kind, settings + record * kSettingBytes, 4);
      EXPECT_EQ(-1, kind) << "record " << record;
      EXPECT_EQ(std::vector<BYTE>(kSettingBytes - 4, 0),
                std::vector<BYTE>(settings + record * kSettingBytes + 4, settings + (record + 1) * kSettingBytes));
    }
    ASSERT_TRUE(Called([&] { answer = INKCART_IsInkInstalledRpc(context, 0); }));
    EXPECT_EQ(0, answer);
    ASSERT_TRUE(Called([&] { answer = INKCART_ParkInkCartridgeRpc(context); }));
    EXPECT_EQ(0, answer);
  }
  Close(fresh);
}

// Catches: answers that do not come from the device behind the shared
// printer, alignment counts handed on unchecked (the library would write
// past the eight records), the range operation answering, and the client's
// trace text used as a format.
TEST_F(InkOperations, InkLibraryAnswersFromTheDevice) {
  long context = Open(share_);
  ASSERT_NE(0, context);
  ASSERT_EQ(1, Init(context, "cvinkutl.DLL"));

  long answer = 0;
  ASSERT_TRUE(Called([&] { answer = INKCART_ReplaceInkCartridgeRpc(context, 0, INKCART_TYPE_COLOR_B, 1); }));
  EXPECT_EQ(1, answer);
  ASSERT_TRUE(Called([&] { answer = INKCART_ReplaceInkCartridgeRpc(context, 1, INKCART_TYPE_PHOTO, 1); }));
  EXPECT_EQ(1, answer);
  EXPECT_EQ(0x60u, device_->RegisterValue(simdevice::kRegCartridgeLow));
  EXPECT_EQ(0x70u, device_->RegisterValue(simdevice::kRegCartridgeHigh));
  for (int i = 0; i < simdevice::kDotCounterCount; ++i)
    device_->AddToRegister(static_cast<uint16_t>(simdevice::kRegDotCounterFirst + i), 5);

  _INKINFO info = {};
  ASSERT_TRUE(Called([&] { answer = INKCART_GetInkInfoRpc(context, reinterpret_cast<byte*>(&info)); }));
  ASSERT_EQ(1, answer);
  EXPECT_EQ(2, info.nCartridges);
  EXPECT_EQ(INKCART_TYPE_COLOR_B, info.aCart[0].eType);
  EXPECT_EQ(INKCART_TYPE_PHOTO, info.aCart[1].eType);
  EXPECT_EQ(device_->RegisterValue(kMagentaDots), info.aCart[0].aColor[1].dwUsed);
  EXPECT_NE(0u, info.aCart[0].aColor[1].dwUsed);
  ASSERT_TRUE(Called([&] { answer = INKCART_IsInkInstalledRpc(context, INKCART_COLOR_CYAN); }));
  EXPECT_EQ(1, answer);

  BYTE range[10];
  std::memset(range, 0xEE, sizeof range);
  ASSERT_TRUE(Called([&] { answer = INKCART_GetAlignmentRangeRpc(context, range); }));
  EXPECT_EQ(0, answer);
  EXPECT_EQ(std::vector<BYTE>(10, 0), std::vector<BYTE>(range, range + 10));

  std::vector<BYTE> full(2176);
  ASSERT_TRUE(Called([&] { answer = INKCART_GetAlignmentSettingsRpc(context, full.data(), 8); }));
  for (long count : {1000L, -3L, 0x7FFFFFFFL}) {
    std::vector<BYTE> settings(2176);
    ASSERT_TRUE(Called([&] { INKCART_GetAlignmentSettingsRpc(context, settings.data(), count); })) << count;
    if (count > 8) {
      EXPECT_EQ(full, settings) << "a count above 8 reads eight";
    }
    ASSERT_TRUE(Called([&] { INKCART_SetAlignmentSettingsRpc(context, settings.data(), count); })) << count;
  }

  ASSERT_TRUE(Called([] { TSYServerTraceRpc(Text("%n%n%n%s%s%s%n")); }));
  EXPECT_EQ(0, Ping());
  Close(context);
}

// Catches: two clients' calls into the one ink library at once (its
// selection and device link are not safe for that), or a client that gets
// the other client's answers.
TEST_F(InkOperations, TwoClientsAreServedInTurn) {
  struct Client {
    static DWORD WINAPI Run(void* parameter) {
      auto* share = static_cast<std::string*>(parameter);
      long context = Open(*share);
      if (!context || Init(context, "CVInkUtl.dll") != 1) return 100;
      DWORD failures = 0;
      for (int i = 0; i < 10; ++i) {
        _INKINFO info = {};
        long answer = 0;
        if (!Called([&] { answer = INKCART_GetInkInfoRpc(context, reinterpret_cast<byte*>(&info)); }) ||
            answer != 1 || info.nCartridges != 2)
          ++failures;
      }
      Close(context);
      return failures;
    }
  };
  HANDLE threads[2];
  for (HANDLE& thread : threads) thread = CreateThread(nullptr, 0, Client::Run, &share_, 0, nullptr);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, Patient(120000)));
  for (HANDLE thread : threads) {
    DWORD failures = 99;
    GetExitCodeThread(thread, &failures);
    EXPECT_EQ(0u, failures);
    CloseHandle(thread);
  }
}

// Catches: a client printer's ink query that does not reach the shared
// printer's device through the server.
TEST_F(InkOperations, ClientPrinterReadsTheServersDevice) {
  TestPrinter client;
  client.name = UniqueName(L"K940 RPC client");
  client.driver = shared_.driver;
  const std::string host = ComputerName();
  client.port = L"\\\\" + std::wstring(host.begin(), host.end()) + L"\\" + shared_.shareName;
  client.devMode = K940DevMode();
  ASSERT_TRUE(CreatePrinter(client));
  std::string name(client.name.begin(), client.name.end());
  device_->AddToRegister(kMagentaDots, 11);

  ASSERT_EQ(1, INKCART_SetDefaultDevice(name.c_str()));
  _INKINFO info = {};
  EXPECT_EQ(1, INKCART_GetInkInfo(&info));
  EXPECT_EQ(INKCART_TYPE_COLOR_B, info.aCart[0].eType);
  EXPECT_EQ(INKCART_TYPE_PHOTO, info.aCart[1].eType);
  EXPECT_EQ(device_->RegisterValue(kMagentaDots), info.aCart[0].aColor[1].dwUsed);
  INKCART_SetDefaultDevice(nullptr);

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char*>(name.c_str()), &printer, nullptr));
  char protocol[32] = {};
  DWORD type = 0, needed = 0;
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataA(printer, const_cast<char*>("Protocol"), &type, reinterpret_cast<BYTE*>(protocol),
                            sizeof protocol, &needed));
  ClosePrinter(printer);
  DeletePrinter(client.name);
}

// Catches: the support page not opened for a caller of the window message,
// or its address text not given the user's locale.
TEST_F(InkOperations, WindowOpensTheSupportAddressInTheBrowser) {
  const char* command = "http\\shell\\open\\command";
  char saved[1024] = {};
  LONG savedSize = sizeof saved;
  bool hadCommand = RegQueryValueA(HKEY_CLASSES_ROOT, command, saved, &savedSize) == ERROR_SUCCESS;
  std::string log = TempFile("k940-address-log");
  DeleteFileA(log.c_str());
  std::string browser = "\"" + ProgramFolder() + "k940address_recorder.exe\" \"" + log + "\" \"%1\"";
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueA(HKEY_CLASSES_ROOT, command, REG_SZ, browser.c_str(), static_cast<DWORD>(browser.size())));

  char pattern[260] = {};
  HMODULE strings = LoadLibraryExA("CVtsystr.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, strings);
  LoadStringA(strings, kSupportAddressText, pattern, sizeof pattern);
  FreeLibrary(strings);
  char address[260];
  FormatAddress(pattern, GetUserDefaultLCID(), address, sizeof address);

  SendMessageA(server_->Window(), 0x401, kSupportAddressText, 0);
  std::string logged;
  for (DWORD waited = 0; waited < Patient(20000) && logged.empty(); waited += 100) {
    Sleep(100);
    logged = ReadText(log);
  }
  EXPECT_EQ(std::string(address) + "\n", logged);

  if (hadCommand)
    RegSetValueA(HKEY_CLASSES_ROOT, command, REG_SZ, saved, static_cast<DWORD>(std::strlen(saved)));
  else
    DeleteTree(HKEY_CLASSES_ROOT, "http\\shell\\open\\command");
  DeleteFileA(log.c_str());
}

// Last in the suite: the stop call. Catches: a server whose window thread
// ends with the listening (it must stay until it is closed), or one that
// keeps answering.
TEST_F(InkOperations, StopEndsTheCallsButNotTheProgram) {
  EXPECT_EQ(0, Ping());
  Called([] { TSYStopServerRpc(); });
  // A connection made before may still be served by this machine's run
  // time; a new one is refused.
  bool answered = true;
  for (DWORD waited = 0; waited < Patient(20000) && answered; waited += 200) {
    LocalBinding fresh;
    answered = fresh.Bound();
    if (answered) Sleep(200);
  }
  EXPECT_FALSE(answered) << "the server still answers";
  EXPECT_FALSE(server_->Ended(kNegativeWaitMs));
  EXPECT_TRUE(IsWindow(server_->Window()));
}

}  // namespace
