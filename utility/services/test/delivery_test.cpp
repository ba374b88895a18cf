// Scan To delivery and Fax-to-Email on the TWAIN test source: the image
// files in the user folder, the OCR program's text, the messages the mail
// client stand-in filed (K940_MAIL_DIR) and the command line an entry's
// program got. The program runs in build/utility-delivery beside the
// source manager, the imaging kit, MAPI32.DLL and the OCR stand-in; the
// program of entry 3 is the updater stand-in copied into a folder with
// blanks (it logs its command line to updater.log in K940_DEVICE_DIR).
// Copies print on a printer of the spooler stand-in whose driver library is
// the recording k940testui.dll, through a recording print target.
#include <windows.h>
#include <prsht.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/test_files.h"
#include "common/testing/wine_version.h"
#include "utility/services/app_hooks.h"
#include "utility/services/mapi_mail.h"
#include "utility/services/mfp_services.h"
#include "utility/services/ocr_runner.h"
#include "utility/services/print_target.h"
#include "platform/spooler/testing/spooler_testing.h"

namespace utility {
namespace {

const bool kClockScaled = SetEnvironmentVariableA("K940_CLOCK_SCALE", "100") != FALSE;
constexpr char kOcrKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Sprint.exe";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Message boxes are counted and answered at once.
class QuietHooks : public AppHooks {
 public:
  int Message(const char* text, UINT, UINT) override {
    messages.push_back(text);
    return IDOK;
  }
  std::vector<std::string> messages;
};

class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kClockScaled);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    root_ = std::string(temp) + "k940-delivery-" + std::to_string(GetCurrentProcessId());
    SHCreateDirectoryExA(nullptr, root_.c_str(), nullptr);
    for (const char* sub : {"\\pages", "\\mail", "\\device", "\\source"}) {
      ClearFolder(root_ + sub);
      CreateDirectoryA((root_ + sub).c_str(), nullptr);
    }
    SetEnvironmentVariableA("K940_TWAIN_DIR", (ProgramFolder() + "sources").c_str());
    SetEnvironmentVariableA("K940_TWAIN_TEST_DIR", (root_ + "\\source").c_str());
    SetEnvironmentVariableA("K940_MAIL_DIR", (root_ + "\\mail").c_str());
    SetEnvironmentVariableA("K940_MAIL_RESULT", nullptr);
    SetEnvironmentVariableA("K940_DEVICE_DIR", (root_ + "\\device").c_str());
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
    SetOcrProgram(ProgramFolder() + "Sprint.exe");
    AddScanTo(1, root_ + "\\pages", kFileBmp);
    AddScanTo(2, root_ + "\\pages", kFileTxt);
    AddScanTo(3, ProgramFolder() + "Scan Apps\\View Pages.exe", kFileJpg);
    SetAppHooks(&hooks_);
  }
  void TearDown() override {
    SetAppHooks(nullptr);
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kOcrKey);
  }

  static void SetOcrProgram(const std::string& path) {
    if (path.empty()) {
      SHDeleteKeyA(HKEY_LOCAL_MACHINE, kOcrKey);
      return;
    }
    RegSetValueA(HKEY_LOCAL_MACHINE, kOcrKey, REG_SZ, path.c_str(), static_cast<DWORD>(path.size()));
  }
  static void AddScanTo(int number, const std::string& application, int fileType) {
    CRegRecordList list;
    ASSERT_EQ(list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())), 0);
    ASSERT_GE(list.AddNew(), 0);
    list.SetDWord("ScanToIndex", number);
    list.SetString("DisplayName", "Entry " + std::to_string(number));
    list.SetString("Application", application);
    list.SetDWord("FileType", fileType);
    list.Update();
  }
  void LoadFeeder(int pages) {
    std::string ini = root_ + "\\source\\source.ini";
    WritePrivateProfileStringA("source", "Pages", std::to_string(pages).c_str(), ini.c_str());
    WritePrivateProfileStringA("state", "Taken", "0", ini.c_str());
  }
  // The files of a folder, by name.
  std::vector<std::string> Files(const std::string& folder, const char* pattern = "*") {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Mail(int n) {
    char name[32];
    snprintf(name, sizeof name, "\\mail\\mail-%04d.txt", n);
    return ReadFile(root_ + name);
  }
  static std::string Today() {
    std::time_t now = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%b_%d", std::localtime(&now));
    return date;
  }

  std::string root_;
  QuietHooks hooks_;
  MFPServices services_;
};

