// Pages cut into bands and handed to a back end that records its calls; the
// progress block; the band copy turned for landscape pages and mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/device.h"
#include "graphics/grx_runtime.h"
#include "graphics/hooks.h"
#include "graphics/tests/recording_backend.h"
#include "graphics/tests/test_support.h"

namespace {

// The test driver publishes its progress under a name of this program's own.
const std::wstring kProgressName = L"K940GrxBandingTest-" + std::to_wstring(GetCurrentProcessId());
// Runs during static initialisation, before a fixture can load the driver, because the block
// already exists once the driver is loaded. It must stay below kProgressName, as initialisers
// within one file run in order. The process id in the name keeps two simultaneous runs from
// sharing a block.
const bool kProgressNameSet = SetEnvironmentVariableW(L"K940_PROGRESS_BLOCK", kProgressName.c_str()) != FALSE;

using Escape = ULONG(APIENTRY*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

// GetModuleHandleW finds a module that is already in the process and does not load one, so a
// device must have brought in the back end before its exports are looked up.
template <typename T>
T Export(const wchar_t* module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

// Loads the driver, prints through the Host calls and then reads from the back end's log what the
// driver handed over. The order in a test is Device, Reset, document, then Calls or Bytes: Reset
// needs the back end loaded, and it empties the log of whatever came before.
class Banding : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kProgressNameSet);
    driver_ = LoadTestDriver();
    ASSERT_NE(driver_, nullptr);
  }
  void TearDown() override {
    // Devices go first, while the driver that has to disable them is still loaded.
    for (HostDevice* d : devices_) HostDisableDevice(d);
    HostUnloadDriver(driver_);
  }

  // A device on a printer of its own with the recording back end.
  HostDevice* Device(const EXTDEVMODEW& dm, DWORD bandSize, bool noBackEnd = false) {
    static int printers = 1000;  // a fresh printer each time: the fake spooler outlives each test
    HANDLE printer = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(++printers));
    FakePrinter& p = FakePrinters()[printer];
    p.strings[L"BandDataProcessor"] = L"RecordingBackEnd.dll";
    // The size is in bytes: 960 with rows of 120 bytes gives bands of 8 rows. Zero leaves the
    // value out of the printer's data, and the page then arrives as one band.
    if (bandSize) p.dwords[L"BandSize"] = bandSize;
    if (noBackEnd) p.dwords[L"NoBackEnd"] = 1;
    HostDevice* device = EnableTestDevice(driver_, dm, printer);
    EXPECT_NE(device, nullptr);
    if (!device) return nullptr;
    // Listed before the surface is enabled, so TearDown disables the device even if that step
    // fails.
    devices_.push_back(device);
    EXPECT_TRUE(HostEnableSurface(device));
    return device;
  }
  // The default has -1 where RefusedBandFailsThePage puts the band to refuse and
  // CancelBetweenBandsEndsThePage the band during which the cancel byte is raised. Band numbers
  // start at 0, which is why -1 can mean none.
  void Reset(RecordingControl control = {-1, -1, nullptr, -1, 0, TRUE}) {
    auto reset = Export<RecordingResetFunction>(L"RecordingBackEnd.dll", "RecordingBackEndReset");
    ASSERT_NE(reset, nullptr);
    reset(&control);
  }
  // Copies the log from its first entry, so an index into the result is also an index into the
  // log. Reading stops at 256 entries even if count is higher. Sizes are appended to the caller's
  // vector, which should therefore start empty.
  std::vector<std::string> Calls(std::vector<DWORD>* sizes = nullptr) {
    std::vector<std::string> names;
    auto calls = Export<RecordedCallsFunction>(L"RecordingBackEnd.dll", "RecordedBackEndCalls");
    if (!calls) return names;
    RecordedCalls* log = calls();
    for (LONG i = 0; i < log->count && i < 256; ++i) {
      names.push_back(log->calls[i].name);
      if (sizes) sizes->push_back(log->calls[i].size);
    }
    return names;
  }
  // Returns a copy, so one run's output can be kept across the next Reset and compared with a
  // second run.
  std::vector<BYTE> Bytes() {
    DWORD size = 0;
    const BYTE* bytes = Export<RecordedBytesFunction>(L"RecordingBackEnd.dll", "RecordedBackEndBytes")(&size);
    return std::vector<BYTE>(bytes, bytes + size);
  }
  // Goes through the entry table of the loaded driver, as the engine would, whereas the BandCopy
  // tests call DrvEscape directly.
  ULONG Esc(HostDevice* device, ULONG code, ULONG cjIn, void* in, ULONG cjOut, void* out) {
    auto escape = reinterpret_cast<Escape>(reinterpret_cast<void*>(HostDriverEntry(driver_, INDEX_DrvEscape)));
    return escape(HostSurface(device), code, cjIn, in, cjOut, out);
  }

  HostDriver* driver_ = nullptr;
  std::vector<HostDevice*> devices_;
};

