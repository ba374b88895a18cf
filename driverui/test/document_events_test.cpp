// The device mode TsyUiNT prepares for each device context and releases at
// the matching POST event, "BandSize", and the page colour summary escape.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/quality_word.h"
#include "driverui/spooler_events.h"
#include "driverui/test/events_fixture.h"
#include "platform/engine/ddi/ddi.h"

using namespace events_testing;

namespace {

// Both helpers view the raw bytes inside the record itself, so the references are good only as
// long as the record is, and they show later changes to it.
const GDIINFO& Gdi(const EXTDEVMODEW& dm) { return *reinterpret_cast<const GDIINFO*>(dm.dmGraphicsBlock.dgGdiInfo); }
const DEVINFO& Dev(const EXTDEVMODEW& dm) { return *reinterpret_cast<const DEVINFO*>(dm.dmGraphicsBlock.dgDevInfo); }

// A quarter of 64 MB is 16 MB (0x1000000) and of 96 MB is 24 MB (0x1800000). A quarter of 256 MB
// would be 64 MB, so the cap of 32 MB (0x2000000) applies. The unit is 64 bits wide because 8192
// MB doesn't fit in 32.
TEST(BandSize, IsAQuarterOfTheMemoryAtMost32Megabytes) {
  constexpr ULONGLONG kMegabyte = 1024 * 1024;
  EXPECT_EQ(0x1000000u, driverui::BandSizeForMemory(64 * kMegabyte));
  EXPECT_EQ(0x1800000u, driverui::BandSizeForMemory(96 * kMegabyte));
  EXPECT_EQ(0x2000000u, driverui::BandSizeForMemory(256 * kMegabyte));
  EXPECT_EQ(0x2000000u, driverui::BandSizeForMemory(8192 * kMegabyte));
}

// What the caller hands over: a null pointer, a full record with 3 copies, a full record with 0
// copies, or a public record with no driver part that asks only for landscape.
enum class Given { kNone, kValid, kInvalidPrivate, kPublicLandscape };

// One PRE event and the record expected back from it. The test derives the matching POST event and
// the back-end expectation from event and attributes.
struct PrepareCase {
  const char* what;
  int event;
  Given given;
  DWORD attributes;
  bool callerReturned;  // else a record of the driver's own
};

class DevModePreparation : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(DevModePreparation, ReturnsTheRightRecordAndReleasesItAtPost) {
  const PrepareCase& c = GetParam();
  const Driver& d = TheDriver();
  ASSERT_TRUE(d.documentEvent && d.liveBlocks) << "TsyUiNT's test build did not load";
  EventPrinter printer(L"Events prepare", c.attributes);
  // A printer without the queued attribute is expected to get a record set up for back-end
  // banding.
  const bool backEnd = !(c.attributes & PRINTER_ATTRIBUTE_QUEUED);

  EXTDEVMODEW caller = printer.DefaultDevMode();
  // The record must be complete, public and private parts together, before the test changes it;
  // otherwise the "valid" cases wouldn't be valid.
  ASSERT_EQ(kExtDevModeWSize, caller.dmPublic.dmSize + caller.dmPublic.dmDriverExtra);
  caller.dmPublic.dmCopies = 3;
  if (c.given == Given::kInvalidPrivate) caller.dmPublic.dmCopies = 0;  // out of range
  // Zeroed first, so dmDriverExtra is 0 and dmFields marks nothing but the orientation. The driver
  // has to supply everything else.
  PublicDevModeW publicRecord = {};
  publicRecord.dmSize = sizeof publicRecord;
  publicRecord.dmFields = DM_ORIENTATION;
  publicRecord.dmOrientation = DMORIENT_LANDSCAPE;
  DEVMODEW* given = nullptr;
  if (c.given == Given::kValid || c.given == Given::kInvalidPrivate) given = reinterpret_cast<DEVMODEW*>(&caller);
  if (c.given == Given::kPublicLandscape) given = reinterpret_cast<DEVMODEW*>(&publicRecord);