TEST_F(DeliveryTest, PagesAreNumberedAfterTodaysFilesWhateverTheirExtension) {
  std::string pages = root_ + "\\pages\\";
  std::ofstream(pages + Today() + "_001.bmp") << "x";
  std::ofstream(pages + Today() + "_002.tif") << "x";
  std::ofstream(pages + "Jan_00_003.bmp") << "x";  // another day
  EXPECT_EQ(MFPServices::MakeImageFileName(root_ + "\\pages", kFileJpg), pages + Today() + "_003.jpg");

  LoadFeeder(2);
  int count = 5;
  std::vector<std::string> files;
  ASSERT_EQ(services_.ScanPages(kFileJpg, 4, 1, -1, &count, &files), 0u);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], pages + Today() + "_003.jpg");
  EXPECT_EQ(files[1], pages + Today() + "_004.jpg");
  for (const std::string& file : files) EXPECT_TRUE(Exists(file)) << file;
  // Entry 1 gives the folder and, for -1, the file type (BMP).
  LoadFeeder(1);
  count = 1;
  ASSERT_EQ(services_.ScanPages(-1, 2, 0, -1, &count, &files), 0u);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], pages + Today() + "_005.bmp");
}

TEST_F(DeliveryTest, JpegPagesAreSavedWithQuality127AndAtLeastEightBits) {
  std::string log = root_ + "\\kit.log";
  SetEnvironmentVariableA("K940_IMAGINGKIT_LOG", log.c_str());
  LoadFeeder(1);
  int count = 1;
  std::vector<std::string> files;
  ASSERT_EQ(services_.ScanPages(kFileJpg, 1, 0, -1, &count, &files), 0u);  // mode 1: 1 bit
  SetEnvironmentVariableA("K940_IMAGINGKIT_LOG", nullptr);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(ReadFile(log).find(files[0] + " format 10 bits 8 quality 127 page 1 -> 1"), std::string::npos)
      << ReadFile(log);
}

TEST_F(DeliveryTest, EmailEntryWithTextPutsTheOcrTextIntoTheNote) {
  LoadFeeder(2);
  int pages = 0;
  ASSERT_EQ(services_.DoScanTo(kScanToEmail, kFileTxt, 4, 1, -1, &pages, nullptr), 0u);
  EXPECT_EQ(pages, 2);
  std::string mail = Mail(1);
  EXPECT_NE(mail.find("flags: 0x00000009"), std::string::npos) << "MAPI_DIALOG | MAPI_LOGON_UI\n" << mail;
  std::string first = Today() + "_001.tif";
  EXPECT_NE(mail.find("note: [Page 1: " + first + " 16x12\r\nPage 2: " + Today() + "_002.tif 16x12\r\n]"),
            std::string::npos)
      << mail;
  EXPECT_EQ(mail.find("attachment:"), std::string::npos);
  // Scanned in mode 1 (black and white, 300 dpi), as TIFF; the images were
  // turned into text and deleted, the text file stays.
  std::string log = ReadFile(root_ + "\\source\\source.log");
  EXPECT_NE(log.find("set cap 0101 type 4 0"), std::string::npos);
  EXPECT_NE(log.find("set cap 1118 fix32 300"), std::string::npos);
  EXPECT_EQ(Files(root_ + "\\pages"), std::vector<std::string>{Today() + "_001.txt"});
}

TEST_F(DeliveryTest, WithoutTheOcrProgramTextEntriesGive13AndDropTheImages) {
  SetOcrProgram("");
  LoadFeeder(1);
  int pages = 0;
  EXPECT_EQ(services_.DoScanTo(kScanToEmail, kFileRtf, 2, 0, -1, &pages, nullptr), kNoOcrProgram);
  EXPECT_TRUE(Files(root_ + "\\pages").empty());
  EXPECT_TRUE(Files(root_ + "\\mail").empty());
}

