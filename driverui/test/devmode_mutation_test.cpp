// Device modes from a careless application: seeded runs of damaged records
// (the driver's own, its Windows NT 4.0 form, a bare public one, another
// driver's, an old short one), each handed over in a buffer of exactly the
// size it claims, with a page behind it that may not be touched, and once
// more in a buffer shorter than it claims. Thousands go through the merge,
// the validation and the exchange-record conversion in this program; fewer
// through the spooler's entries as an application reaches them
// (DocumentPropertiesW, DeviceCapabilitiesW, DocumentEvent) and through
// DrvConvertDevMode, each of which costs the spooler's registry a few
// milliseconds. Every answer is a refusal or a record the driver can stand
// behind; nothing is read or written past the buffers, and the driver's own
// output record never beyond its size.
#include <windows.h>
#include <shlobj.h>
#include <winddiui.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/seh_guard.h"
#include "common/testing/devmode_mutation.h"
#include "common/testing/guard_touches.h"
#include "common/testing/mutation.h"
#include "common/testing/wine_version.h"
#include "driverui/ddi_ui.h"
#include "driverui/spooler_events.h"
#include "driverui/test/core_fixture.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

constexpr uint32_t kSeed = 0xC07D0E01;
constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{2e6fa914-c07b-4a53-8d1c-95b3e7402f68}";

// The program's driver folder (TsyUiNT with its settings file and string
// library) and a printer whose driver's configuration file is TsyUiNT.
class DriverEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string root = std::string(temp) + "k940-dmfuzz-" + std::to_string(GetCurrentProcessId());
    SetEnvironmentVariableA("K940_PRINTER_DRIVER_DIR", root.c_str());
    const std::string three = root + "\\w32x86\\3\\";
    SHCreateDirectoryExA(nullptr, three.c_str(), nullptr);
    for (const char* file : {"TsyUiNT.dll", "CVVJTSY.INI", "CVtsystr.dll"})
      CopyFileA((ProgramFolder() + file).c_str(), (three + file).c_str(), FALSE);
    // Printer initialisation asks nobody when the suite's setup installed it.
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
      RegCloseKey(key);
    printer.name = UniqueName(L"Careless");
    printer.driver = UniqueName(L"Careless driver");
    printer.port = L"K940CARELESS:";
    printer.files.configFile = L"TsyUiNT.dll";
    printer.files.driverPath = L"TsyUiNT.dll";
    created = CreatePrinter(printer);
  }
  void TearDown() override { DeletePrinter(printer.name); }

  static inline TestPrinter printer;
  static inline bool created = false;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DriverEnvironment);

DWORD Claimed(const MutationBytes& bytes) {
  if (bytes.size() < offsetof(PublicDevModeW, dmFields)) return 0;
  const auto* dm = reinterpret_cast<const PublicDevModeW*>(bytes.data());
  return static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra;
}

// Every device mode begins with the fields that give its sizes: a reader
// must read that far to learn anything else.
constexpr size_t kFixedHeader = offsetof(PublicDevModeW, dmFields);

// The bytes as the caller hands them: padded to the size they claim (an
// honest caller), or as they are (one whose buffer is shorter than it says).
MutationBytes Handed(MutationBytes bytes, bool honest) {
  if (bytes.size() < kFixedHeader) bytes.resize(kFixedHeader, 0);
  if (honest && bytes.size() < Claimed(bytes)) bytes.resize(Claimed(bytes), 0);
  return bytes;
}

// The spooler's DocumentEvent as an application calls it (the platform's
// header declares only its A and W names).
int SpoolerDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out) {
  using Fn = int(WINAPI*)(HANDLE, HDC, int, ULONG, void*, ULONG, void*);
  static const auto entry = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winspool.drv"), "DocumentEvent")));
  return entry ? entry(printer, dc, event, inSize, in, outSize, out) : DOCUMENTEVENT_UNSUPPORTED;
}

bool Terminated(const WCHAR* text, size_t chars) { return wcsnlen(text, chars) < chars; }