// A small page with something on it: 40 x 30 pixels.
const HostPageItem kItems[] = {
    {kHostFill, {5, 3, 21, 27}, RGB(200, 20, 40)},
    {kHostFill, {0, 12, 40, 14}, RGB(0, 0, 0)},
    {kHostInvert, {30, 0, 33, 30}, 0},
};

std::vector<std::string> Repeat(const char* name, int n) { return std::vector<std::string>(n, name); }
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Banding, BackEndCallsOfADocument) {
  // Portrait, 24 bits: rows of 120 bytes, 8 rows a band -> 4 bands, the last
  // reaching 2 rows past the page; 2 blank rows above, 3 below.
  EXTDEVMODEW dm = MakeDevMode(40, 30, 24, 16777216, true);
  dm.dmGraphicsBlock.dgBlankRowsAbove = 2;
  dm.dmGraphicsBlock.dgBlankRowsBelow = 3;
  HostDevice* device = Device(dm, 960);
  ASSERT_NE(device, nullptr);
  Reset();
  ASSERT_TRUE(HostStartDoc(device, L"two pages", 1));
  ASSERT_TRUE(HostPrintPage(device, kItems, 3));
  ASSERT_TRUE(HostPrintPage(device, kItems, 3));
  ASSERT_TRUE(HostEndDoc(device, 0));
  std::vector<DWORD> sizes;
  const auto page = std::vector<std::string>{"beginpage"} + Repeat("band", 2 + 4 + 3) + std::vector<std::string>{"finishpage"};
  const auto document =
      std::vector<std::string>{"settings", "startdoc"} + page + page + std::vector<std::string>{"enddoc"};
  EXPECT_EQ(Calls(&sizes), document);
  // Blank rows one row each; three whole bands, then the last without the
  // rows past the page.
  const std::vector<DWORD> pageSizes = {0, 120, 120, 960, 960, 960, 720, 120, 120, 120, 0};
  // Two calls come first (settings, startdoc), then 11 for each of two pages, then enddoc: 2 + 22
  // + 1 = 25. The loop below starts at index 2 and so checks the first page's sizes. The 720 is
  // the last band's 30 - 24 = 6 rows of 120 bytes.
  ASSERT_EQ(sizes.size(), 2 + 2 * pageSizes.size() + 1);
  for (size_t i = 0; i < pageSizes.size(); ++i) EXPECT_EQ(sizes[2 + i], pageSizes[i]) << i;

  // The bands hold the page exactly as a page drawn in one piece.
  std::vector<BYTE> banded = Bytes();
  EXTDEVMODEW whole = MakeDevMode(40, 30, 24, 16777216, true);
  HostDevice* one = Device(whole, 0);
  Reset();
  ASSERT_TRUE(HostStartDoc(one, L"one piece", 2));
  ASSERT_TRUE(HostPrintPage(one, kItems, 3));
  ASSERT_TRUE(HostEndDoc(one, 0));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"settings", "startdoc", "beginpage", "band", "finishpage", "enddoc"}));
  std::vector<BYTE> piece = Bytes();
  ASSERT_EQ(piece.size(), 3600u);
  // Two blank rows above, the page, three blank rows below.
  std::vector<BYTE> expected(240 + piece.size() + 360, 0xFF);
  // Blank rows are expected as 0xFF: 2 x 120 = 240 bytes before the page and 3 x 120 = 360 after
  // it. With the page's 3600 that makes 4200 bytes, and the banded run printed two such pages.
  std::copy(piece.begin(), piece.end(), expected.begin() + 240);
  ASSERT_EQ(banded.size(), 2 * expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), banded.begin()));
  // Two blank pages would also compare equal. Row 5, pixel 10 lies inside the first fill, whose
  // colour has no component of 0xFF, so this byte must differ from paper white.
  EXPECT_NE(piece[120 * 5 + 3 * 10], 0xFF) << "nothing drawn";
}