// A page whose file cannot be written (the user folder lies under a file)
// is delivered nowhere: no mail, no text from the OCR program, no program
// started; the scan ends with kPageNotSaved and no page. Before, the name
// of the missing file was listed and handed on as if it had been saved.
TEST_F(DeliveryTest, APageThatCannotBeSavedIsNotDelivered) {
  std::string file = root_ + "\\pages\\not-a-folder";
  std::ofstream(file) << "x";
  {
    CRegRecordList list;
    ASSERT_EQ(list.Open(CSettingsKey::ListPath(CSettingsKey::GetScanToEntriesName())), 0);
    ASSERT_GE(list.FindRecord("ScanToIndex", kScanToUserFolder), 0);
    ASSERT_TRUE(list.SetString("Application", file + "\\pages"));
  }
  struct Case {
    int entry, fileType;
  } cases[] = {{kScanToEmail, kFileBmp}, {kScanToEmail, kFileTxt}, {3, kFileJpg}};
  for (const Case& c : cases) {
    LoadFeeder(1);
    int pages = -1;
    std::vector<std::string> files;
    EXPECT_EQ(services_.DoScanTo(c.entry, c.fileType, 4, 1, -1, &pages, &files), kPageNotSaved) << c.entry << " " << c.fileType;
    EXPECT_EQ(pages, 0);
    EXPECT_TRUE(files.empty());
  }
  EXPECT_NE(ReadFile(root_ + "\\source\\source.log").find("end transfer"), std::string::npos) << "the pages were scanned";
  EXPECT_TRUE(Files(root_ + "\\mail").empty());
  Sleep(500);  // a started program would have logged by now
  EXPECT_FALSE(Exists(root_ + "\\device\\updater.log"));
}

TEST_F(DeliveryTest, ProgramEntryGetsItsQuotedPathAndOneQuotedArgumentAPage) {
  LoadFeeder(2);
  int pages = 0;
  std::vector<std::string> files;
  ASSERT_EQ(services_.DoScanTo(3, kFileJpg, 3, 0, -1, &pages, &files), 0u);
  ASSERT_EQ(files.size(), 2u);
  std::string log = root_ + "\\device\\updater.log";
  std::string expected = "\"" + ProgramFolder() + "Scan Apps\\View Pages.exe\" \"" + files[0] + "\" \"" + files[1] + "\"";
  WaitUntil(30000, [&] { return ReadFile(log).size() >= expected.size(); });  // the program has written its line
  EXPECT_EQ(ReadFile(log).substr(0, expected.size()), expected);
  EXPECT_TRUE(Exists(files[0]) && Exists(files[1])) << "the caller's files stay";
}

TEST_F(DeliveryTest, AttachmentsSitAtOneBlankEachAfterTheNote) {
  std::string a = root_ + "\\pages\\a.bmp", b = root_ + "\\pages\\b.bmp";
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  {
    CMapiMail mail;
    mail.AddRecipient("someone@example.com");
    mail.AddAttachment(a);
    mail.AddAttachment(b, "second.bmp");
    EXPECT_TRUE(mail.Send(0));
  }
  std::string mail = Mail(1);
  EXPECT_NE(mail.find("note: [  ]"), std::string::npos) << mail;
  EXPECT_NE(mail.find("recipient: class 1 name someone@example.com"), std::string::npos) << mail;
  EXPECT_NE(mail.find("attachment: position 0 path " + a + " name (none)"), std::string::npos) << mail;
  EXPECT_NE(mail.find("attachment: position 1 path " + b + " name second.bmp"), std::string::npos) << mail;
  EXPECT_NE(mail.find("flags: 0x00000001"), std::string::npos) << mail;

  // The client's answers: a user's cancel is no failure, a real failure is
  // told once.
  struct Case {
    const char* result;
    bool sent;
  } cases[] = {{"1", true}, {"3", true}, {"2", false}};  // abort, no log-on, failure
  for (const Case& c : cases) {
    SetEnvironmentVariableA("K940_MAIL_RESULT", c.result);
    hooks_.messages.clear();
    CMapiMail mail2;
    EXPECT_EQ(mail2.Send(0), c.sent) << c.result;
    EXPECT_EQ(hooks_.messages.size(), c.sent ? 0u : 1u) << c.result;
  }
}

TEST_F(DeliveryTest, MailLibraryStaysLoadedWhileAnyMailObjectLives) {
  auto* first = new CMapiMail;
  {
    CMapiMail second;
  }  // it released the library when the first died before (the first then called into nothing)
  first->AddRecipient("a@example.com");
  EXPECT_TRUE(first->Send(0));
  delete first;
  EXPECT_EQ(GetModuleHandleA("MAPI32.DLL"), nullptr) << "freed with the last";
}