// A record the driver gives out: its own size, its texts ended, the fields
// an application and the graphics driver read within their ranges.
std::string Unsound(const EXTDEVMODEW& dm) {
  const PublicDevModeW& w = dm.dmPublic;
  if (static_cast<DWORD>(w.dmSize) + w.dmDriverExtra != kExtDevModeWSize) return "sizes";
  if (!Terminated(w.dmDeviceName, 32) || !Terminated(w.dmFormName, 32)) return "texts";
  if (w.dmOrientation != DMORIENT_PORTRAIT && w.dmOrientation != DMORIENT_LANDSCAPE) return "orientation";
  if (w.dmColor != DMCOLOR_COLOR && w.dmColor != DMCOLOR_MONOCHROME) return "colour";
  if (w.dmCopies < 1) return "copies";
  if (w.dmDuplex < DMDUP_SIMPLEX || w.dmDuplex > DMDUP_HORIZONTAL) return "duplex";
  EXTDEVMODEW copy = dm;
  copy.dmPublic.dmCopies = 1;  // more than 99 is what the application asked for
  if (!driverui::ValidateExtDevmodeW(driverui_testing::Model(), &copy)) return "validation";
  return {};
}

struct Source {
  const char* name;
  MutationBytes bytes;
  MutationLayout layout;
};

// The samples every run starts from.
std::vector<Source> Sources(const MutationBytes& own) {
  std::vector<Source> sources;
  sources.push_back({"own", own, ExtDevModeWLayout()});
  MutationBytes nt4 = own;
  auto* w = reinterpret_cast<PublicDevModeW*>(nt4.data());
  w->dmSize = kExtDevModeWPublicSizeNT4;
  w->dmDriverExtra = kExtDevModeWDriverExtraNT4;
  sources.push_back({"nt4", nt4, ExtDevModeWLayout()});
  MutationBytes plain(own.begin(), own.begin() + sizeof(PublicDevModeW));
  w = reinterpret_cast<PublicDevModeW*>(plain.data());
  w->dmDriverExtra = 0;
  w->dmFields |= DM_YRESOLUTION | DM_FORMNAME;
  w->dmOrientation = DMORIENT_LANDSCAPE;
  w->dmPrintQuality = DMRES_HIGH;
  sources.push_back({"public", plain, PublicDevModeWLayout(plain.size())});
  MutationBytes other = plain;
  reinterpret_cast<PublicDevModeW*>(other.data())->dmDriverExtra = 300;
  for (int i = 0; i < 300; ++i) other.push_back(static_cast<BYTE>(i * 7));
  sources.push_back({"other driver", other, PublicDevModeWLayout(sizeof(PublicDevModeW))});
  constexpr size_t kOldSize = offsetof(PublicDevModeW, dmFormName);
  MutationBytes old(plain.begin(), plain.begin() + kOldSize);
  reinterpret_cast<PublicDevModeW*>(old.data())->dmSize = kOldSize;
  sources.push_back({"old", old, PublicDevModeWLayout(kOldSize)});
  return sources;
}

// Runs `call` for `count` damaged records of every source, each once in a
// buffer of its claimed size and, when that differs, once in a buffer of
// the bytes alone; `call` watches the pages behind its own output buffers
// too, and answers what went wrong, or nothing.
template <class Call>
void RunDamaged(const std::vector<Source>& sources, uint32_t seed, size_t count, Call call) {
  GuardTouches touches;
  GuardedCopy input;
  for (const Source& source : sources) {
    MutationRun run(source.bytes, source.layout, seed);
    for (size_t i : run.Indexes(count)) {
      const MutationCase c = run.Case(i);
      for (bool honest : {true, false}) {
        const MutationBytes handed = Handed(c.bytes, honest);
        if (!honest && handed.size() == Handed(c.bytes, true).size()) continue;
        input.Assign(handed.data(), handed.size());
        touches.Reset();
        touches.WatchPageAfter(input.data(), input.size());
        std::string wrong;
        DWORD code = 0;
        const bool ended =
            SehGuard([&] { wrong = call(reinterpret_cast<DEVMODEW*>(input.data()), honest, touches); }, &code);
        touches.Stop();
        const std::string where = std::string(source.name) + " case " + std::to_string(i) + " (" + c.what +
                                  (honest ? ")" : ", buffer shorter than claimed)");
        ASSERT_TRUE(ended) << where << ": exception 0x" << std::hex << code;
        ASSERT_EQ("", wrong) << where;
        ASSERT_EQ(0, touches.Writes()) << where << ": written past a buffer";
        if (honest) {
          ASSERT_EQ(0, touches.Reads()) << where << ": read past a buffer";
        }
      }
    }
  }
}