TEST_F(Banding, LandscapeStripsJoinAsThePageInOnePiece) {
  for (bool mirror : {false, true}) {
    for (ULONG bpp : {1u, 8u, 24u}) {
      // 30 x 20 landscape: device rows of 20 pixels; strips of 8 columns
      // -> 4 strips, the last with 6 columns on the page.
      EXTDEVMODEW dm = MakeDevMode(30, 20, bpp, bpp == 24 ? 16777216 : bpp == 8 ? 256 : 2, true, true);
      dm.dmColorBlock.dcMirror = mirror;
      // Rows are rounded up to 4 bytes. Twenty pixels take 4 bytes at 1 bit, 20 at 8 bits and 60
      // at 24 bits, and eight such rows make one strip's buffer.
      const DWORD deviceRow = ((20 * bpp + 31) / 32) * 4;
      HostDevice* banded = Device(dm, deviceRow * 8);
      HostDevice* piece = Device(dm, 0);
      ASSERT_TRUE(banded && piece);
      std::vector<BYTE> bytes[2];
      HostDevice* both[2] = {banded, piece};
      for (int i = 0; i < 2; ++i) {
        Reset();
        ASSERT_TRUE(HostStartDoc(both[i], L"landscape", 1));
        ASSERT_TRUE(HostPrintPage(both[i], kItems, 3));
        ASSERT_TRUE(HostEndDoc(both[i], 0));
        bytes[i] = Bytes();
      }
      // One device row per page column, 30 in all. The four strips cover 32 columns, so equality
      // with this output also shows that the 2 columns past the page were not handed on.
      EXPECT_EQ(bytes[1].size(), 30 * deviceRow);
      EXPECT_EQ(bytes[0], bytes[1]) << "bpp " << bpp << " mirror " << mirror;
    }
  }
}

TEST_F(Banding, DocumentWithoutPagesStillEnds) {
  HostDevice* device = Device(MakeDevMode(40, 30, 24, 16777216, true), 960);
  Reset();
  ASSERT_TRUE(HostStartDoc(device, L"empty", 1));
  ASSERT_TRUE(HostEndDoc(device, 0));
  // The settings and enddoc reach the back end without a page, but startdoc does not: starting the
  // document is not enough to send it.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"settings", "enddoc"}));
}

// The printer still names a back end here, and the NoBackEnd value has to win over that name.
// Pages and the document must succeed all the same, and an escape that would be passed on answers
// 0.
TEST_F(Banding, NoBackEndPrintsWithNothingHandedOn) {
  HostDevice* device = Device(MakeDevMode(40, 30, 24, 16777216, true), 960, true);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(HostStartDoc(device, L"nothing", 1));
  EXPECT_TRUE(HostPrintPage(device, kItems, 3));
  EXPECT_TRUE(HostEndDoc(device, 0));
  DWORD out = 0;
  EXPECT_EQ(Esc(device, 0x61000006, 0, nullptr, 4, &out), 0u);
  // Relies on the devices of earlier tests having released the DLL, since a copy still loaded
  // would be found here too.
  EXPECT_EQ(GetModuleHandleW(L"RecordingBackEnd.dll"), nullptr);
}

TEST_F(Banding, CancelBetweenBandsEndsThePage) {
  HostDevice* device = Device(MakeDevMode(40, 30, 24, 16777216, true), 960);
  BYTE cancel = 0;
  BYTE* address = &cancel;
  // The input is the address of the byte, not the byte itself, so the driver can watch it while a
  // page prints. The size of 4 is that of a pointer in a 32-bit process.
  ASSERT_EQ(Esc(device, 0x44000000, 4, &address, 0, nullptr), 1u);
  // The cancel byte turns non-zero while the back end takes band 1; the
  // driver sees it after that band at the latest when it hands on band 2.
  Reset({-1, 1, &cancel, -1, 0, FALSE});
  ASSERT_TRUE(HostStartDoc(device, L"cancelled", 1));
  EXPECT_TRUE(HostPrintPage(device, kItems, 3));
  std::vector<std::string> calls = Calls();
  const auto bands = std::count(calls.begin(), calls.end(), "band");
  // Band 1 is the second band, so two bands are seen if the driver notices the byte before handing
  // on the next one, and three if it notices afterwards.
  EXPECT_TRUE(bands == 2 || bands == 3) << bands;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "finishpage"), 1);
  EXPECT_EQ(calls.back(), "finishpage");
  // No band after the third was rendered.
  POINTL origins[8];
  EXPECT_LE(HostBandOrigins(device, origins, 8), 3u);
  // The next page stops at once.
  Reset({-1, -1, nullptr, -1, 0, FALSE});
  // Reset does not clear the cancel byte, which is still set from the page before. A cancelled
  // page counts as printed: the call returns TRUE and finishpage still pairs with beginpage, with
  // no band between them.
  EXPECT_TRUE(HostPrintPage(device, kItems, 3));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"beginpage", "finishpage"}));
  HostEndDoc(device, ED_ABORTDOC);
}

