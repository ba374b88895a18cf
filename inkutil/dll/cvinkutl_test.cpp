// CVInkUtl.dll as its callers meet it: looked up by decorated names, and
// called through the client import library.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/inkcart/inkcart_client.h"

namespace {

// In ordinal order.
const char* const kExportNames[28] = {
    "?INKCART_CancelNotification@@YAHPAUHWND__@@@Z",
    "?INKCART_GetAlignmentInfo@@YAHPAU_ALIGNINFO@@@Z",
    "?INKCART_GetAlignmentRange@@YAHPAU_ALIGNINFO@@@Z",
    "?INKCART_GetAlignmentSettings@@YAHPAU_SDInkCartAlignmentSetting@@H@Z",
    "?INKCART_GetCachedInkInfo@@YAHPAU_INKINFO@@@Z",
    "?INKCART_GetDefaultPrinterName@@YAHPADH@Z",
    "?INKCART_GetInkCapacity@@YAKW4INKCART_COLOR@@@Z",
    "?INKCART_GetInkInfo@@YAHPAU_INKINFO@@@Z",
    "?INKCART_GetInkRemaining@@YAKW4INKCART_COLOR@@@Z",
    "?INKCART_GetNumAlignmentSettings@@YAHXZ",
    "?INKCART_IsCartConfigValidForPrinting@@YAHAAU_INKINFO@@@Z",
    "?INKCART_IsInkCartridgeAutoDetected@@YAHXZ",
    "?INKCART_IsInkCartridgeChanged@@YAHH@Z",
    "?INKCART_IsInkCartridgeTypeSupportedForSlot@@YAHW4INKCART_TYPE@@H@Z",
    "?INKCART_IsInkEmpty@@YAHW4INKCART_COLOR@@@Z",
    "?INKCART_IsInkInstalled@@YAHW4INKCART_COLOR@@@Z",
    "?INKCART_IsInkLow@@YAHW4INKCART_COLOR@@@Z",
    "?INKCART_ParkInkCartridge@@YAHXZ",
    "?INKCART_PrintAlignmentPage@@YAHXZ",
    "?INKCART_PrintCleaningPage@@YAHXZ",
    "?INKCART_PrintTestPage@@YAHXZ",
    "?INKCART_RegisterForNotification@@YAHPAUHWND__@@@Z",
    "?INKCART_ReplaceInkCartridge@@YAHHW4INKCART_TYPE@@H@Z",
    "?INKCART_SetAlignmentInfo@@YAHPAU_ALIGNINFO@@@Z",
    "?INKCART_SetAlignmentSettings@@YAHPAU_SDInkCartAlignmentSetting@@H@Z",
    "?INKCART_SetDefaultDevice@@YAHPBD@Z",
    "?INKCART_UnParkInkCartridge@@YAHXZ",
    "?INKCART_UpdateInkUsage@@YAHPAU_INKDOTUSAGE@@@Z",
};

// Takes plain integers so that the cases can hold values such as 8 or a count of -1; the other
// fields stay zero.
_INKINFO Record(int count, int left, int right) {
  _INKINFO info = {};
  info.nCartridges = count;
  info.aCart[0].eType = static_cast<INKCART_TYPE>(left);
  info.aCart[1].eType = static_cast<INKCART_TYPE>(right);
  return info;
}

}  // namespace

TEST(CVInkUtl, EveryDecoratedNameAndOrdinalResolves) {
  HMODULE library = LoadLibraryA("CVInkUtl.dll");
  ASSERT_NE(nullptr, library);
  // The table's position gives the ordinal: index 0 is ordinal 1 and index 27 is ordinal 28. Both
  // lookups must return the same address, so a name inserted or moved in the table shifts the
  // ordinals expected after it.
  for (int i = 0; i < 28; ++i) {
    SCOPED_TRACE(kExportNames[i]);
    FARPROC byName = GetProcAddress(library, kExportNames[i]);
    EXPECT_NE(nullptr, byName);
    EXPECT_EQ(byName, GetProcAddress(library, MAKEINTRESOURCEA(i + 1)));
  }
  EXPECT_EQ(nullptr, GetProcAddress(library, "INKCART_GetInkInfo"));  // only the decorated names
  FreeLibrary(library);
}