bool TerminatedA(const char* text, size_t chars) { return strnlen(text, chars) < chars; }

// The model's default record, as bytes.
MutationBytes DefaultBytes() { return BytesOf(driverui_testing::DefaultRecord()); }

// Catches: a damaged field that the merge takes past its checks (a code
// outside the model's lists, a collation other than on or off, a text
// without its end), or a merge that reads past what the caller's record
// claims to hold.
TEST(DamagedDevModes, MergeKeepsTheWorkingRecordSound) {
  RunDamaged(Sources(DefaultBytes()), kSeed + 30, MutationCaseCount(2000, 20),
             [](DEVMODEW* in, bool, GuardTouches&) -> std::string {
               EXTDEVMODEW working = driverui_testing::DefaultRecord();
               driverui::MergeIntoExtDevmodeW(driverui_testing::Model(), &working, in);
               return Unsound(working);
             });
}

// Catches: validation that reads past the record, or a record it accepts
// that is not sound.
TEST(DamagedDevModes, ValidationAcceptsOnlySoundRecords) {
  const MutationBytes own = DefaultBytes();
  MutationRun run(own, ExtDevModeWLayout(), kSeed + 31);
  GuardTouches touches;
  GuardedCopy record;
  size_t accepted = 0;
  const size_t count = MutationCaseCount(4000, 40);
  for (size_t i : run.Indexes(count)) {
    MutationCase c = run.Case(i);
    c.bytes.resize(kExtDevModeWSize, 0);
    record.Assign(c.bytes.data(), c.bytes.size());
    touches.Reset();
    touches.WatchPageAfter(record.data(), record.size());
    auto* dm = reinterpret_cast<EXTDEVMODEW*>(record.data());
    const BOOL valid = driverui::ValidateExtDevmodeW(driverui_testing::Model(), dm);
    touches.Stop();
    ASSERT_EQ(0, touches.Reads() + touches.Writes()) << "case " << i << " (" << c.what << ")";
    if (!valid) continue;
    ++accepted;
    // The names are the caller's own: every reader takes at most 32 characters.
    dm->dmPublic.dmDeviceName[31] = dm->dmPublic.dmFormName[31] = 0;
    ASSERT_EQ("", Unsound(*dm)) << "case " << i << " (" << c.what << ")";
  }
  EXPECT_GT(accepted, count / 20) << "the damage leaves too few records valid to say anything";
}

// Catches: the exchange record of the properties program (618 bytes, read
// back after OK or Apply) converted with a name or form that runs past its
// 32 bytes, or read past its end.
TEST(DamagedDevModes, ExchangeRecordConvertsWithEndedTexts) {
  EXTDEVMODE exchanged;
  std::memset(&exchanged, 0, sizeof exchanged);
  exchanged.dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
  driverui::ExtDevmodeFromWide(driverui_testing::Model(), driverui_testing::DefaultRecord(), &exchanged);
  MutationRun run(BytesOf(exchanged), ExtDevModeLayout(), kSeed + 32);
  GuardTouches touches;
  GuardedCopy record;
  const size_t count = MutationCaseCount(4000, 40);
  for (size_t i : run.Indexes(count)) {
    MutationCase c = run.Case(i);
    c.bytes.resize(kExtDevModeSize, 0);  // a short file is not read back at all
    record.Assign(c.bytes.data(), c.bytes.size());
    touches.Reset();
    touches.WatchPageAfter(record.data(), record.size());
    EXTDEVMODEW working = driverui_testing::DefaultRecord();
    driverui::ExtDevmodeToWide(driverui_testing::Model(), &working, *reinterpret_cast<EXTDEVMODE*>(record.data()));
    EXTDEVMODE back;
    std::memset(&back, 0, sizeof back);
    back.dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
    driverui::ExtDevmodeFromWide(driverui_testing::Model(), working, &back);
    touches.Stop();
    const std::string where = "case " + std::to_string(i) + " (" + c.what + ")";
    ASSERT_EQ(0, touches.Reads() + touches.Writes()) << where;
    ASSERT_TRUE(Terminated(working.dmPublic.dmDeviceName, 32) && Terminated(working.dmPublic.dmFormName, 32)) << where;
    ASSERT_EQ(kExtDevModeWSize, working.dmPublic.dmSize + working.dmPublic.dmDriverExtra) << where;
    ASSERT_TRUE(TerminatedA(back.dmPublic.dmDeviceName, 32) && TerminatedA(back.dmCustomPaper.cpName, 32)) << where;
  }
}