TEST_F(Banding, EngineAbortBeforeAPageStillFinishesIt) {
  // A page in one piece after an abort: nothing is rendered, the page ends.
  HostDevice* device = Device(MakeDevMode(40, 30, 24, 16777216, true), 0);
  Reset();
  ASSERT_TRUE(HostStartDoc(device, L"aborted", 1));
  HostSetAbort(device, TRUE);
  EXPECT_TRUE(HostPrintPage(device, kItems, 3));
  // Unlike a page stopped by the cancel byte, this one gets no beginpage, and startdoc is missing
  // as well. Finishpage must come regardless.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"settings", "finishpage"}));
  HostEndDoc(device, ED_ABORTDOC);
}

TEST_F(Banding, RefusedBandFailsThePage) {
  HostDevice* device = Device(MakeDevMode(40, 30, 24, 16777216, true), 960);
  struct Case {
    LONG failBand;
    size_t bandsSeen;
  } cases[] = {{0, 1}, {2, 3}, {3, 4}};  // a refused last band fails the page too
  // A refusal is a failure, unlike a cancel: the page returns FALSE and finishpage is not sent.
  // Counting from 0, refusing band 2 means three bands were seen. The same device serves all three
  // cases, so each document is aborted before the next one starts.
  for (const Case& c : cases) {
    Reset({c.failBand, -1, nullptr, -1, 0, FALSE});
    ASSERT_TRUE(HostStartDoc(device, L"refused", 1));
    EXPECT_FALSE(HostPrintPage(device, kItems, 3)) << c.failBand;
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(static_cast<size_t>(std::count(calls.begin(), calls.end(), "band")), c.bandsSeen) << c.failBand;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "finishpage"), 0) << c.failBand;
    HostEndDoc(device, ED_ABORTDOC);
  }
}

TEST_F(Banding, LastBandEndsBeforeThePageWithoutRowsBelow) {
  HostDevice* device = Device(MakeDevMode(40, 30, 24, 16777216, true), 960);
  // Band 3, which the control singles out, is the last of the four. With no blank rows below, no
  // further band call follows it that could hold finishpage back, so the order of the last two
  // calls has to be kept by the driver itself.
  Reset({-1, -1, nullptr, 3, 300, FALSE});
  ASSERT_TRUE(HostStartDoc(device, L"slow", 1));
  ASSERT_TRUE(HostPrintPage(device, kItems, 3));
  std::vector<std::string> calls = Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "band");
  EXPECT_EQ(calls.back(), "finishpage");
  ASSERT_TRUE(HostEndDoc(device, 0));
}

TEST_F(Banding, ResetHandsTheBackEndTheNewSettings) {
  HostDevice* device = Device(MakeDevMode(40, 30, 24, 16777216, true), 960);
  Reset();
  ASSERT_TRUE(HostStartDoc(device, L"reset", 1));
  ASSERT_TRUE(HostPrintPage(device, kItems, 3));
  EXTDEVMODEW landscape = MakeDevMode(40, 30, 24, 16777216, true, true);
  HostDevice* fresh = HostResetDevice(device, reinterpret_cast<const DEVMODEW*>(&landscape));
  ASSERT_NE(fresh, nullptr);
  // The fresh device takes the old one's place in the list, so TearDown does not disable a device
  // that the reset has already replaced.
  devices_.erase(std::find(devices_.begin(), devices_.end(), device));
  devices_.push_back(fresh);
  ASSERT_TRUE(HostPrintPage(fresh, kItems, 3));
  ASSERT_TRUE(HostEndDoc(fresh, 0));
  auto calls = Export<RecordedCallsFunction>(L"RecordingBackEnd.dll", "RecordedBackEndCalls")();
  std::vector<std::string> names = Calls();
  // The old device's settings go with it: the back end is given the new
  // device's before the next page, and the document goes on.
  auto second = std::find(names.begin() + 1, names.end(), "settings");
  ASSERT_NE(second, names.end());
  EXPECT_EQ(*(second - 1), "finishpage");
  EXPECT_EQ(*(second + 1), "beginpage");
  EXPECT_EQ(std::count(names.begin(), names.end(), "startdoc"), 1);
  EXPECT_EQ(names.back(), "enddoc");
  // Compares addresses, not contents: the back end must have been given the m_DevMode inside the
  // new device. Names and log share their indexes, so the position of the second "settings" finds
  // its log entry.
  EXPECT_EQ(calls->calls[second - names.begin()].devmode, &reinterpret_cast<CDGrxDevice*>(HostPdev(fresh))->m_DevMode);
}

// ---------------------------------------------------------------- progress block

struct ProgressView {
  // Opening does not create the mapping, so block stays null unless the driver has already
  // published one. The destructor therefore tests both members before letting go of them.
  ProgressView() {
    mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kProgressName.c_str());
    if (mapping) block = static_cast<JobProgressBlock*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 24));
  }
  ~ProgressView() {
    if (block) UnmapViewOfFile(block);
    if (mapping) CloseHandle(mapping);
  }
  HANDLE mapping = nullptr;
  JobProgressBlock* block = nullptr;
};