  std::wstring driverName = L"K940", deviceName = printer.nameW();
  DOCEVENT_CREATEDCPRE create = {driverName.data(), deviceName.data(), given, FALSE};
  // The two events take different input: creation gets a structure that holds the device mode
  // pointer, a reset gets the address of the pointer itself.
  void* in = c.event == DOCUMENTEVENT_CREATEDCPRE ? static_cast<void*>(&create) : static_cast<void*>(&given);
  // Counted just before the call, so the comparisons below see only the blocks this event
  // allocates and releases.
  const int before = d.liveBlocks();
  DEVMODEW* out = nullptr;
  ASSERT_EQ(DOCUMENTEVENT_SUCCESS,
            d.documentEvent(printer.handle(), nullptr, c.event, sizeof create, in, sizeof out, &out));
  ASSERT_NE(nullptr, out);
  const auto& result = *reinterpret_cast<const EXTDEVMODEW*>(out);

  // Ownership shows in three ways that must agree: the pointer returned, the dmDriverAllocated
  // mark and the count of live blocks. The caller's record has mark 0 and adds no block; the
  // driver's own has mark 1 and adds one.
  EXPECT_EQ(c.callerReturned, out == given);
  EXPECT_EQ(c.callerReturned ? 0u : 1u, result.dmDriverAllocated);
  EXPECT_EQ(c.callerReturned ? before : before + 1, d.liveBlocks());
  EXPECT_EQ(kExtDevModeWSize, result.dmPublic.dmSize + result.dmPublic.dmDriverExtra);
  EXPECT_EQ(printer.nameW(), std::wstring(result.dmPublic.dmDeviceName));
  EXPECT_EQ(backEnd, (result.dmGraphicsBlock.dgFlags & kGraphicsBackEndBanding) != 0);
  // With back-end banding the record must offer GDI neither the TC_VA_ABLE text capability nor any
  // graphics capability.
  if (backEnd) {
    EXPECT_EQ(0u, Gdi(result).flTextCaps & TC_VA_ABLE);
    EXPECT_EQ(0u, Dev(result).flGraphicsCaps);
  }
  // What the caller asked for survives; an invalid record is replaced.
  if (c.given == Given::kValid) {
    EXPECT_EQ(3, result.dmPublic.dmCopies);
  }
  // The caller's pointer is still returned in this case, so the default of 1 copy must have been
  // written over the caller's own record.
  if (c.given == Given::kInvalidPrivate) {
    EXPECT_EQ(1, result.dmPublic.dmCopies);
  }
  if (c.given == Given::kPublicLandscape) {
    EXPECT_EQ(DMORIENT_LANDSCAPE, result.dmPublic.dmOrientation);
  }
  // "BandSize" is written when a device context is created, not at a reset.
  EXPECT_EQ(c.event == DOCUMENTEVENT_CREATEDCPRE, printer.Dword("BandSize", 0) != 0);
  if (c.event == DOCUMENTEVENT_CREATEDCPRE) {
    // The first member is the structure's length, which GlobalMemoryStatusEx requires to be set
    // before the call.
    MEMORYSTATUSEX memory = {sizeof memory};
    GlobalMemoryStatusEx(&memory);
    EXPECT_EQ(driverui::BandSizeForMemory(memory.ullTotalPhys), printer.Dword("BandSize", 0));
  }

  // The POST event gets the pointer the PRE event returned. The count must return to its start in
  // both cases: the driver's own block is released, and for a caller's record there is nothing to
  // release.
  const int post = c.event == DOCUMENTEVENT_CREATEDCPRE ? DOCUMENTEVENT_CREATEDCPOST : DOCUMENTEVENT_RESETDCPOST;
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, d.documentEvent(printer.handle(), nullptr, post, sizeof out, &out, 0, nullptr));
  EXPECT_EQ(before, d.liveBlocks());
}

constexpr DWORD kQueued = PRINTER_ATTRIBUTE_QUEUED;

// Each PRE event is run with a full record, which comes back itself, and with a public one, which
// makes the driver build its own. Attributes of 0 select the back-end checks. The labels become
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevModePreparation,
    ::testing::Values(PrepareCase{"none", DOCUMENTEVENT_CREATEDCPRE, Given::kNone, kQueued, false},
                      PrepareCase{"none_network", DOCUMENTEVENT_CREATEDCPRE, Given::kNone, 0, false},
                      PrepareCase{"valid", DOCUMENTEVENT_CREATEDCPRE, Given::kValid, kQueued, true},
                      PrepareCase{"valid_network", DOCUMENTEVENT_CREATEDCPRE, Given::kValid, 0, true},
                      PrepareCase{"invalid_private", DOCUMENTEVENT_CREATEDCPRE, Given::kInvalidPrivate, kQueued, true},
                      PrepareCase{"public", DOCUMENTEVENT_CREATEDCPRE, Given::kPublicLandscape, kQueued, false},
                      PrepareCase{"reset_valid", DOCUMENTEVENT_RESETDCPRE, Given::kValid, 0, true},
                      PrepareCase{"reset_public", DOCUMENTEVENT_RESETDCPRE, Given::kPublicLandscape, 0, false}),
    [](const ::testing::TestParamInfo<PrepareCase>& info) { return std::string(info.param.what); });