// The faults the runs found, each kept as a row: what the damaged record
// was, and what the merge must do with it now.
TEST(DamagedDevModes, FoundFaultsStayMended) {
  GuardTouches touches;
  GuardedCopy record;

  // A record of no more than its sizes (dmSize 72): its dmFields lies past
  // it and was read all the same.
  MutationBytes bare(kFixedHeader, 0);
  reinterpret_cast<PublicDevModeW*>(bare.data())->dmSize = kFixedHeader;
  record.Assign(bare.data(), bare.size());
  touches.WatchPageAfter(record.data(), record.size());
  EXTDEVMODEW working = driverui_testing::DefaultRecord();
  driverui::MergeIntoExtDevmodeW(driverui_testing::Model(), &working, reinterpret_cast<DEVMODEW*>(record.data()));
  touches.Stop();
  EXPECT_EQ(0, touches.Reads()) << "dmFields read past a 72-byte record";

  // A collation of -1 was taken as it came, and the record failed the
  // driver's own validation from then on.
  EXTDEVMODEW collate = driverui_testing::DefaultRecord();
  collate.dmPublic.dmFields |= DM_COLLATE;
  collate.dmPublic.dmCollate = -1;
  working = driverui_testing::DefaultRecord();
  driverui::MergeIntoExtDevmodeW(driverui_testing::Model(), &working, reinterpret_cast<DEVMODEW*>(&collate));
  EXPECT_EQ(driverui_testing::DefaultRecord().dmPublic.dmCollate, working.dmPublic.dmCollate);

  // A quality word naming another paper class (0x8000: class 4) came in with
  // the colour block and stayed, so the printer would get the other paper.
  EXTDEVMODEW word = driverui_testing::DefaultRecord();
  word.dmColorBlock.dcQuality = 0x8000;
  working = driverui_testing::DefaultRecord();
  driverui::MergeIntoExtDevmodeW(driverui_testing::Model(), &working, reinterpret_cast<DEVMODEW*>(&word));
  EXPECT_TRUE(driverui::ValidateExtDevmodeW(driverui_testing::Model(), &working));
  EXPECT_EQ(driverui_testing::DefaultRecord().dmColorBlock.dcQuality & ~0xFFu, working.dmColorBlock.dcQuality & ~0xFFu);
}

class CarelessApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DriverEnvironment::created);
    name_ = DriverEnvironment::printer.name;
    ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, nullptr));
    own_.resize(kExtDevModeWSize);
    ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(own_.data()),
                                        nullptr, DM_OUT_BUFFER));
    ASSERT_EQ("", Unsound(*reinterpret_cast<const EXTDEVMODEW*>(own_.data())));
    module_ = GetModuleHandleA("TsyUiNT.dll");
    ASSERT_NE(nullptr, module_);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  template <class Call>
  void Run(uint32_t seed, size_t count, Call call) {
    RunDamaged(Sources(own_), seed, count, call);
  }

  template <class Fn>
  Fn Entry(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  std::wstring name_;
  HANDLE printer_ = nullptr;
  MutationBytes own_;
  HMODULE module_ = nullptr;
};