TEST_F(Banding, ProgressBlock) {
  ProgressView view;
  ASSERT_NE(view.block, nullptr);
  JobProgressBlock& p = *view.block;
  EXPECT_EQ(p.dwEndDoc, 1u) << "set when the driver loads";
  p.dwPageCount = 7;
  HostDevice* banded = Device(MakeDevMode(40, 30, 24, 16777216, true), 960);
  HostDevice* piece = Device(MakeDevMode(40, 30, 24, 16777216, true), 0);
  Reset();
  // Nonzero values are planted so that the zeros after HostStartDoc prove the driver cleared the
  // fields and did not merely find them empty.
  p.dwCurrentPage = p.dwBandCount = p.dwCurrentBand = 9;
  ASSERT_TRUE(HostStartDoc(banded, L"progress", 1));
  EXPECT_EQ(p.dwEndDoc, 0u);
  EXPECT_EQ(p.dwCurrentPage + p.dwBandCount + p.dwCurrentBand, 0u);

  struct Step {
    HostDevice* device;
    bool resetRequest;
    DWORD page, bands, band;
  } steps[] = {
      {banded, false, 0, 4, 3},
      {piece, false, 1, 1, 0},
      {piece, true, 2, 0, 0},  // the reset request: no band count, same number next
      {banded, false, 2, 4, 3},
  };
  // Both devices write to the same block and share one page count, although the document was
  // started on the banded one. The pages read 0, 1, 2, 2 because the page that answers the reset
  // request is not counted. The current band is left at the last one, 3 of 0 to 3.
  for (const Step& s : steps) {
    p.dwResetRequest = s.resetRequest;
    ASSERT_TRUE(HostPrintPage(s.device, kItems, 3));
    EXPECT_EQ(p.dwCurrentPage, s.page);
    EXPECT_EQ(p.dwCurrentBand, s.band) << s.page;
    EXPECT_EQ(p.dwResetRequest, 0u);
    EXPECT_EQ(p.dwBandCount, s.bands) << s.page;
  }
  ASSERT_TRUE(HostEndDoc(banded, 0));
  EXPECT_EQ(p.dwEndDoc, 1u);
  // The page number restarts with the next document.
  ASSERT_TRUE(HostStartDoc(piece, L"next", 2));
  ASSERT_TRUE(HostPrintPage(piece, kItems, 3));
  EXPECT_EQ(p.dwCurrentPage, 0u);
  ASSERT_TRUE(HostEndDoc(piece, 0));
  EXPECT_EQ(p.dwPageCount, 7u) << "the driver never writes the page count";
}

TEST(ProgressBlockMapping, SharedWithReadAndWriteForUsersAndSystem) {
  // The shipped name, as the driver's own code opens it.
  GrxOpenProgressBlock();
  ASSERT_NE(g_hProgressMapping, nullptr);
  HANDLE other = OpenFileMappingW(FILE_MAP_READ, FALSE, L"Global\\CV_VJ_Share");
  ASSERT_NE(other, nullptr);
  CloseHandle(other);
  BYTE sd[512];
  DWORD needed = 0;
  ASSERT_TRUE(GetKernelObjectSecurity(g_hProgressMapping, DACL_SECURITY_INFORMATION, sd, sizeof(sd), &needed));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  // Both parts matter: a DACL that is present but null would grant everyone full access.
  ASSERT_TRUE(present && dacl);
  ASSERT_EQ(dacl->AceCount, 2);
  const DWORD rids[2] = {SECURITY_AUTHENTICATED_USER_RID, SECURITY_LOCAL_SYSTEM_RID};
  for (DWORD i = 0; i < 2; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    SID* sid = reinterpret_cast<SID*>(&ace->SidStart);
    // The entries are compared in order, authenticated users first and then the system account.
    // Each is known by the first sub-authority of its SID.
    EXPECT_EQ(sid->SubAuthority[0], rids[i]);
    // Accepts the right in its specific or its generic form, since either grants the access.
    EXPECT_NE(ace->Mask & (FILE_MAP_READ | GENERIC_READ), 0u);
    EXPECT_NE(ace->Mask & (FILE_MAP_WRITE | GENERIC_WRITE), 0u);
  }
  GrxCloseProgressBlock();
}

// ---------------------------------------------------------------- band copy