TEST(CVInkUtl, CartridgeConfigurationWithoutSelectedPrinter) {
  // Each row is a count, the types in slots 0 and 1, and the expected answer. With a count of 2
  // the slots are judged together: type 3 on the right passes beside type 2 but not beside an
  // empty slot, and 2,1 passes while 1,2 does not. The last four rows carry the pair 2,1 that
  // passes with a count of 2, so only their count can be the cause of the refusal.
  struct Case {
    int count, left, right, valid;
  } cases[] = {
      {1, 1, 0, 1}, {1, 2, 0, 1}, {1, 4, 0, 1}, {1, 7, 0, 1}, {1, 3, 0, 0}, {1, 0, 1, 0}, {1, 8, 0, 0},
      {2, 2, 0, 1}, {2, 2, 1, 1}, {2, 5, 6, 1}, {2, 2, 3, 1}, {2, 7, 4, 1}, {2, 2, 2, 0}, {2, 2, 8, 0},
      {2, 0, 1, 1}, {2, 0, 6, 1}, {2, 0, 3, 0}, {2, 0, 2, 0}, {2, 0, 0, 0}, {2, 1, 2, 0}, {2, 3, 2, 0},
      {0, 2, 1, 0}, {3, 2, 1, 0}, {-1, 2, 1, 0}, {1000000, 2, 1, 0},
  };
  // The trace prints the row, since a failed comparison alone would not tell which one it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << ": " << c.left << "," << c.right);
    _INKINFO info = Record(c.count, c.left, c.right);
    EXPECT_EQ(c.valid, INKCART_IsCartConfigValidForPrinting(info));
  }
}

TEST(CVInkUtl, WithoutSelectionTheQueriesAnswerZero) {
  // A null name clears the selection and counts as success. The test stops if this fails, because
  // the zeros expected below depend on no printer being selected.
  ASSERT_EQ(1, INKCART_SetDefaultDevice(nullptr));
  _INKINFO info = {};
  _ALIGNINFO align = {};
  _INKDOTUSAGE usage = {};
  char name[64] = {};
  EXPECT_EQ(0, INKCART_GetInkInfo(&info));
  // A null record must also come back as 0 and not crash the caller.
  EXPECT_EQ(0, INKCART_GetInkInfo(nullptr));
  EXPECT_EQ(0, INKCART_GetCachedInkInfo(&info));
  EXPECT_EQ(0, INKCART_UpdateInkUsage(&usage));
  EXPECT_EQ(0, INKCART_GetAlignmentInfo(&align));
  EXPECT_EQ(0, INKCART_GetAlignmentRange(&align));
  EXPECT_EQ(0, INKCART_GetNumAlignmentSettings());
  EXPECT_EQ(0u, INKCART_GetInkCapacity(INKCART_COLOR_BLACK));
  EXPECT_EQ(0, INKCART_IsInkCartridgeTypeSupportedForSlot(INKCART_TYPE_BLACK, 1));
  EXPECT_EQ(0, INKCART_GetDefaultPrinterName(name, sizeof name));
  EXPECT_EQ(0, INKCART_PrintCleaningPage());
  EXPECT_EQ(0, INKCART_RegisterForNotification(nullptr));
  EXPECT_EQ(0, INKCART_IsInkCartridgeAutoDetected());

  // A name of 260 characters is refused before any printer is looked for.
  std::string tooLong(260, 'K');
  EXPECT_EQ(0, INKCART_SetDefaultDevice(tooLong.c_str()));
  // An acceptable name that matches no printer gives the same 0 as the overlong one, so a caller
  // cannot tell the two refusals apart.
  EXPECT_EQ(0, INKCART_SetDefaultDevice("No Such Printer Anywhere"));
}