TEST_F(DeliveryTest, FaxToEmailSendsOneMessageToEachMemberOfTheGroup) {
  CRegRecordList entries, groups;
  ASSERT_EQ(entries.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendEntriesName())), 0);
  for (int n : {1, 5, 9}) {
    ASSERT_GE(entries.AddNew(), 0);
    entries.SetDWord("SpeedSendIndex", n);
    entries.SetString("DisplayName", "Person " + std::to_string(n));
    entries.SetString("EmailAddress", "p" + std::to_string(n) + "@example.com");
    entries.Update();
  }
  ASSERT_EQ(groups.Open(CSettingsKey::ListPath(CSettingsKey::GetSpeedSendGroupsName())), 0);
  BYTE members[kGroupMemberBytes] = {};
  MFPServices::SetGroupMember(1, members, true);
  MFPServices::SetGroupMember(9, members, true);
  ASSERT_GE(groups.AddNew(), 0);
  groups.SetDWord("GroupIndex", 65);
  groups.SetString("DisplayName", "Group");
  groups.SetBinary("GroupMembers", members, sizeof members);
  groups.Update();

  std::string page = root_ + "\\pages\\p.jpg";
  std::ofstream(page) << "p";
  EXPECT_TRUE(services_.DoFaxSend(65, 0, 0, 0, 0, {page}));
  ASSERT_EQ(Files(root_ + "\\mail", "mail-????.txt").size(), 2u);
  struct Expect {
    int mail;
    const char* address;
  } expect[] = {{1, "p1@example.com"}, {2, "p9@example.com"}};
  for (const Expect& e : expect) {
    std::string mail = Mail(e.mail);
    EXPECT_NE(mail.find(std::string("recipient: class 1 name ") + e.address), std::string::npos) << mail;
    EXPECT_NE(mail.find("subject: Fax-to-Email"), std::string::npos) << mail;
    EXPECT_NE(mail.find("flags: 0x00000001"), std::string::npos) << "no dialog\n" << mail;
    EXPECT_NE(mail.find("attachment: position 0 path " + page), std::string::npos) << mail;
  }
  EXPECT_TRUE(services_.DoFaxSend(5, 0, 0, 0, 0, {page})) << "an entry number";
  EXPECT_NE(Mail(3).find("p5@example.com"), std::string::npos);
  EXPECT_FALSE(services_.DoFaxSend(66, 0, 0, 0, 0, {page})) << "no such group";
  EXPECT_EQ(Files(root_ + "\\mail", "mail-????.txt").size(), 3u);
}

// Records what a copy prints on a page of 5100 x 6600 dots with 100-dot
// margins (8.5 x 11 inches at 600 dpi): 4900 x 6400 printable.
class RecordingTarget : public PrintTarget {
 public:
  struct Page {
    RECT to, from;
    int width, height;  // the image
    int firstRed;       // red of the image's top-left pixel
  };
  bool Begin(const std::string& printer, const DEVMODEA& mode) override {
    this->printer = printer;
    copies = mode.dmCopies, quality = mode.dmPrintQuality, yResolution = mode.dmYResolution, fields = mode.dmFields;
    calls += "begin ";
    return true;
  }
  int DeviceCaps(int index) override {
    switch (index) {
      case PHYSICALWIDTH:
        return 5100;
      case PHYSICALHEIGHT:
        return 6600;
      case PHYSICALOFFSETX:
      case PHYSICALOFFSETY:
        return 100;
      default:
        return 0;
    }
  }
  bool StartDocument(const std::string& name) override {
    document = name;
    calls += "doc ";
    return true;
  }
  bool StartPage() override {
    calls += "page ";
    return failPage == 0 || --failPage != 0;
  }
  bool DrawImage(const RECT& to, const RECT& from, const BITMAPINFO* info, const void* bits) override {
    int stride = ((info->bmiHeader.biWidth * info->bmiHeader.biBitCount + 31) / 32) * 4;
    const BYTE* top = static_cast<const BYTE*>(bits) + (info->bmiHeader.biHeight - 1) * stride;
    pages.push_back({to, from, info->bmiHeader.biWidth, info->bmiHeader.biHeight, top[2]});
    calls += "draw ";
    return true;
  }
  bool EndPage() override {
    calls += "endpage ";
    return true;
  }
  bool EndDocument() override {
    calls += "enddoc ";
    return true;
  }
  void End() override { calls += "end"; }