// A device of the driver's code with a hand-off buffer of its own.
struct CopyFixture {
  CopyFixture(ULONG w, ULONG h, ULONG bpp, bool landscape, DWORD bufferBytes) {
    EXTDEVMODEW dm = MakeDevMode(w, h, bpp, bpp == 24 ? 16777216 : bpp == 8 ? 256 : 2, true, landscape);
    // The device is raw memory made usable by Init, without a constructor, so the destructor pairs
    // Release with GrxFree instead of using delete.
    device = static_cast<CDGrxDevice*>(GrxAlloc(sizeof(CDGrxDevice)));
    device->Init(&dm, nullptr);
    // The 16 bytes beyond the size told to the device are guards: a write past the buffer changes
    // an 0xEE there.
    buffer.assign(bufferBytes + 16, 0xEE);
    device->m_pBandBuffer = buffer.data();
    device->m_cbBandBuffer = bufferBytes;
    // Manual-reset and signalled from the start, so a wait on it returns at once.
    device->m_hBandEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  }
  ~CopyFixture() {
    CloseHandle(device->m_hBandEvent);
    // The event is already closed and the buffer belongs to the vector, so both members are
    // cleared before Release can find them.
    device->m_hBandEvent = nullptr;
    device->m_pBandBuffer = nullptr;
    device->Release();
    GrxFree(device);
  }
  CDGrxDevice* device;
  std::vector<BYTE> buffer;
};

ULONG Format(ULONG bpp) { return bpp == 24 ? BMF_24BPP : bpp == 8 ? BMF_8BPP : BMF_1BPP; }
// The test pattern: a value for each pixel, distinct enough to show a turn.
DWORD Pixel(LONG x, LONG y, ULONG bpp) {
  // Pixel (1, 0) gives v = 42, or 0x2A, and at 24 bits 0x2A7ED2. Its three bytes differ, so
  // swapped colour bytes would show up as well as misplaced pixels.
  DWORD v = static_cast<DWORD>(x * 37 + y * 11 + 5);
  return bpp == 1 ? ((x * 3 + y * 5) % 7 < 3) : bpp == 8 ? (v & 0xFF) : (v * 0x010305) & 0xFFFFFF;
}
DWORD Get(const BYTE* row, LONG x, ULONG bpp) {
  if (bpp == 24) return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
  if (bpp == 8) return row[x];
  // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5. Set
  // uses the same order with the mask 0x80 >> 2 = 0x20.
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
void Set(BYTE* row, LONG x, ULONG bpp, DWORD v) {
  if (bpp == 24) {
    row[x * 3] = BYTE(v), row[x * 3 + 1] = BYTE(v >> 8), row[x * 3 + 2] = BYTE(v >> 16);
  } else if (bpp == 8) {
    row[x] = BYTE(v);
  } else if (v) {
    row[x >> 3] |= BYTE(0x80 >> (x & 7));
  } else {
    row[x >> 3] &= BYTE(~(0x80 >> (x & 7)));
  }
}
// Rows are stepped by lDelta rather than by a computed width, which respects the bitmap's own
// padding and direction. The caller frees the result with HostFreeObject.
SURFOBJ* Strip(LONG cx, LONG cy, ULONG bpp) {
  SURFOBJ* so = HostCreateBitmap(cx, cy, Format(bpp), TRUE);
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < cx; ++x) Set(static_cast<BYTE*>(so->pvScan0) + y * so->lDelta, x, bpp, Pixel(x, y, bpp));
  return so;
}

TEST(BandCopy, LandscapeStripTurnsClockwise) {
  struct Case {
    ULONG bpp;
    bool last, mirror;
  } cases[] = {{1, false, false}, {8, false, false}, {24, false, false}, {1, true, false},
               {8, true, false},  {24, true, false}, {1, true, true},    {24, true, true}};
  // Strips of 12 columns of a page 13 rows high (ulVertRes); the last strip
  // reaches 5 columns past the page.
  const LONG cx = 12, cy = 13;
  const DWORD overhang = 5;
  for (const Case& c : cases) {
    const DWORD rowBytes = ((cy * c.bpp + 31) / 32) * 4;
    // The page is 3 x 12 - 5 = 31 columns wide. The buffer holds exactly one strip of 12 turned
    // rows, so the first guard byte follows directly.
    CopyFixture f(3 * cx - overhang, cy, c.bpp, true, rowBytes * cx);
    f.device->m_BandCount = 3;
    f.device->m_CurrentBand = c.last ? 2 : 0;
    f.device->m_Overhang = overhang;
    f.device->m_DevMode.dmColorBlock.dcMirror = c.mirror;
    SURFOBJ* so = Strip(cx, cy, c.bpp);
    ASSERT_TRUE(f.device->CopyBand(so));
    const LONG columns = c.last ? cx - LONG(overhang) : cx;
    // On a mirrored last strip the 5 columns past the page come first, so buffer row 0 is taken
    // from strip column 5. Unmirrored, it starts at column 0, and in both cases 7 columns belong
    // to the page.
    const LONG first = c.last && c.mirror ? LONG(overhang) : 0;
    for (LONG j = 0; j < cx; ++j) {
      const BYTE* row = f.buffer.data() + j * rowBytes;
      for (LONG p = 0; p < cy; ++p) {
        // Buffer row j is strip column j read from the bottom up: its pixel 0 comes from y = 12
        // and its pixel 12 from y = 0. Rows beyond the page's columns are blank, which is 0 at 1
        // bit and all ones at the other depths, cut to the pixel's width by the next two lines.
        DWORD expected = j < columns ? Pixel(first + j, cy - 1 - p, c.bpp) : (c.bpp == 1 ? 0 : 0xFFFFFFFF);
        if (c.bpp == 8) expected &= 0xFF;
        if (c.bpp == 24) expected &= 0xFFFFFF;
        ASSERT_EQ(Get(row, p, c.bpp), expected) << "bpp " << c.bpp << " row " << j << " pixel " << p;
      }
      // 1-bit padding stays 0.
      if (c.bpp == 1) {
        // Thirteen pixels fill byte 0 and the upper five bits of byte 1, leaving the lower three
        // as padding.
        EXPECT_EQ(row[1] & 0x07, 0);
      }
    }
    EXPECT_EQ(f.buffer[rowBytes * cx], 0xEE) << "written past the buffer";
    HostFreeObject(so);
  }
}

