// The printer list and the window's messages in this process, against a
// spooler of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "rpcserver/printer_list.h"
#include "rpcserver/run_key.h"
#include "rpcserver/server_window.h"
#include "rpcserver/test/server_fixture.h"

namespace {

constexpr char kServer[] = "C:\\Program Files\\K940\\CVTSYSRV.EXE";

class FakeSpooler : public ServerSpooler {
 public:
  struct Printer {
    std::string driver;
    std::vector<std::string> files;
    DriverRead read = DriverRead::Read;
    bool printing = false;
  };
  std::vector<std::pair<std::string, Printer>> printers;
  bool enumerationFails = false;
  int enumerations = 0;

  bool LocalPrinters(std::vector<std::string>* names) override {
    ++enumerations;
    if (enumerationFails) return false;
    names->clear();
    for (const auto& printer : printers) names->push_back(printer.first);
    return true;
  }
  DriverRead PrinterDriver(const std::string& name, ServerDriverInfo* driver) override {
    for (const auto& printer : printers) {
      if (printer.first != name) continue;
      if (printer.second.read == DriverRead::Read) *driver = {printer.second.driver, printer.second.files};
      return printer.second.read;
    }
    return DriverRead::NotOpened;
  }
  bool Printing(const std::string& name) override {
    for (const auto& printer : printers)
      if (printer.first == name) return printer.second.printing;
    return false;
  }
  void Remove(const std::string& name) {
    for (auto it = printers.begin(); it != printers.end(); ++it)
      if (it->first == name) {
        printers.erase(it);
        return;
      }
  }
};

std::vector<std::string> Names(const PrinterList& list) {
  std::vector<std::string> names;
  for (const PrinterEntry& entry : list.Entries()) names.push_back(entry.printerName);
  return names;
}

bool QuitPosted() {
  MSG message;
  return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

class PrinterListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerIdentity(kServer);
    while (QuitPosted()) {
    }
    driver_ = "K940 list test " + std::to_string(GetCurrentProcessId());
    spooler_.printers = {
        {"A", {driver_, {"C:\\WINDOWS\\x\\tsyuint.dll", "c:\\program files\\k940\\cvtsysrv.exe"}}},
        {"B", {"Other", {"TSYUINT.DLL"}}},
        {"C", {driver_, {"CVTSYSRV.exe"}}},
    };
  }
  FakeSpooler spooler_;
  std::string driver_;
};

// Catches: a printer recognised only by the full path (or only by the file
// name), a case-sensitive match, or the list in another order.
TEST_F(PrinterListTest, ListsThePrintersWhoseDriverNamesTheServer) {
  PrinterList list(spooler_);
  list.UpdatePrinterList();
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(list));
  EXPECT_EQ(driver_, list.Entries()[0].driverName);
  spooler_.printers.push_back({"D", {driver_, {"cvtsysrv.EXE"}}});
  list.UpdatePrinterList();
  EXPECT_EQ((std::vector<std::string>{"A", "C", "D"}), Names(list));
  EXPECT_FALSE(QuitPosted());
}

// Catches: a failed enumeration or a printer that cannot be read for a
// moment taken as the loss of every printer (which removes all users'
// driver settings and ends the server).
TEST_F(PrinterListTest, NothingIsLostWhenTheSpoolerCannotAnswer) {
  HKEY key = nullptr;
  const std::string settings = "Software\\Corvane\\" + driver_;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, settings.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  RegCloseKey(key);
  PrinterList list(spooler_);
  list.UpdatePrinterList();

  spooler_.enumerationFails = true;
  list.UpdatePrinterList();
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(list));

  spooler_.enumerationFails = false;
  for (auto read : {ServerSpooler::DriverRead::NotOpened, ServerSpooler::DriverRead::NotRead}) {
    spooler_.printers[0].second.read = read;
    spooler_.printers[2].second.read = read;
    list.UpdatePrinterList();
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(list));
  }
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, settings));
  EXPECT_FALSE(QuitPosted());

  // Really gone: one of two printers of the driver leaves only its entry.
  spooler_.printers[0].second.read = spooler_.printers[2].second.read = ServerSpooler::DriverRead::Read;
  spooler_.Remove("A");
  list.UpdatePrinterList();
  EXPECT_EQ((std::vector<std::string>{"C"}), Names(list));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, settings));
  EXPECT_FALSE(QuitPosted());
  // The driver's saved file list was written into the installer's key.
  char files[520] = {};
  DWORD size = sizeof files;
  EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, settings.c_str(), kDependentFilesValue,
                                        RRF_RT_REG_MULTI_SZ, nullptr, files, &size));
  EXPECT_STREQ("C:\\WINDOWS\\x\\tsyuint.dll", files);

  // Without a memory for the driver's answer the update stops before any clean-up.
  spooler_.Remove("C");
  spooler_.printers[0].second.read = ServerSpooler::DriverRead::NoMemory;
  list.UpdatePrinterList();
  EXPECT_EQ((std::vector<std::string>{"C"}), Names(list));
  EXPECT_FALSE(QuitPosted());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, settings.c_str());
}

// Catches: the list updated for every settings change instead of the
// printers' section only, a shutdown let through while a printer prints,
// or a logoff refused.
TEST_F(PrinterListTest, WindowAnswersTheSessionAndSuspendQueries) {
  PrinterList list(spooler_);
  HWND window = CreateServerWindow(GetModuleHandleA(nullptr), &list);
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(1, spooler_.enumerations);  // WM_CREATE built the list
  EXPECT_FALSE(IsWindowVisible(window));
  char title[64] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(kServerWindowTitle, title);

  struct Section {
    const wchar_t* name;
    int updates;
  } sections[] = {{L"intl", 0}, {nullptr, 0}, {L"windows", 0}, {L"Devices", 1}, {L"devices", 1}};
  for (const Section& section : sections) {
    int before = spooler_.enumerations;
    SendMessageW(window, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(section.name));
    EXPECT_EQ(section.updates, spooler_.enumerations - before) << (section.name ? "a section" : "(none)");
  }

  struct Query {
    bool printing;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT expected;
  } queries[] = {
      {false, WM_QUERYENDSESSION, 0, 0, TRUE},
      {true, WM_QUERYENDSESSION, 0, 0, FALSE},
      {true, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF), TRUE},
      {false, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0, 0},
      {true, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0, 0x424D5144},
      {true, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, 0},
  };
  for (const Query& query : queries) {
    spooler_.printers[2].second.printing = query.printing;
    EXPECT_EQ(query.expected, SendMessageA(window, query.message, query.wParam, query.lParam))
        << query.message << " printing " << query.printing;
  }
  // A printer outside the list does not count.
  spooler_.printers[2].second.printing = false;
  spooler_.printers[1].second.printing = true;
  EXPECT_EQ(TRUE, SendMessageA(window, WM_QUERYENDSESSION, 0, 0));

  EXPECT_FALSE(QuitPosted());
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(QuitPosted());
  SendMessageA(window, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(QuitPosted());
  DestroyWindow(window);
}

}  // namespace