  std::string printer, document, calls;
  int copies = 0, quality = 0, yResolution = 0, failPage = 0;
  DWORD fields = 0;
  std::vector<Page> pages;
};

class CopyTest : public DeliveryTest {
 protected:
  void SetUp() override {
    DeliveryTest::SetUp();
    std::string drivers = root_ + "\\drivers";
    SetEnvironmentVariableA("K940_PRINTER_DRIVER_DIR", drivers.c_str());
    SHCreateDirectoryExA(nullptr, (drivers + "\\w32x86\\3").c_str(), nullptr);
    // Once a process: the spooler keeps the library loaded from there.
    std::string library = drivers + "\\w32x86\\3\\k940testui.dll";
    if (!Exists(library)) {
      ASSERT_TRUE(CopyFileA((ProgramFolder() + "k940testui.dll").c_str(), library.c_str(), FALSE));
    }
    spooler_testing::TestPrinter printer;
    printer.name = Wide(MFPServices::GetPrinterName());
    printer.driver = spooler_testing::UniqueName(L"K940 Copy Test Driver");
    printer.port = L"K940COPY:";
    printer.files.configFile = L"k940testui.dll";
    printer.files.driverPath = L"k940grx.dll";
    printer.files.datatype = L"RAW";
    ASSERT_TRUE(spooler_testing::CreatePrinter(printer));
    SetPrintTarget(&target_);
  }
  void TearDown() override {
    SetPrintTarget(nullptr);
    spooler_testing::DeletePrinter(Wide(MFPServices::GetPrinterName()));
    DeliveryTest::TearDown();
  }
  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

  RecordingTarget target_;
};

TEST_F(CopyTest, NoCopiesMode4At100PercentPrintsOnceAt600DpiFourDotsAPixel) {
  LoadFeeder(2);
  COPYREQUEST request;
  request.Copies = 0, request.Mode = 4, request.Contrast = 1, request.Scale = 100;
  EXPECT_EQ(services_.DoCopy(request), 0u);
  EXPECT_EQ(target_.printer, MFPServices::GetPrinterName());
  EXPECT_EQ(target_.copies, 1);
  EXPECT_EQ(target_.quality, 600);
  EXPECT_EQ(target_.yResolution, 600);
  const DWORD merged = DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
  EXPECT_EQ(target_.fields & merged, merged) << "set and merged through the driver";
  EXPECT_EQ(target_.document, "Corvane K940 Print Job");
  EXPECT_EQ(target_.calls, "begin doc page draw endpage page draw endpage enddoc end");
  ASSERT_EQ(target_.pages.size(), 2u);
  const RecordingTarget::Page& page = target_.pages[0];
  EXPECT_EQ(page.to.left, 1);
  EXPECT_EQ(page.to.top, 1);
  EXPECT_EQ(page.to.right - page.to.left, 16 * 4);  // 600 x 1/150
  EXPECT_EQ(page.to.bottom - page.to.top, 12 * 4);
  EXPECT_TRUE(Files(root_ + "\\pages").empty()) << "the scanned pages are deleted";
  // Scanned as JPEG in the user folder, with the kit's quality factor 2.
  std::string log = ReadFile(root_ + "\\source\\source.log");
  EXPECT_NE(log.find("set cap 1118 fix32 150"), std::string::npos);
}