TEST(BandCopy, NeverPastTheBuffer) {
  struct Case {
    bool landscape;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    // A buffer of 100 bytes, smaller than the band.
    CopyFixture f(20, 20, 24, c.landscape, 100);
    SURFOBJ* so = Strip(20, 20, 24);
    // The full band would need 20 rows of 60 bytes, 1200 in all. The answer is not looked at; what
    // counts is that the 16 guard bytes after the first 100 survive, with and without the turn.
    f.device->CopyBand(so);
    for (int i = 100; i < 116; ++i) EXPECT_EQ(f.buffer[i], 0xEE) << c.landscape;
    HostFreeObject(so);
  }
}

TEST(BandCopy, MirrorReversesEachRow) {
  for (ULONG bpp : {1u, 8u, 24u}) {
    // Thirteen is not a multiple of 8, so at 1 bit a row cannot be reversed by swapping whole
    // bytes: pixel 0 has to trade places with pixel 12, the fifth bit of the next byte.
    const LONG cx = 13, cy = 3;
    CopyFixture f(cx, cy, bpp, false, 4096);
    SURFOBJ* so = Strip(cx, cy, bpp);
    ASSERT_TRUE(f.device->MirrorBandRows(so));
    for (LONG y = 0; y < cy; ++y)
      for (LONG x = 0; x < cx; ++x)
        ASSERT_EQ(Get(static_cast<BYTE*>(so->pvScan0) + y * so->lDelta, x, bpp), Pixel(cx - 1 - x, y, bpp))
            << "bpp " << bpp;
    HostFreeObject(so);
  }
  CopyFixture f(8, 8, 24, false, 4096);
  BYTE bits[32] = {1, 2, 3};
  SURFOBJ other = {};
  other.sizlBitmap = {8, 8};
  other.iBitmapFormat = BMF_4BPP;
  other.pvScan0 = other.pvBits = bits;
  other.lDelta = 4;
  // Four bits per pixel is a depth the mirroring does not handle. It must say so and leave the
  // bits as they were.
  EXPECT_FALSE(f.device->MirrorBandRows(&other));
  EXPECT_EQ(bits[0], 1);
}

TEST(BandCopy, CancelByteThatWentAwayIsNotRead) {
  CopyFixture f(8, 8, 24, false, 4096);
  // The byte gets a page of its own so that access to it can be taken away. VirtualAlloc returns
  // zeroed memory, so the first check sees no cancel.
  BYTE* page = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(page, nullptr);
  SURFOBJ so = {};
  f.device->m_pCancelFlag = page;
  EXPECT_FALSE(f.device->IsAborted(&so));
  *page = 1;
  EXPECT_TRUE(f.device->IsAborted(&so));
  DWORD old = 0;
  VirtualProtect(page, 4096, PAGE_NOACCESS, &old);
  // The byte still holds 1 but can no longer be read, and after VirtualFree its address is not
  // even mapped. Both must count as not cancelled instead of faulting in the middle of a page.
  EXPECT_FALSE(f.device->IsAborted(&so));
  VirtualFree(page, 0, MEM_RELEASE);
  EXPECT_FALSE(f.device->IsAborted(&so));
}