// The spooler's DocumentEvent, which the toolchain's header declares in
// another form, taken by name.
int SpoolerDocumentEvent(HANDLE printer, int event, ULONG inSize, void* in, ULONG outSize, void* out) {
  using Fn = int(WINAPI*)(HANDLE, HDC, int, ULONG, void*, ULONG, void*);
  // Looked up once and kept. The library isn't freed, so the pointer stays valid for later calls.
  static const auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"winspool.drv"), "DocumentEvent")));
  // -99 is none of the DOCUMENTEVENT_ results, so a missing export fails the caller's assertion
  // with a number that can be recognised.
  return fn ? fn(printer, nullptr, event, inSize, in, outSize, out) : -99;
}

// Catches: the caller's record handed back at CREATEDCPRE as it came while
// validation only corrected a copy of it: a duplex outside 1..3, a paper's
// size and form name that disagree with the paper list, the quality word's
// source and media classes that disagree with the bin and the media type.
// Through the spooler's DocumentEvent, as GDI asks when a device context is
// made.
TEST(DocumentEvents, CreateDcCorrectsTheCallersRecordInPlace) {
  EventPrinter printer(L"Events in place", kQueued);
  ASSERT_TRUE(printer.NameUiLibrary());
  // Serves both as the source of each spoiled copy and as the values the corrected record must
  // return to.
  const EXTDEVMODEW good = printer.DefaultDevMode();
  ASSERT_EQ(kExtDevModeWSize, good.dmPublic.dmSize + good.dmPublic.dmDriverExtra);
  const QualityWord goodWord = UnpackQualityWord(good.dmColorBlock.dcQuality);
  struct Case {
    const char* what;
    void (*spoil)(EXTDEVMODEW&);
  } const cases[] = {
      {"duplex 7", [](EXTDEVMODEW& dm) { dm.dmPublic.dmDuplex = 7; }},
      {"paper size and name",
       [](EXTDEVMODEW& dm) {
         // dmPaperSize is left alone, so the paper code now contradicts the size and form name.
         // The checks expect the code to win and the other three to be restored from it.
         dm.dmPublic.dmPaperWidth = static_cast<short>(dm.dmPublic.dmPaperWidth + 123);
         dm.dmPublic.dmPaperLength = static_cast<short>(dm.dmPublic.dmPaperLength - 45);
         lstrcpyW(dm.dmPublic.dmFormName, L"Not this paper");
       }},
      {"source and media classes",
       [](EXTDEVMODEW& dm) {
         QualityWord q = UnpackQualityWord(dm.dmColorBlock.dcQuality);
         // Adding 1 under the mask always gives a different class that still fits its field: a
         // source class of 3 wraps to 0, and so does a media class of 7.
         q.sourceClass = (q.sourceClass + 1) & 3;
         q.mediaClass = (q.mediaClass + 1) & 7;
         dm.dmColorBlock.dcQuality = PackQualityWord(q);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so one kind of damage can't carry over into the next.
    EXTDEVMODEW caller = good;
    c.spoil(caller);
    std::wstring driverName = L"K940", deviceName = printer.nameW();
    DOCEVENT_CREATEDCPRE create = {driverName.data(), deviceName.data(), reinterpret_cast<DEVMODEW*>(&caller), FALSE};
    DEVMODEW* out = nullptr;
    ASSERT_EQ(DOCUMENTEVENT_SUCCESS, SpoolerDocumentEvent(printer.handle(), DOCUMENTEVENT_CREATEDCPRE, sizeof create,
                                                          &create, sizeof out, &out));
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(&caller), out) << "the caller's own record";
    // All fields are checked in every case, so mending one of them mustn't disturb the others.
    EXPECT_EQ(DMDUP_SIMPLEX, caller.dmPublic.dmDuplex);
    EXPECT_EQ(good.dmPublic.dmPaperSize, caller.dmPublic.dmPaperSize);
    EXPECT_EQ(good.dmPublic.dmPaperWidth, caller.dmPublic.dmPaperWidth);
    EXPECT_EQ(good.dmPublic.dmPaperLength, caller.dmPublic.dmPaperLength);
    EXPECT_EQ(std::wstring(good.dmPublic.dmFormName), std::wstring(caller.dmPublic.dmFormName));
    const QualityWord word = UnpackQualityWord(caller.dmColorBlock.dcQuality);
    EXPECT_EQ(goodWord.sourceClass, word.sourceClass);
    EXPECT_EQ(goodWord.mediaClass, word.mediaClass);
    // Sent inside the loop, while the caller's record that out points to still exists.
    EXPECT_EQ(DOCUMENTEVENT_SUCCESS,
              SpoolerDocumentEvent(printer.handle(), DOCUMENTEVENT_CREATEDCPOST, sizeof out, &out, 0, nullptr));
  }
}

TEST(DocumentEvents, OtherEventsAnswerAsTheirRowSays) {
  const Driver& d = TheDriver();
  ASSERT_TRUE(d.documentEvent);
  EventPrinter printer(L"Events other", kQueued);
  EXPECT_EQ(DOCUMENTEVENT_SUCCESS, d.documentEvent(printer.handle(), nullptr, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0,
                                                   nullptr));
  // Even an event number the header doesn't define, 99, has to be answered as unsupported rather
  // than as a failure.
  for (int event : {DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_DELETEDC, 99})
    EXPECT_EQ(DOCUMENTEVENT_UNSUPPORTED, d.documentEvent(printer.handle(), nullptr, event, 0, nullptr, 0, nullptr))
        << event;
}

// ---------------------------------------------------------------- page colour summary

enum class Input { kWhole, kShort, kPublicDevMode, kNoFlags, kBadFlags, kOtherEscape };

// Result is 1 when the summary was applied, -1 when its input was refused and 0 when the escape is
// another one. The last three members are read from the device mode afterwards.
struct SummaryCase {
  const char* what;
  std::vector<DWORD> flags;
  COLORREF headerColor;
  unsigned colorTypeIndex;  // at the start
  Input input;
  int result;
  WORD bitsPerPel;          // afterwards
  unsigned finalIndex;
  bool finalColorFlag;
};

class PageColorSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(PageColorSummaryTest, SetsTheJobsColourAsThePagesNeed) {
  const SummaryCase& c = GetParam();
  const Driver& d = TheDriver();
  ASSERT_TRUE(d.documentEvent);
  EventPrinter printer(L"Events summary", kQueued);
  EXTDEVMODEW dm = printer.DefaultDevMode();
  // Every case starts at 24 bits, so a final 1 shows that the driver switched the job to
  // monochrome.
  ASSERT_EQ(24, dm.dmPublic.dmBitsPerPel);
  QualityWord quality = UnpackQualityWord(dm.dmColorBlock.dcQuality);
  quality.colorTypeIndex = c.colorTypeIndex;
  // Starts set, so a case that expects false shows the driver cleared it.
  quality.colorFlag = true;
  dm.dmColorBlock.dcQuality = PackQualityWord(quality);
  // Has no driver part and so can't be updated. The checks still look at dm, which must then be
  // unchanged.
  PublicDevModeW small = {};
  small.dmSize = sizeof small;

  tag_DMLayout layout = {};
  layout.dwSize = sizeof layout;
  // The header needs some text for its colour to matter to the page.
  std::strcpy(layout.Header.szText, "&[Page]");
  layout.Header.crColor = c.headerColor;
  driverui::PageColorSummary summary = {};
  summary.pageFlags = c.flags.data();
  summary.pageCount = static_cast<DWORD>(c.flags.size());
  summary.layout = &layout;
  summary.devMode = c.input == Input::kPublicDevMode ? static_cast<void*>(&small) : static_cast<void*>(&dm);
  if (c.input == Input::kNoFlags) summary.pageFlags = nullptr;
  // Windows keeps the lowest addresses unmapped, so reading the flags from here faults. The driver
  // must turn that into -1 and leave the device mode as it was.
  if (c.input == Input::kBadFlags) summary.pageFlags = reinterpret_cast<const DWORD*>(0x10);
  DOCEVENT_ESCAPE escape = {driverui::ESCAPE_PAGE_COLOR_SUMMARY, static_cast<int>(sizeof summary), &summary};
  // Only the declared length shrinks; the data behind the pointer is whole, so a refusal can come
  // only from the length check.
  if (c.input == Input::kShort) escape.cjInput = 20;
  if (c.input == Input::kOtherEscape) escape.iEscape = driverui::ESCAPE_SET_INK_INFO;

  EXPECT_EQ(c.result, d.documentEvent(printer.handle(), nullptr, DOCUMENTEVENT_ESCAPE, sizeof escape, &escape, 0,
                                      nullptr));
  EXPECT_EQ(c.bitsPerPel, dm.dmPublic.dmBitsPerPel);
  // The colour depth is recorded in several places that must change together: the public fields,
  // the GDIINFO and the DEVINFO. Monochrome means 1 bit and 2 colours, colour means 24 bits and
  // 2^24 = 0x1000000 colours.
  const bool mono = c.bitsPerPel == 1;
  EXPECT_EQ(mono ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR, dm.dmPublic.dmColor);
  EXPECT_EQ(c.bitsPerPel, Gdi(dm).cBitsPixel);
  EXPECT_EQ(mono ? 2u : 0x1000000u, Gdi(dm).ulNumColors);
  EXPECT_EQ(mono ? static_cast<ULONG>(HT_FORMAT_1BPP) : static_cast<ULONG>(HT_FORMAT_24BPP), Gdi(dm).ulHTOutputFormat);
  EXPECT_EQ(mono ? static_cast<ULONG>(BMF_1BPP) : static_cast<ULONG>(BMF_24BPP), Dev(dm).iDitherFormat);
  QualityWord after = UnpackQualityWord(dm.dmColorBlock.dcQuality);
  EXPECT_EQ(c.finalIndex, after.colorTypeIndex);
  EXPECT_EQ(c.finalColorFlag, after.colorFlag);
}

// A COLORREF keeps red in its lowest byte, so 0x0000FF is red, not blue.
constexpr COLORREF kBlack = 0, kRed = 0x0000FF, kWhite = 0xFFFFFF;

// Flags {4, 4} with a black or white header give 1 bit, but a red header, one page of 0 or an
// extra 0x20 on the last page keeps 24. Flags {8, 8} move index 1 to 0 and leave 3 alone. A page
// of 16 moves index 0 to 2 and clears the colour flag, but leaves index 1 as it is. An empty page
// list succeeds and changes nothing, and the refused inputs change nothing either.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageColorSummaryTest,
    ::testing::Values(
        SummaryCase{"black_pages_black_header", {4, 4}, kBlack, 0, Input::kWhole, 1, 1, 0, true},
        SummaryCase{"black_pages_white_header", {4, 4}, kWhite, 0, Input::kWhole, 1, 1, 0, true},
        SummaryCase{"black_pages_red_header", {4, 4}, kRed, 0, Input::kWhole, 1, 24, 0, true},
        SummaryCase{"one_colour_page", {4, 0}, kBlack, 0, Input::kWhole, 1, 24, 0, true},
        SummaryCase{"last_page_undescribed", {4, 4 | 0x20}, kBlack, 0, Input::kWhole, 1, 24, 0, true},
        SummaryCase{"no_pages", {}, kBlack, 1, Input::kWhole, 1, 24, 1, true},
        SummaryCase{"mono_type_pages", {8, 8}, kBlack, 1, Input::kWhole, 1, 24, 0, true},
        SummaryCase{"mono_type_pages_other_index", {8, 8}, kBlack, 3, Input::kWhole, 1, 24, 3, true},
        SummaryCase{"mono_type_and_undescribed", {8, 8 | 0x40}, kBlack, 1, Input::kWhole, 1, 24, 1, true},
        SummaryCase{"photo_page", {0, 16, 0}, kBlack, 0, Input::kWhole, 1, 24, 2, false},
        SummaryCase{"photo_page_index_1", {16}, kBlack, 1, Input::kWhole, 1, 24, 1, true},
        SummaryCase{"short_input", {4, 4}, kBlack, 1, Input::kShort, -1, 24, 1, true},
        SummaryCase{"public_device_mode", {4, 4}, kBlack, 1, Input::kPublicDevMode, -1, 24, 1, true},
        SummaryCase{"no_page_flags", {4, 4}, kBlack, 1, Input::kNoFlags, -1, 24, 1, true},
        SummaryCase{"page_flags_fault", {4, 4}, kBlack, 1, Input::kBadFlags, -1, 24, 1, true},
        SummaryCase{"other_escape", {4, 4}, kBlack, 1, Input::kOtherEscape, 0, 24, 1, true}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.what); });

}  // namespace