// Catches: a damaged record merged into the output past the checks (codes,
// texts without their end, sizes), an output written past the driver's own
// size, or a caller's record read past what it claims.
TEST_F(CarelessApplication, DocumentPropertiesGivesASoundRecordForAnyInput) {
  GuardedCopy output;
  const MutationBytes blank(kExtDevModeWSize, 0xCC);
  Run(kSeed, MutationCaseCount(50, 3), [&](DEVMODEW* in, bool, GuardTouches& touches) -> std::string {
    output.Assign(blank.data(), blank.size());
    touches.WatchPageAfter(output.data(), output.size());
    const LONG answer = DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(output.data()),
                                            in, DM_IN_BUFFER | DM_OUT_BUFFER);
    if (answer != IDOK) return "answer " + std::to_string(answer);
    return Unsound(*reinterpret_cast<const EXTDEVMODEW*>(output.data()));
  });
}

// Catches: a damaged record taken as the device context's record, a
// driver-allocated one that is not sound, the caller's record overwritten
// when it is not the driver's size, or the prepared record not released.
TEST_F(CarelessApplication, DeviceContextGetsASoundRecordForAnyInput) {
  for (int event : {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_RESETDCPRE}) {
    SCOPED_TRACE(event);
    Run(kSeed + event, MutationCaseCount(18, 2), [&](DEVMODEW* in, bool honest, GuardTouches&) -> std::string {
      DOCEVENT_CREATEDCPRE create = {nullptr, name_.data(), in, FALSE};
      DEVMODEW* given = in;
      void* input = event == DOCUMENTEVENT_CREATEDCPRE ? static_cast<void*>(&create) : static_cast<void*>(&given);
      const ULONG inputSize = event == DOCUMENTEVENT_CREATEDCPRE ? sizeof create : sizeof given;
      DEVMODEW* prepared = nullptr;
      const int answer = SpoolerDocumentEvent(printer_, nullptr, event, inputSize, input, sizeof prepared, &prepared);
      if (answer != DOCUMENTEVENT_SUCCESS) return "answer " + std::to_string(answer);
      if (!prepared) return "no record";
      std::string wrong;
      if (prepared != in || honest) {
        EXTDEVMODEW given = *reinterpret_cast<const EXTDEVMODEW*>(prepared);
        // The caller's own names: every reader takes at most 32 characters.
        if (prepared == in) given.dmPublic.dmDeviceName[31] = given.dmPublic.dmFormName[31] = 0;
        wrong = Unsound(given);
      }
      SpoolerDocumentEvent(printer_, nullptr, event + 1, sizeof prepared, &prepared, 0, nullptr);
      return wrong;
    });
  }
}

// Catches: a capability answer that fails or writes past the room its own
// count asked for when the caller's record is damaged.
TEST_F(CarelessApplication, CapabilitiesAnswerForAnyRecord) {
  struct Index {
    WORD index;
    size_t entryBytes;
  };
  const Index indexes[] = {{DC_FIELDS, 0},        {DC_SIZE, 0},  {DC_DUPLEX, 0},         {DC_PAPERS, 2},
                           {DC_ENUMRESOLUTIONS, 8}, {DC_BINS, 2}, {DC_PAPERNAMES, 128}};
  GuardedCopy output;
  size_t next = 0;
  Run(kSeed + 10, MutationCaseCount(30, 2), [&](DEVMODEW* in, bool, GuardTouches& touches) -> std::string {
    const Index& pick = indexes[next++ % std::size(indexes)];
    const int count = DeviceCapabilitiesW(name_.c_str(), nullptr, pick.index, nullptr, in);
    if (count < 0 && pick.index != DC_DUPLEX) return "count " + std::to_string(count);
    if (!pick.entryBytes || count <= 0) return {};
    output.Assign(MutationBytes(count * pick.entryBytes, 0).data(), count * pick.entryBytes);
    touches.WatchPageAfter(output.data(), output.size());
    const int filled =
        DeviceCapabilitiesW(name_.c_str(), nullptr, pick.index, reinterpret_cast<LPWSTR>(output.data()), in);
    return filled == count ? std::string() : "filled " + std::to_string(filled) + " of " + std::to_string(count);
  });
}