TEST(BandCopy, CancelByteOnlyFromTheDevicesProcess) {
  CopyFixture f(8, 8, 24, false, 4096);
  SURFOBJ so = {};
  so.dhpdev = reinterpret_cast<DHPDEV>(f.device);
  BYTE cancel = 1;
  BYTE* address = &cancel;
  // An address means something only in the process it came from, so a call from a process other
  // than the device's owner must be refused with m_pCancelFlag left alone.
  f.device->m_OwnerProcess = GetCurrentProcessId() + 4;  // as if another process had made the device
  SetLastError(0);
  EXPECT_EQ(DrvEscape(&so, 0x44000000, 4, &address, 0, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(f.device->m_pCancelFlag, nullptr);
  f.device->m_OwnerProcess = GetCurrentProcessId();
  EXPECT_EQ(DrvEscape(&so, 0x44000000, 4, &address, 0, nullptr), 1u);
  EXPECT_EQ(f.device->m_pCancelFlag, &cancel);
}

// ---------------------------------------------------------------- escapes

TEST_F(Banding, EscapeTable) {
  HostDevice* backEnd = Device(MakeDevMode(40, 30, 24, 16777216, true), 960);
  HostDevice* record = Device(MakeDevMode(40, 30, 24, 16777216, false), 0);
  BYTE cancel = 0;
  BYTE* address = &cancel;
  // The pattern shows how much of the output was written: a two-byte answer of 4 leaves
  // 0xAAAA0004, as the low half comes first in memory.
  DWORD out = 0xAAAAAAAA;
  struct Case {
    const char* name;
    HostDevice* device;
    ULONG code, cjIn;
    void* in;
    ULONG cjOut;
    bool withOut;
    ULONG answer;
    DWORD out;         // what the output holds after (0xAAAAAAAA untouched)
    bool forwarded;    // reached the back end's _AddedFunction@24
    DWORD lastError;   // 0: not looked at
  } cases[] = {
      {"cancel flag", backEnd, 0x44000000, 4, &address, 0, false, 1, 0xAAAAAAAA, true, 0},
      {"cancel flag record mode", record, 0x44000000, 4, &address, 0, false, 1, 0xAAAAAAAA, false, 0},
      {"cancel flag short input", backEnd, 0x44000000, 3, &address, 0, false, 0xFFFFFFFF, 0xAAAAAAAA, false,
       ERROR_INVALID_PARAMETER},
      {"cancel flag no input", backEnd, 0x44000000, 4, nullptr, 0, false, 0xFFFFFFFF, 0xAAAAAAAA, false,
       ERROR_INVALID_PARAMETER},
      {"ink data back end", backEnd, 0x44000001, 0, nullptr, 4, true, 1, 0xAAAAAAAA, false, 0},
      {"ink data record", record, 0x44000001, 0, nullptr, 4, true, 2, 0xAAAAAAAA, false, 0},
      {"band count", backEnd, 0x44000002, 0, nullptr, 4, true, 4, 4, false, 0},
      {"band count two bytes", backEnd, 0x44000002, 0, nullptr, 2, true, 4, 0xAAAA0004, false, 0},
      {"band count null output", backEnd, 0x44000002, 0, nullptr, 4, false, 0xFFFFFFFF, 0xAAAAAAAA, false,
       ERROR_INVALID_PARAMETER},
      {"current band", backEnd, 0x44000003, 0, nullptr, 4, true, 0, 0, false, 0},
      {"other 0x44", backEnd, 0x44000009, 0, nullptr, 4, true, 0, 0xAAAAAAAA, false, 0},
      {"ink info back end", backEnd, 0x61000006, 0, nullptr, 4, true, 0, 0xAAAAAAAA, true, 0},
      {"ink info record", record, 0x61000006, 0, nullptr, 4, true, 0, 0xAAAAAAAA, false, 0},
      {"0x42 family", backEnd, 0x42000001, 0, nullptr, 0, false, 0, 0xAAAAAAAA, true, 0},
      {"ink usage null output", backEnd, 0x61007987, 0, nullptr, 28, false, 0xFFFFFFFF, 0xAAAAAAAA, false,
       ERROR_INVALID_PARAMETER},
      {"unknown", backEnd, 0x12345678, 0, nullptr, 4, true, 0, 0xAAAAAAAA, false, 0},
  };
  for (const Case& c : cases) {
    // Empties the log before each case, so the count of "added" calls belongs to this escape
    // alone. The output pattern and the last error are set afresh for the same reason.
    Reset();
    out = 0xAAAAAAAA;
    SetLastError(0);
    EXPECT_EQ(Esc(c.device, c.code, c.cjIn, c.in, c.cjOut, c.withOut ? &out : nullptr), c.answer) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "added"), c.forwarded ? 1 : 0) << c.name;
    if (c.lastError) {
      EXPECT_EQ(GetLastError(), c.lastError) << c.name;
    }
  }
}

}  // namespace
