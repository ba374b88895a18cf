// The private device mode against the model: validation, the merge of a
// caller's record, the conversion to the 618-byte form and back, and the
// graphics-engine records the merge precomputes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/quality_word.h"
#include "common/testing/wine_version.h"
#include "driverui/test/core_fixture.h"
#include "platform/engine/ddi/ddi.h"

using namespace driverui;
using namespace driverui_testing;

namespace {

// The reference points into the record passed in, so keep that record in a variable for as long as
// the result is read; binding it to the temporary that Merged returns would leave it dangling.
const GDIINFO& Gdi(const EXTDEVMODEW& dm) { return *reinterpret_cast<const GDIINFO*>(dm.dmGraphicsBlock.dgGdiInfo); }

// A public DEVMODEW asking for the given fields.
DEVMODEW Public(DWORD fields) {
  // Zero initialisation matters: a test sets the flag and the member it cares about, and every
  // other member reads as 0.
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmSpecVersion = 0x401;
  dm.dmFields = fields;
  return dm;
}

// The working record is taken by value, so the merge changes a copy and the caller's own record
// stays as it was. Passing one result as the second argument of another call chains merges, the
// inner one running first.
EXTDEVMODEW Merged(const DEVMODEW& caller, EXTDEVMODEW dm = DefaultRecord()) {
  MergeIntoExtDevmodeW(Model(), &dm, &caller);
  return dm;
}

TEST(DevmodeTest, DefaultRecordIsValidAndComplete) {
  EXTDEVMODEW dm = DefaultRecord();
  EXPECT_EQ(kExtDevModeWSize, dm.dmPublic.dmSize + dm.dmPublic.dmDriverExtra);
  EXPECT_EQ(384, dm.dmLayoutBlock.dlSize);
  EXPECT_EQ(1, dm.dmLayoutBlock.dlVersion);
  EXPECT_EQ(1u, dm.dmLayoutBlock.dlReverseOrder);
  EXPECT_EQ(2u, UnpackQualityWord(dm.dmColorBlock.dcQuality).qualityIndex);
  EXPECT_EQ(1u, UnpackQualityWord(dm.dmColorBlock.dcQuality).halftone);
  EXPECT_EQ(600, dm.dmPublic.dmPrintQuality);
  EXPECT_EQ(DMRES_LOW, dm.dmQuality);
  EXPECT_EQ(0, memcmp("Z8", dm.dmEngineId, 2));
  // Taking out the two paper dimension bits, 4 and 8, turns the mask 0x0381BF0F into 0x0381BF03.
  EXPECT_EQ(0x0381BF0Fu & ~(DM_PAPERLENGTH | DM_PAPERWIDTH), dm.dmPublic.dmFields);
  EXPECT_TRUE(ValidateExtDevmodeW(Model(), &dm));
}

TEST(DevmodeTest, ValidationRules) {
  // Each case makes its change on a default record, which the test above shows to be valid, so the
  // outcome hangs on that change alone.
  struct Case {
    const char* what;
    std::function<void(EXTDEVMODEW&)> change;
    bool valid;
  };
  // The return type has to be spelled out: a deduced one would drop the reference, and the cases
  // below would then change a copy of the layout and leave the record untouched.
  auto layout = [](EXTDEVMODEW& dm) -> tag_DMLayout& { return dm.dmLayoutBlock.dlLayout; };
  const Case cases[] = {
      {"copies 0", [](EXTDEVMODEW& dm) { dm.dmPublic.dmCopies = 0; }, false},
      {"copies 100", [](EXTDEVMODEW& dm) { dm.dmPublic.dmCopies = 100; }, false},
      {"orientation 3", [](EXTDEVMODEW& dm) { dm.dmPublic.dmOrientation = 3; }, false},
      {"colour at 8 bits", [](EXTDEVMODEW& dm) { dm.dmPublic.dmBitsPerPel = 8; }, false},
      {"collate 2", [](EXTDEVMODEW& dm) { dm.dmPublic.dmCollate = 2; }, false},
      {"short record", [](EXTDEVMODEW& dm) { dm.dmPublic.dmDriverExtra -= 4; }, false},
      {"paper not in the list", [](EXTDEVMODEW& dm) { dm.dmPublic.dmPaperSize = DMPAPER_A3; }, false},
      {"custom size inside the list's sizes",
       [](EXTDEVMODEW& dm) {
         // Paper code 0 leaves the size to the two dimensions, in tenths of a millimetre: 1000 by
         // 2000 is 100 mm by 200 mm. The rejected case further down keeps this length and asks for
         // a width of 1 mm.
         dm.dmPublic.dmPaperSize = 0, dm.dmPublic.dmPaperWidth = 1000, dm.dmPublic.dmPaperLength = 2000;
         QualityWord q = UnpackQualityWord(dm.dmColorBlock.dcQuality);
         q.paperClass = 255;  // the class of a size the table lacks
         dm.dmColorBlock.dcQuality = PackQualityWord(q);
       },
       true},
      {"custom size too narrow",
       [](EXTDEVMODEW& dm) { dm.dmPublic.dmPaperSize = 0, dm.dmPublic.dmPaperWidth = 10, dm.dmPublic.dmPaperLength = 2000; },
       false},
      {"resolution 700 x 700", [](EXTDEVMODEW& dm) { dm.dmPublic.dmPrintQuality = dm.dmPublic.dmYResolution = 700; }, false},
      {"bin 99", [](EXTDEVMODEW& dm) { dm.dmPublic.dmDefaultSource = 99; }, false},
      {"media 4", [](EXTDEVMODEW& dm) { dm.dmPublic.dmMediaType = 4; }, false},
      {"graphics flags 8", [](EXTDEVMODEW& dm) { dm.dmGraphicsBlock.dgFlags = 8; }, false},
      {"pages per sheet 3", [&](EXTDEVMODEW& dm) { layout(dm).Arrangement.dwPagesPerSheet = 3; }, false},
      {"pages per sheet 0", [&](EXTDEVMODEW& dm) { layout(dm).Arrangement.dwPagesPerSheet = 0; }, false},
      {"pages per sheet 9", [&](EXTDEVMODEW& dm) { layout(dm).Arrangement.dwPagesPerSheet = 9; }, true},
      {"empty header, any alignment", [&](EXTDEVMODEW& dm) { layout(dm).Header.dwAlignment = 7; }, true},
      {"header text, alignment 3",
       [&](EXTDEVMODEW& dm) { strcpy(layout(dm).Header.szText, "&p"), layout(dm).Header.dwAlignment = 3; }, false},
      {"watermark colour 0x1000000", [&](EXTDEVMODEW& dm) { layout(dm).Watermark.crColor = 0x1000000; }, false},
      {"adjustment 51", [](EXTDEVMODEW& dm) { dm.dmColorBlock.dcAdjust[2] = 51; }, false},
      {"quality index 3",
       [](EXTDEVMODEW& dm) {
         // The quality word holds several values packed together, so it is unpacked, changed in
         // one member and packed again; writing a bare number would wipe out the others, such as
         // the halftone and the paper class.
         QualityWord q = UnpackQualityWord(dm.dmColorBlock.dcQuality);
         q.qualityIndex = 3;
         dm.dmColorBlock.dcQuality = PackQualityWord(q);
       },
       false},
  };
  for (const Case& c : cases) {
    // A new record for every case is needed because validation may also correct what it is given,
    // as the checks after the loop show, and a reused record would carry one case's change into
    // the next.
    EXTDEVMODEW dm = DefaultRecord();
    c.change(dm);
    EXPECT_EQ(c.valid, ValidateExtDevmodeW(Model(), &dm) != FALSE) << c.what;
  }
  // Corrections made while checking: duplex, the gap of one page per sheet.
  EXTDEVMODEW dm = DefaultRecord();
  // 7 is none of the DMDUP_ values 1 to 3. Unlike a bad copy count or orientation, it does not
  // make the record invalid: validation succeeds and writes simplex back into it.
  dm.dmPublic.dmDuplex = 7;
  dm.dmLayoutBlock.dlLayout.Arrangement.dwPageGap = 3;
  EXPECT_TRUE(ValidateExtDevmodeW(Model(), &dm));
  EXPECT_EQ(DMDUP_SIMPLEX, dm.dmPublic.dmDuplex);
  EXPECT_EQ(0u, dm.dmLayoutBlock.dlLayout.Arrangement.dwPageGap);
}

TEST(DevmodeTest, MergeOfResolutions) {
  struct Case {
    const char* what;
    short x, y;
    bool withY;
    short wantX, wantY, wantQuality;
  };
  // The flag, not the value, tells whether a Y resolution was given: DMRES_HIGH with the flag and
  // a Y of 0 becomes 2400 x 1200, while 1200 without it takes 1200 for Y too. DMRES_DRAFT alone
  // stays as that constant with Y 0. 600 x 300 matches only when turned, so it is stored as 300 x
  // 600.
  const Case cases[] = {
      {"DMRES_HIGH with a Y resolution", DMRES_HIGH, 0, true, 2400, 1200, DMRES_HIGH},
      {"1200 without a Y resolution", 1200, 0, false, 1200, 1200, DMRES_MEDIUM},
      {"draft as a DMRES_ value alone", DMRES_DRAFT, 0, false, DMRES_DRAFT, 0, DMRES_DRAFT},
      {"only in the other orientation", 600, 300, true, 300, 600, DMRES_DRAFT},
      {"in no entry: the default", 700, 700, true, 600, 600, DMRES_LOW},
  };
  for (const Case& c : cases) {
    DEVMODEW caller = Public(DM_PRINTQUALITY | (c.withY ? DM_YRESOLUTION : 0));
    caller.dmPrintQuality = c.x;
    caller.dmYResolution = c.y;
    EXTDEVMODEW dm = Merged(caller);
    EXPECT_EQ(c.wantX, dm.dmPublic.dmPrintQuality) << c.what;
    EXPECT_EQ(c.wantY, dm.dmPublic.dmYResolution) << c.what;
    EXPECT_EQ(c.wantQuality, dm.dmQuality) << c.what;
    // Whatever was asked, the merged record must pass validation, including the one that keeps a
    // DMRES_ constant and a Y resolution of 0.
    EXPECT_TRUE(ValidateExtDevmodeW(Model(), &dm)) << c.what;
  }
  // Turning to landscape swaps a resolution given in dots per inch.
  DEVMODEW draft = Public(DM_PRINTQUALITY | DM_YRESOLUTION);
  draft.dmPrintQuality = 300;
  draft.dmYResolution = 600;
  DEVMODEW landscape = Public(DM_ORIENTATION);
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  // Two merges in order: the inner one stores 300 x 600, the outer one asks for nothing but
  // landscape and has to turn the stored pair into 600 x 300.
  EXTDEVMODEW dm = Merged(landscape, Merged(draft));
  EXPECT_EQ(600, dm.dmPublic.dmPrintQuality);
  EXPECT_EQ(300, dm.dmPublic.dmYResolution);
  EXPECT_TRUE(ValidateExtDevmodeW(Model(), &dm));
}

TEST(DevmodeTest, MergeOfPaperCopiesAndShortCallers) {
  // Only the paper code is asked for; the merge fills in the form name and both dimensions. 2159
  // by 3556 tenths of a millimetre is 8.5 by 14 inches.
  DEVMODEW legal = Public(DM_PAPERSIZE);
  legal.dmPaperSize = DMPAPER_LEGAL;
  EXTDEVMODEW dm = Merged(legal);
  EXPECT_STREQ(L"Legal", dm.dmPublic.dmFormName);
  EXPECT_EQ(2159, dm.dmPublic.dmPaperWidth);
  EXPECT_EQ(3556, dm.dmPublic.dmPaperLength);

  DEVMODEW byName = Public(DM_FORMNAME);
  wcscpy(byName.dmFormName, L"envelope dl");
  EXPECT_EQ(DMPAPER_ENV_DL, Merged(byName).dmPublic.dmPaperSize);

  const short defaultPaper = Model().DefaultPaper()->code;
  DEVMODEW missing = Public(DM_PAPERSIZE);
  missing.dmPaperSize = 999;
  // The working record is set to Legal first, so that falling back to the model's default paper
  // can be told from simply keeping the paper already there, provided the default is not Legal
  // itself.
  EXPECT_EQ(defaultPaper, Merged(missing, Merged(legal)).dmPublic.dmPaperSize);

  // Copies below 1 keep the working value; larger ones are taken as asked.
  for (short copies : {0, -3, 5, 150}) {
    DEVMODEW c = Public(DM_COPIES);
    c.dmCopies = copies;
    // The working value is 1, so 0 and -3 give 1, while 5 and 150 come through. The merge does not
    // apply the upper limit of validation, which already refuses 100.
    EXPECT_EQ(copies > 0 ? copies : 1, Merged(c).dmPublic.dmCopies) << copies;
  }

  // A caller of Windows NT 3.51 (156 bytes): fields past its size count as
  // absent whatever its dmFields say.
  DEVMODEW old = Public(DM_PAPERSIZE | DM_MEDIATYPE);
  // In a DEVMODEW, dmPaperSize lies at byte 78 and dmMediaType at byte 196, so a size of 156
  // covers the first and cuts off the second.
  old.dmSize = 156;
  old.dmPaperSize = DMPAPER_LEGAL;
  old.dmMediaType = DMMEDIA_GLOSSY;
  dm = Merged(old);
  EXPECT_EQ(DMPAPER_LEGAL, dm.dmPublic.dmPaperSize);
  EXPECT_EQ(static_cast<DWORD>(DMMEDIA_STANDARD), dm.dmPublic.dmMediaType);
  // The same request with the full size now has its media type honoured, which shows that the size
  // alone made the difference.
  DEVMODEW full = old;
  full.dmSize = sizeof full;
  EXPECT_EQ(static_cast<DWORD>(DMMEDIA_GLOSSY), Merged(full).dmPublic.dmMediaType);
}

TEST(DevmodeTest, NetworkCallerGetsNoDuplexNorBooklet) {
  EXTDEVMODEW caller = DefaultRecord();
  // The device name in \\server\printer form is what marks the caller as a network one; the model
  // is the same as in the other tests.
  wcscpy(caller.dmPublic.dmDeviceName, L"\\\\srv\\k940");
  caller.dmPublic.dmDuplex = DMDUP_HORIZONTAL;
  DMArrangement& a = caller.dmLayoutBlock.dlLayout.Arrangement;
  a.dwDuplex = DMDUP_HORIZONTAL;
  // Layout type 1 is the booklet, which goes with two pages per sheet. When the merge drops it,
  // the page count must fall back to 1 as well.
  a.dwLayoutType = 1;
  a.dwPagesPerSheet = 2;
  EXTDEVMODEW dm = Merged(*reinterpret_cast<DEVMODEW*>(&caller));
  const DMArrangement& got = dm.dmLayoutBlock.dlLayout.Arrangement;
  EXPECT_EQ(static_cast<DWORD>(DMDUP_SIMPLEX), got.dwDuplex);
  EXPECT_EQ(DMDUP_SIMPLEX, dm.dmPublic.dmDuplex);
  EXPECT_EQ(0u, got.dwLayoutType);
  EXPECT_EQ(1u, got.dwPagesPerSheet);

  // The caller's record still holds duplex and booklet, since the merge wrote to a different one.
  // The way through the exchange form must lose them too, and the target gets its network name
  // before the conversion runs.
  EXTDEVMODE ext;
  ExtDevmodeFromWide(Model(), caller, &ext);
  EXTDEVMODEW back = DefaultRecord();
  wcscpy(back.dmPublic.dmDeviceName, L"\\\\srv\\k940");
  ExtDevmodeToWide(Model(), &back, ext);
  EXPECT_EQ(static_cast<DWORD>(DMDUP_SIMPLEX), back.dmLayoutBlock.dlLayout.Arrangement.dwDuplex);
  EXPECT_EQ(0u, back.dmLayoutBlock.dlLayout.Arrangement.dwLayoutType);
}

TEST(DevmodeTest, ConversionToTheExchangeFormAndBack) {
  EXTDEVMODEW dm = DefaultRecord();
  DEVMODEW change = Public(DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR);
  change.dmOrientation = DMORIENT_LANDSCAPE;
  change.dmPaperSize = DMPAPER_LEGAL;
  change.dmCopies = 3;
  change.dmPrintQuality = DMRES_HIGH;
  change.dmColor = DMCOLOR_MONOCHROME;
  MergeIntoExtDevmodeW(Model(), &dm, &change);
  // From here on values are written straight into the record, bypassing the merge. They are chosen
  // to differ from the defaults, for example reverse order 0 where the default is 1, so that a
  // member the conversion forgets shows up.
  strcpy(dm.dmLayoutBlock.dlLayout.szStyleName, "Two up");
  dm.dmLayoutBlock.dlLayout.Arrangement.dwPagesPerSheet = 2;
  dm.dmLayoutBlock.dlReverseOrder = 0;
  dm.dmColorBlock.dcAdjust[0] = -20;
  dm.dmColorBlock.dcPageDelay = 3000;

  EXTDEVMODE ext;
  ExtDevmodeFromWide(Model(), dm, &ext);
  EXPECT_EQ(kExtDevModePublicSize, ext.dmPublic.dmSize);
  EXPECT_EQ(kExtDevModeDriverExtra, ext.dmPublic.dmDriverExtra);
  EXPECT_EQ(kDevModeEndMark, ext.dmEndMark);
  EXPECT_EQ(48u, ext.dmCustomPaper.cpSize);
  EXPECT_EQ(0, ext.dmColorType) << "monochrome has colour type 0";
  EXPECT_STREQ("Legal", ext.dmPublic.dmFormName);
  // The exchange form stores the page delay divided by 1000: 3000 becomes 3 here and 3000 again on
  // the way back.
  EXPECT_EQ(3, ext.dmPageDelay);

  // The target starts from defaults, so Legal, landscape or three copies found in it afterwards
  // can only have come from the exchange record.
  EXTDEVMODEW back = DefaultRecord();
  ExtDevmodeToWide(Model(), &back, ext);
  EXPECT_EQ(DMPAPER_LEGAL, back.dmPublic.dmPaperSize);
  EXPECT_EQ(DMORIENT_LANDSCAPE, back.dmPublic.dmOrientation);
  EXPECT_EQ(3, back.dmPublic.dmCopies);
  EXPECT_EQ(DMCOLOR_MONOCHROME, back.dmPublic.dmColor);
  EXPECT_EQ(8u, back.dmPublic.dmBitsPerPel);
  // A DMRES_ value comes back as its reported resolution.
  EXPECT_EQ(DMRES_HIGH, dm.dmPublic.dmPrintQuality);
  // The record is landscape, yet this pair is not swapped: it comes from a named DMRES_ value,
  // unlike the dots per inch in the resolution test.
  EXPECT_EQ(2400, back.dmPublic.dmPrintQuality);
  EXPECT_EQ(1200, back.dmPublic.dmYResolution);
  EXPECT_EQ(DMRES_HIGH, back.dmQuality);
  EXPECT_STREQ("Two up", back.dmLayoutBlock.dlLayout.szStyleName);
  EXPECT_EQ(2u, back.dmLayoutBlock.dlLayout.Arrangement.dwPagesPerSheet);
  EXPECT_EQ(0u, back.dmLayoutBlock.dlReverseOrder);
  EXPECT_EQ(-20, back.dmColorBlock.dcAdjust[0]);
  EXPECT_EQ(3000u, back.dmColorBlock.dcPageDelay);
  EXPECT_EQ(0, back.dmPublic.dmDuplex) << "the default arrangement's duplex";
  EXPECT_EQ(kExtDevModeWSize, back.dmPublic.dmSize + back.dmPublic.dmDriverExtra);
}

TEST(DevmodeTest, GraphicsRecordsForA4) {
  // Physical size, offset and resolution are in device pixels, so each of them at 600 dpi is twice
  // its value at 300. The last two are the printable area in whole millimetres, cut off rather
  // than rounded: 3327 / 300 * 25.4 is 281.7 and gives 281 at both resolutions.
  struct Case {
    short quality;
    ULONG dpi;
    LONG physX, physY, offX, offY;
    ULONG horzRes, vertRes, horzSize, vertSize;
  };
  for (const Case& c : {Case{DMRES_DRAFT, 300, 2481, 3507, 39, 30, 2400, 3327, 203, 281},
                        Case{DMRES_LOW, 600, 4962, 7014, 78, 60, 4800, 6654, 203, 281}}) {
    DEVMODEW caller = Public(DM_PAPERSIZE | DM_PRINTQUALITY | DM_COLOR);
    caller.dmPaperSize = DMPAPER_LETTER;  // a change, so the records are computed again
    EXTDEVMODEW dm = Merged(caller);
    caller.dmPaperSize = DMPAPER_A4;
    caller.dmPrintQuality = c.quality;
    caller.dmColor = DMCOLOR_MONOCHROME;
    // This merge goes into the Letter record from the step above, so the paper really changes; the
    // figures checked below belong to this second result.
    dm = Merged(caller, dm);
    const GDIINFO& g = Gdi(dm);
    EXPECT_EQ(c.dpi, g.ulLogPixelsX);
    EXPECT_EQ(c.physX, g.szlPhysSize.cx) << c.dpi;
    EXPECT_EQ(c.physY, g.szlPhysSize.cy) << c.dpi;
    EXPECT_EQ(c.offX, g.ptlPhysOffset.x) << c.dpi;
    EXPECT_EQ(c.offY, g.ptlPhysOffset.y) << c.dpi;
    EXPECT_EQ(c.horzRes, g.ulHorzRes) << c.dpi;
    EXPECT_EQ(c.vertRes, g.ulVertRes) << c.dpi;
    EXPECT_EQ(c.horzSize, g.ulHorzSize) << c.dpi;
    EXPECT_EQ(c.vertSize, g.ulVertSize) << c.dpi;
    EXPECT_EQ(8u, g.cBitsPixel);
    // Eight bits per pixel give 2 to the power of 8, that is 256 colours.
    EXPECT_EQ(256u, g.ulNumColors);
    EXPECT_EQ(static_cast<ULONG>(HT_FORMAT_8BPP), g.ulHTOutputFormat);
    // The default font is 12 points high, and a point is 1/72 inch: 300 * 12 / 72 is 50 pixels and
    // 600 * 12 / 72 is 100. Multiplying first keeps the integer division exact.
    EXPECT_EQ(static_cast<LONG>(c.dpi * 12 / 72),
              reinterpret_cast<const DEVINFO*>(dm.dmGraphicsBlock.dgDevInfo)->lfDefaultFont.lfHeight);
    EXPECT_TRUE(ValidateExtDevmodeW(Model(), &dm)) << c.dpi;
  }
}

// Another program name or Windows version: the probe answers in its exit code.
DWORD RunProbe(const std::string& exe, const std::string& mode) {
  // The start value is one that no test expects, so if the program does not run and leaves the
  // code alone, the caller's comparison fails as well.
  DWORD code = 0xFFFFFFFF;
  std::string bin = ProgramFolder();
  // This counts on ProgramFolder ending in a backslash, as do the callers that append the file
  // name directly. Left in place, it would escape the quote and merge the folder with the mode
  // into one argument.
  bin.pop_back();  // no backslash before the closing quote
  EXPECT_TRUE(RunProgram("\"" + exe + "\" \"" + bin + "\" " + mode, 60000, &code));
  return code;
}

TEST(DevmodeTest, QualityOnlyProgramsStoreDmresValues) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // The process id in the folder name keeps test runs going on at the same time from sharing or
  // deleting each other's copy.
  std::string folder = std::string(temp) + "k940-corel-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string corel = folder + "\\CORELDRW.EXE";
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "driverui_probe.exe").c_str(), corel.c_str(), FALSE));
  // 1200 x 1200 asked: DMRES_MEDIUM with no Y resolution (low word: X, high word: Y).
  EXPECT_EQ(static_cast<DWORD>(MAKELONG(static_cast<WORD>(DMRES_MEDIUM), 0)), RunProbe(corel, "quality"));
  // The same program under its own name stores the plain resolution, so the file name alone causes
  // the difference. The results are 0x04B004B0 here and 0x0000FFFD above, DMRES_MEDIUM being -3;
  // the cast to WORD keeps its sign out of the high word.
  EXPECT_EQ(static_cast<DWORD>(MAKELONG(1200, 1200)), RunProbe(ProgramFolder() + "driverui_probe.exe", "quality"));
  // The file has to go first, because RemoveDirectoryA removes only an empty folder.
  DeleteFileA(corel.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(DevmodeTest, RecordSizesFollowTheWindowsVersion) {
  ASSERT_TRUE(SetProgramWindowsVersion("driverui_probe.exe", "nt40"));
  DWORD nt4 = RunProbe(ProgramFolder() + "driverui_probe.exe", "sizes");
  // The setting is cleared before anything is compared, and before the second probe below, which
  // must run under the real Windows version.
  SetProgramWindowsVersion("driverui_probe.exe", "");
  // The low word is the public size and the high word the driver's extra bytes. The split moves by
  // 8 bytes between versions but the total stays the same: 212 + 1076 and 220 + 1068 are both
  // 1288.
  EXPECT_EQ(static_cast<DWORD>(MAKELONG(212, 1076)), nt4);
  EXPECT_EQ(static_cast<DWORD>(MAKELONG(220, 1068)), RunProbe(ProgramFolder() + "driverui_probe.exe", "sizes"));
}

}  // namespace