// Catches: a conversion that merges a damaged record, takes a damaged
// output for a valid one, or writes the output past the size it was given.
TEST_F(CarelessApplication, ConvertDevModeRefusesOrConvertsSoundly) {
  auto convert = Entry<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  ASSERT_NE(nullptr, convert);
  GuardedCopy output;
  const DWORD modes[] = {CDM_CONVERT, CDM_CONVERT351, CDM_DRIVER_DEFAULT};
  const LONG sizes[] = {kExtDevModeWSize, kExtDevModeWSize, kExtDevModeWSize + 100, 100, 0, -1};
  size_t next = 0;
  Run(kSeed + 20, MutationCaseCount(120, 6), [&](DEVMODEW* in, bool, GuardTouches& touches) -> std::string {
    const DWORD mode = modes[next % std::size(modes)];
    LONG size = sizes[next / std::size(modes) % std::size(sizes)];
    ++next;
    const size_t room = size > 0 ? static_cast<size_t>(size) : 0;
    MutationBytes start(room, 0);
    std::memcpy(start.data(), own_.data(), std::min(room, own_.size()));
    output.Assign(start.data(), start.size());
    touches.WatchPageAfter(output.data(), output.size());
    SetLastError(0);
    const BOOL ok = convert(name_.data(), in, reinterpret_cast<DEVMODEW*>(output.data()), &size, mode);
    if (!ok) {
      const DWORD error = GetLastError();
      if (error != ERROR_INVALID_PARAMETER && error != ERROR_INSUFFICIENT_BUFFER)
        return "error " + std::to_string(error);
      if (error == ERROR_INSUFFICIENT_BUFFER && size != kExtDevModeWSize) return "size asked " + std::to_string(size);
      return {};
    }
    if (room < kExtDevModeWSize) return "converted into " + std::to_string(room) + " bytes";
    return Unsound(*reinterpret_cast<const EXTDEVMODEW*>(output.data()));
  });
}

// Catches: the page colour summary escape writing into a damaged job record
// past its end, or reading the caller's layout or page flags past theirs.
TEST_F(CarelessApplication, PageColourSummaryTouchesOnlyWhatItIsGiven) {
  GuardedCopy flags, layout;
  std::mt19937 random(kSeed + 40);
  Run(kSeed + 40, MutationCaseCount(40, 3), [&](DEVMODEW* in, bool, GuardTouches& touches) -> std::string {
    std::vector<DWORD> pages(1 + random() % 9);
    for (DWORD& page : pages) page = random() % 4 ? (random() & 0x1C) : random();
    flags.Assign(pages.data(), pages.size() * sizeof(DWORD));
    touches.WatchPageAfter(flags.data(), flags.size());
    MutationBytes style(sizeof(tag_DMLayout), 0);
    for (BYTE& b : style) b = static_cast<BYTE>(random() % 3 ? 0 : random());
    layout.Assign(style.data(), style.size());
    touches.WatchPageAfter(layout.data(), layout.size());
    driverui::PageColorSummary summary = {{0, 0}, reinterpret_cast<const DWORD*>(flags.data()),
                                          static_cast<DWORD>(pages.size()), layout.data(), in};
    DOCEVENT_ESCAPE escape = {driverui::ESCAPE_PAGE_COLOR_SUMMARY, sizeof summary, &summary};
    const int answer =
        SpoolerDocumentEvent(printer_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof escape, &escape, 0, nullptr);
    return answer == DOCUMENTEVENT_SUCCESS || answer == DOCUMENTEVENT_FAILURE ? std::string()
                                                                              : "answer " + std::to_string(answer);
  });
}