TEST_F(CopyTest, ReverseOrderPrintsTheLastPageFirstAndAWidePageIsCutNotShrunk) {
  // Three pages of 1000 x 20 pixels at 400 %: 16000 dots wide, 4900
  // printable: the middle 4900 / 16 = 306 pixels of each row are printed.
  std::string ini = root_ + "\\source\\source.ini";
  WritePrivateProfileStringA("source", "Width", "1000", ini.c_str());
  WritePrivateProfileStringA("source", "Height", "20", ini.c_str());
  WritePrivateProfileStringA("source", "Buffer", "65536", ini.c_str());
  LoadFeeder(3);
  COPYREQUEST request;
  request.Copies = 2, request.Mode = 4, request.Reverse = 1, request.Scale = 400;
  EXPECT_EQ(services_.DoCopy(request), 0u);
  EXPECT_EQ(target_.copies, 2);
  ASSERT_EQ(target_.pages.size(), 3u);
  for (const auto& page : target_.pages) {
    EXPECT_EQ(page.to.right - page.to.left, 4900);
    EXPECT_EQ(page.from.right - page.from.left, 306);
    EXPECT_EQ(page.from.left, (1000 - 306) / 2);
    EXPECT_EQ(page.to.bottom - page.to.top, 20 * 4 * 4);
    EXPECT_EQ(page.from.bottom - page.from.top, 20);
  }
  // The source gives page n of a stack the red 50 x (n - 1) at its corner.
  EXPECT_NEAR(target_.pages[0].firstRed, 100, 12) << "page 3 first";
  EXPECT_NEAR(target_.pages[1].firstRed, 50, 12);
  EXPECT_NEAR(target_.pages[2].firstRed, 0, 12);
}

TEST_F(CopyTest, ScaleBelowOnePercentCountsAsFullSizeAndAFailedPageEndsPrinting) {
  LoadFeeder(2);
  target_.failPage = 1;
  COPYREQUEST request;
  request.Mode = 1, request.Scale = 0;
  EXPECT_EQ(services_.DoCopy(request), 0u);
  EXPECT_EQ(target_.calls, "begin doc page enddoc end") << "no draw after a refused page, the document ended";
  EXPECT_TRUE(Files(root_ + "\\pages").empty());

  LoadFeeder(1);
  target_ = RecordingTarget();
  EXPECT_EQ(services_.DoCopy(request), 0u);
  ASSERT_EQ(target_.pages.size(), 1u);
  EXPECT_EQ(target_.pages[0].to.right - target_.pages[0].to.left, 16 * 2);  // 100 %, 600 x 1/300
}

TEST_F(CopyTest, WithoutThePrinterNothingPrintsAndThePagesAreDeleted) {
  spooler_testing::DeletePrinter(Wide(MFPServices::GetPrinterName()));
  LoadFeeder(1);
  COPYREQUEST request;
  EXPECT_EQ(services_.DoCopy(request), 0u);
  EXPECT_EQ(target_.calls, "");
  EXPECT_TRUE(Files(root_ + "\\pages").empty());
}

// A window whose WM_APP asks for the printer properties, as the utility's
// own windows would.
struct Asker {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
      services->ShowPrinterProperties(nullptr, "");
      asked = true;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  static inline MFPServices* services = nullptr;
  static inline std::atomic<bool> asked{false};
};

// While the sheet is up, a second request (here from a window's message, as
// the utility's own windows would ask) brings it forward; OK stores the
// result through the driver (DM_UPDATE outside Windows 2000 and XP).
TEST_F(CopyTest, PropertiesOpenOnceBringTheOpenSheetForwardAndUpdateOnOk) {
  std::string log = root_ + "\\testui.log";
  SetEnvironmentVariableA("K940_TESTUI_LOG", log.c_str());
  services_.ShowPrinterProperties(nullptr, "No Such Printer");  // nothing happens
  EXPECT_EQ(ReadFile(log), "");

  Asker::services = &services_;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &Asker::Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "K940DeliveryAsker";
  RegisterClassA(&wc);
  HWND asker = CreateWindowA(wc.lpszClassName, "asker", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                             wc.hInstance, nullptr);
  ASSERT_NE(asker, nullptr);

  std::string title = MFPServices::GetPrinterName() + " Printing Preferences";
  std::atomic<bool> sawSheet{false}, broughtForward{false}, returned{false};
  std::thread driver([&] {
    DWORD start = GetTickCount();
    HWND sheet = nullptr;
    while (!(sheet = FindWindowA(nullptr, title.c_str())) && GetTickCount() - start < Patient(20000)) Sleep(50);
    if (!sheet) return;
    sawSheet = true;
    PostMessageA(asker, WM_APP, 0, 0);
    while (!Asker::asked && GetTickCount() - start < Patient(20000)) Sleep(20);
    broughtForward = GetForegroundWindow() == sheet;
    // Two sheets would be two windows of this title: a second one would keep
    // the call from returning, and is closed rather than left open.
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    for (DWORD okAt = GetTickCount(); !returned && GetTickCount() - okAt < Patient(20000); Sleep(20)) {
      HWND left = FindWindowA(nullptr, title.c_str());
      if (left && left != sheet) PostMessageA(left, WM_CLOSE, 0, 0);
    }
  });
  services_.ShowPrinterProperties(nullptr, "");
  returned = true;
  driver.join();
  DestroyWindow(asker);
  SetEnvironmentVariableA("K940_TESTUI_LOG", nullptr);

  EXPECT_TRUE(sawSheet);
  EXPECT_TRUE(Asker::asked) << "the second request returned while the sheet was up";
  EXPECT_TRUE(broughtForward);
  std::string text = ReadFile(log);
  size_t sheets = 0;
  for (size_t at = text.find("DocumentSheet init"); at != std::string::npos; at = text.find("DocumentSheet init", at + 1)) {
    ++sheets;
  }
  EXPECT_EQ(sheets, 1u) << text;
  EXPECT_NE(text.find("mode=11 "), std::string::npos) << "DM_IN_BUFFER | DM_OUT_BUFFER | DM_UPDATE\n" << text;
}

