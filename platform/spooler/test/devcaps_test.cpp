// DeviceCapabilities through the spooler stand-in to the printer model of
// k940testui.dll: the wide answers, the ANSI form that narrows only the
// standard name lists, the private indexes passed through untouched, the
// per-printer overrides, and the errors.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

constexpr wchar_t kUiFile[] = L"k940testui.dll";
constexpr WORD kResolutionNames = 1025, kResolutionMasks = 1026, kMediaCodes = 1027, kMediaNames = 1028;

}  // namespace

// Catches: model answers lost or changed on the way through the spooler.
TEST(DeviceCapabilities, ModelAnswersInTheWideForm) {
  ModelPrinter printer(L"wide");
  struct Case {
    WORD index;
    int answer;
  } cases[] = {
      {DC_PAPERS, 23},          {DC_PAPERSIZE, 23},       {DC_PAPERNAMES, 23},       {DC_MEDIAREADY, 23},
      {DC_BINS, 1},             {DC_BINNAMES, 1},         {DC_ENUMRESOLUTIONS, 4},   {kResolutionMasks, 4},
      {kMediaCodes, 6},         {DC_COPIES, 99},          {DC_DUPLEX, 1},            {DC_ORIENTATION, 270},
      {DC_MINEXTENT, MAKELONG(762, 1270)}, {DC_MAXEXTENT, MAKELONG(2159, 4318)}, {DC_NUP, 5},
      {DC_TRUETYPE, 0},         {DC_COLORDEVICE, 1},      {DC_MANUFACTURER, -1},     {DC_MEDIATYPES, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, DeviceCapabilitiesW(printer.w(), nullptr, c.index, nullptr, nullptr)) << c.index;

  WORD papers[23];
  POINT sizes[23];
  LONG resolutions[8];
  ASSERT_EQ(23, DeviceCapabilitiesW(printer.w(), nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(papers), nullptr));
  ASSERT_EQ(23, DeviceCapabilitiesW(printer.w(), nullptr, DC_PAPERSIZE, reinterpret_cast<LPWSTR>(sizes), nullptr));
  EXPECT_EQ(DMPAPER_A4, papers[4]);
  EXPECT_EQ(2100, sizes[4].x);  // 827 hundredths of an inch in tenths of a millimetre
  EXPECT_EQ(2969, sizes[4].y);
  EXPECT_EQ(337, papers[22]);
  ASSERT_EQ(4, DeviceCapabilitiesW(printer.w(), nullptr, DC_ENUMRESOLUTIONS, reinterpret_cast<LPWSTR>(resolutions), nullptr));
  EXPECT_EQ((std::vector<LONG>{600, 600, 300, 600, 1200, 1200, 2400, 1200}),
            std::vector<LONG>(resolutions, resolutions + 8));
}

// Catches: names left wide or cut wrongly in the ANSI form, writes past the
// answer, and private answers (ANSI already) converted as if they were wide.
TEST(DeviceCapabilities, AnsiFormNarrowsOnlyTheNameLists) {
  ModelPrinter printer(L"ansi");
  struct Names {
    WORD index;
    int width, count;
    const char* first;
    const char* last;
  } names[] = {
      {DC_PAPERNAMES, 64, 23, "Letter", "Banner, A4 width"},
      {DC_MEDIAREADY, 64, 23, "Letter", "Banner, A4 width"},
      {DC_BINNAMES, 24, 1, "Automatic", "Automatic"},
      {kResolutionNames, 64, 4, "Draft", "Photo"},
      {kMediaNames, 64, 6, "Plain paper", "Iron-on transfer"},
  };
  for (const Names& c : names) {
    SCOPED_TRACE(c.index);
    std::vector<char> out(c.count * c.width + 16, 'x');
    ASSERT_EQ(c.count, DeviceCapabilitiesA(printer.a(), nullptr, c.index, nullptr, nullptr));
    ASSERT_EQ(c.count, DeviceCapabilitiesA(printer.a(), nullptr, c.index, out.data(), nullptr));
    EXPECT_STREQ(c.first, out.data());
    EXPECT_STREQ(c.last, out.data() + (c.count - 1) * c.width);
    EXPECT_EQ(std::string(16, 'x'), std::string(out.end() - 16, out.end()));
  }
  DWORD masks[4], codes[6];
  ASSERT_EQ(4, DeviceCapabilitiesA(printer.a(), nullptr, kResolutionMasks, reinterpret_cast<LPSTR>(masks), nullptr));
  ASSERT_EQ(6, DeviceCapabilitiesA(printer.a(), nullptr, kMediaCodes, reinterpret_cast<LPSTR>(codes), nullptr));
  EXPECT_EQ((std::vector<DWORD>{15, 15, 3, 3}), std::vector<DWORD>(masks, masks + 4));
  EXPECT_EQ((std::vector<DWORD>{DMMEDIA_STANDARD, 257, DMMEDIA_GLOSSY, DMMEDIA_TRANSPARENCY, 258, 259}),
            std::vector<DWORD>(codes, codes + 6));
}

// Catches: an ANSI buffer sized by a guess instead of the driver's count, a
// buffer written although the driver filled nothing, errors turned into
// counts.
TEST(DeviceCapabilities, OverridesAndErrors) {
  ModelPrinter printer(L"overrides", {PrinterValue::Dword(L"DC 16 count", 40), PrinterValue::Dword(L"DC 2", 0),
                                      PrinterValue::Dword(L"DC 31", 0xFFFFFFFF) /* DC_PRINTRATEPPM */, PrinterValue::Dword(L"DC 7", 3)});
  std::vector<char> out(40 * 64 + 8, 'x');
  ASSERT_EQ(40, DeviceCapabilitiesA(printer.a(), nullptr, DC_PAPERNAMES, out.data(), nullptr));
  EXPECT_STREQ("Letter", out.data() + 23 * 64);  // the model's names again after 23
  EXPECT_STREQ("Envelope C6", out.data() + 39 * 64);  // 39 - 23: the 17th paper
  EXPECT_EQ(std::string(8, 'x'), std::string(out.end() - 8, out.end()));

  WORD untouched[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
  EXPECT_EQ(0, DeviceCapabilitiesA(printer.a(), nullptr, DC_PAPERS, reinterpret_cast<LPSTR>(untouched), nullptr));
  EXPECT_EQ(0xAAAA, untouched[0]);
  EXPECT_EQ(-1, DeviceCapabilitiesW(printer.w(), nullptr, DC_PRINTRATEPPM, nullptr, nullptr));
  EXPECT_EQ(3, DeviceCapabilitiesA(printer.a(), nullptr, DC_DUPLEX, nullptr, nullptr));

  for (bool wide : {true, false}) {
    SetLastError(0);
    int answer = wide ? DeviceCapabilitiesW(L"No such K940 printer", nullptr, DC_PAPERS, nullptr, nullptr)
                      : DeviceCapabilitiesA("No such K940 printer", nullptr, DC_PAPERS, nullptr, nullptr);
    EXPECT_EQ(-1, answer);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  }
  EXPECT_EQ(-1, DeviceCapabilitiesA(nullptr, nullptr, DC_PAPERS, nullptr, nullptr));
}

// Catches: duplex offered for a printer of another machine.
TEST(DeviceCapabilities, NoDuplexForPrintersOfAnotherMachine) {
  HMODULE ui = LoadLibraryW(kUiFile);
  ASSERT_NE(nullptr, ui);
  using Caps = DWORD(WINAPI*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
  auto caps = reinterpret_cast<Caps>(reinterpret_cast<void*>(GetProcAddress(ui, "DrvDeviceCapabilities")));
  ASSERT_NE(nullptr, caps);
  wchar_t remote[] = L"\\\\server\\K940";
  wchar_t local[] = L"K940";
  EXPECT_EQ(0u, caps(nullptr, remote, DC_DUPLEX, nullptr, nullptr));
  EXPECT_EQ(1u, caps(nullptr, local, DC_DUPLEX, nullptr, nullptr));
  FreeLibrary(ui);
}