// A fresh page of the bytes, readable only: a record handed in as a constant.
class ReadOnlyRecord {
 public:
  explicit ReadOnlyRecord(const MutationBytes& bytes)
      : page_(static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {
    std::memcpy(page_, bytes.data(), bytes.size());
    DWORD old = 0;
    VirtualProtect(page_, 4096, PAGE_READONLY, &old);
  }
  ~ReadOnlyRecord() { VirtualFree(page_, 0, MEM_RELEASE); }
  DEVMODEW* get() const { return reinterpret_cast<DEVMODEW*>(page_); }

 private:
  BYTE* page_;
};

// The faults the runs found at the entries, each kept as a row.
TEST_F(CarelessApplication, FoundFaultsStayMended) {
  GuardTouches touches;
  GuardedCopy record;
  // The driver's own record, 1288 bytes by its sizes, in a buffer of 220:
  // its validation read past the buffer and ended the program, and a record
  // that failed it was overwritten with 1288 bytes.
  MutationBytes own = own_;
  own.resize(sizeof(PublicDevModeW));
  record.Assign(own.data(), own.size());
  auto* shortRecord = reinterpret_cast<DEVMODEW*>(record.data());
  touches.WatchPageAfter(record.data(), record.size());
  DOCEVENT_CREATEDCPRE create = {nullptr, name_.data(), shortRecord, FALSE};
  DEVMODEW* prepared = nullptr;
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, SpoolerDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof create,
                                                        &create, sizeof prepared, &prepared));
  EXPECT_NE(shortRecord, prepared);
  SpoolerDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof prepared, &prepared, 0, nullptr);
  auto convert = Entry<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  MutationBytes out = own_;
  LONG size = kExtDevModeWSize;
  EXPECT_FALSE(convert(name_.data(), shortRecord, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_GT(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_PAPERS, nullptr, shortRecord), 0);
  // The page colour summary of a job whose record is that short: the
  // monochrome settings were written past it before the fault stopped it.
  const DWORD blackPages[2] = {4, 4};
  tag_DMLayout plain = {};
  driverui::PageColorSummary summary = {{0, 0}, blackPages, 2, &plain, shortRecord};
  DOCEVENT_ESCAPE escape = {driverui::ESCAPE_PAGE_COLOR_SUMMARY, sizeof summary, &summary};
  EXPECT_EQ(DOCUMENTEVENT_FAILURE,
            SpoolerDocumentEvent(printer_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof escape, &escape, 0, nullptr));
  touches.Stop();
  EXPECT_EQ(0, touches.Writes()) << "written past a record shorter than it claims";

  // A valid record but for its duplex (257, corrected by validation) was
  // given back as it came, duplex and all.
  MutationBytes duplex = own_;
  reinterpret_cast<EXTDEVMODEW*>(duplex.data())->dmPublic.dmDuplex = 257;
  create.pdm = reinterpret_cast<DEVMODEW*>(duplex.data());
  prepared = nullptr;
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, SpoolerDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof create,
                                                        &create, sizeof prepared, &prepared));
  EXPECT_EQ(create.pdm, prepared);
  EXPECT_EQ(DMDUP_SIMPLEX, reinterpret_cast<EXTDEVMODEW*>(duplex.data())->dmPublic.dmDuplex);
  SpoolerDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof prepared, &prepared, 0, nullptr);

  // A record in read-only memory, asking for back-end banding: clearing that
  // bit for the capabilities ended the program; one that fails validation
  // was overwritten at CREATEDCPRE.
  MutationBytes banding = own_;
  reinterpret_cast<EXTDEVMODEW*>(banding.data())->dmGraphicsBlock.dgFlags |= kGraphicsBackEndBanding;
  ReadOnlyRecord constant(banding);
  EXPECT_GT(DeviceCapabilitiesW(name_.c_str(), nullptr, DC_PAPERS, nullptr, constant.get()), 0);
  MutationBytes invalid = own_;
  reinterpret_cast<EXTDEVMODEW*>(invalid.data())->dmPublic.dmOrientation = 7;
  ReadOnlyRecord constantInvalid(invalid);
  create.pdm = constantInvalid.get();
  prepared = nullptr;
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, SpoolerDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof create,
                                                        &create, sizeof prepared, &prepared));
  ASSERT_NE(nullptr, prepared);
  EXPECT_NE(constantInvalid.get(), prepared);
  EXPECT_EQ("", Unsound(*reinterpret_cast<const EXTDEVMODEW*>(prepared)));
  SpoolerDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof prepared, &prepared, 0, nullptr);
}

}  // namespace