// The "Control" page group is asked for (4 in the word at offset 34 of the
// private part) only in the driver's own 618-byte form, whose private part
// is 470 bytes long; in any other form that offset is the driver's own data
// and stays as it was (0 in the recording driver's records).
TEST_F(CopyTest, PropertiesAskForTheControlPagesOnlyInTheDriversOwnForm) {
  std::string log = root_ + "\\testui.log";
  SetEnvironmentVariableA("K940_TESTUI_LOG", log.c_str());
  const std::string title = MFPServices::GetPrinterName() + " Printing Preferences";
  struct Case {
    const char* privateSize;
    const char* request;
  } cases[] = {{"470", " request=4"}, {"1068", " request=0"}};
  for (const Case& c : cases) {
    SetEnvironmentVariableA("K940_TESTUI_PRIVATE", c.privateSize);
    DeleteFileA(log.c_str());
    std::thread cancel([&] {
      HWND sheet = nullptr;
      WaitUntil(20000, [&] { return (sheet = FindWindowA(nullptr, title.c_str())) != nullptr; });
      if (sheet) PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    services_.ShowPrinterProperties(nullptr, "");
    cancel.join();
    std::string text = ReadFile(log);
    size_t init = text.find("DocumentSheet init");
    ASSERT_NE(init, std::string::npos) << c.privateSize << "\n" << text;
    EXPECT_NE(text.substr(init, text.find('\n', init) - init).find(c.request), std::string::npos)
        << c.privateSize << "\n" << text;
  }
  SetEnvironmentVariableA("K940_TESTUI_PRIVATE", nullptr);
  SetEnvironmentVariableA("K940_TESTUI_LOG", nullptr);
}

// On Windows XP (and 2000) OK stores the sheet's device mode as the user's
// default (level 9) instead of updating the printer's through the driver.
TEST_F(CopyTest, PropertiesOnWindowsXpStoreTheUsersDefaultDeviceMode) {
  std::wstring name = Wide(MFPServices::GetPrinterName());
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr));
  PRINTER_INFO_9W none = {nullptr};
  SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&none), 0);
  auto userMode = [&]() -> std::vector<BYTE> {
    DWORD needed = 0;
    GetPrinterW(printer, 9, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!GetPrinterW(printer, 9, buffer.data(), needed, &needed)) return {};
    auto* info = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data());
    if (!info->pDevMode) return {};
    auto* bytes = reinterpret_cast<BYTE*>(info->pDevMode);
    return std::vector<BYTE>(bytes, bytes + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra);
  };
  EXPECT_TRUE(userMode().empty());

  ASSERT_TRUE(SetProgramWindowsVersion("properties_probe.exe", "winxp"));
  DWORD exitCode = 0;
  bool ended = RunProgram("\"" + ProgramFolder() + "properties_probe.exe\"", 60000, &exitCode);
  SetProgramWindowsVersion("properties_probe.exe", "");
  ASSERT_TRUE(ended);
  EXPECT_EQ(exitCode, 7u) << "Windows XP, the sheet answered";
  std::vector<BYTE> stored = userMode();
  ASSERT_FALSE(stored.empty()) << "no user default stored";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data()) + stored.size() - 8, 8), "K940TEST")
      << "the driver's record";
  SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&none), 0);
  ClosePrinter(printer);
}

}  // namespace
}  // namespace utility
