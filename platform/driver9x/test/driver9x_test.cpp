// The printer driver stand-in seen from an attached module: banding DCs on
// the spooler's printers, band descriptions read through WOW32's real
// 16:16 mapping, the fixed buffer, the data escape to the port and
// spool-stream playback.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/print_processor9x.h"
#include "platform/driver9x/driver9x_testing.h"
#include "platform/driver9x/test/probe.h"
#include "platform/spooler/testing/processor_testing.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;
using print9x::BandInfo;

namespace {

using FixFn = LPVOID(WINAPI*)(DWORD, DWORD, BOOL);
using UnfixFn = VOID(WINAPI*)(DWORD);

struct Wow {
  FixFn fix = nullptr;
  UnfixFn unfix = nullptr;
  Wow() {
    HMODULE wow = LoadLibraryA("wow32.dll");
    fix = reinterpret_cast<FixFn>(reinterpret_cast<void*>(GetProcAddress(wow, "WOWGetVDMPointerFix")));
    unfix = reinterpret_cast<UnfixFn>(reinterpret_cast<void*>(GetProcAddress(wow, "WOWGetVDMPointerUnfix")));
  }
};

// Set once by the suite and shared by the tests. It is not const because the playback call takes a
// writable name.
std::string g_printer;

class Driver9x : public ::testing::Test {
 protected:
  // The printer has to exist before a test creates a DC on it. If either step fails, the assertion
  // ends the setup.
  static void SetUpTestSuite() {
    const std::wstring name = UniqueName(L"Driver9x test");
    TestPrinter p;
    p.name = name;
    p.driver = L"Driver9x Test Driver";
    p.port = L"LPT1:";
    ASSERT_TRUE(CreatePrinter(p));
    // Narrows character by character, which is right only for ASCII names; the teardown widens it
    // back the same way.
    g_printer.assign(name.begin(), name.end());
    // The program and every module it imports from outside the Windows
    // folder (the probe among them).
    ASSERT_TRUE(Driver9xAttachTree(GetModuleHandleA(nullptr)));
  }
  static void TearDownTestSuite() { DeletePrinter(std::wstring(g_printer.begin(), g_printer.end())); }
  // Band size, overlap and faults are set through global calls, so one test's settings must not
  // reach the next.
  void SetUp() override { Driver9xReset(); }
};

// Splits the size into the public part and the driver's extra, which together cover the whole
// structure. A5 keeps the pages small: at 60 dpi the sheet is about 349 x 496 pixels.
EXTDEVMODE DevMode(int bpp, bool landscape, int dpi, short paper = DMPAPER_A5) {
  EXTDEVMODE dm = {};
  dm.dmPublic.dmSize = sizeof(PublicDevModeA);
  dm.dmPublic.dmDriverExtra = sizeof(EXTDEVMODE) - sizeof(PublicDevModeA);
  dm.dmPublic.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dm.dmPublic.dmPaperSize = paper;
  dm.dmPublic.dmBitsPerPel = static_cast<DWORD>(bpp);
  dm.dmXDpi = dm.dmYDpi = static_cast<WORD>(dpi);
  return dm;
}

// Works because the public device mode comes first in the extended one.
const DEVMODEA* Dm(const EXTDEVMODE& dm) { return reinterpret_cast<const DEVMODEA*>(&dm); }

// Every coordinate comes from the page size and none from the band, so repeating the call for each
// band must give parts of one picture. The boxes overlap and touch the edges, and the diagonal
// crosses the whole page, so a shifted or missing band shows up.
void DrawPattern(HDC dc, int width, int height) {
  struct Box {
    RECT r;
    COLORREF c;
  } const boxes[] = {
      {{5, 5, width / 2, height / 3}, RGB(200, 30, 30)},
      {{width / 3, height / 4, width - 7, height / 2 + 11}, RGB(20, 40, 220)},
      {{0, height - 40, width, height}, RGB(0, 0, 0)},
      {{width / 2 + 3, 2, width / 2 + 9, height - 2}, RGB(90, 200, 90)},
  };
  for (const Box& b : boxes) {
    HBRUSH brush = CreateSolidBrush(b.c);
    FillRect(dc, &b.r, brush);
    DeleteObject(brush);
  }
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, width, height);
}

// A whole page drawn once into a plain DIB of the driver's format.
struct Reference {
  std::vector<BYTE> bits;
  int stride = 0;
  Reference(int width, int height, int bpp) {
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colours[256];
    } info = {};
    info.h.biSize = sizeof(info.h);
    info.h.biWidth = width;
    // A negative height makes the rows run top down, so row 0 of the copy is the top of the page.
    info.h.biHeight = -height;
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(bpp);
    // The palette is the identity grey scale, so a pixel's byte is its grey level.
    if (bpp == 8)
      for (int i = 0; i < 256; ++i) info.colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    // Entry 0 stays black from the zeroed structure, so a set bit means white.
    if (bpp == 1) info.colours[1] = RGBQUAD{255, 255, 255, 0};
    void* p = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawPattern(dc, width, height);
    // GDI may batch drawing calls; without the flush the bits could be read before the drawing
    // reaches them.
    GdiFlush();
    stride = static_cast<int>(print9x::BandRowBytes(width, bpp));
    // Copied while the bitmap exists, since deleting it frees the memory behind p. The stride has
    // to equal the DIB section's own row length, which is rounded up to 4 bytes.
    bits.assign(static_cast<BYTE*>(p), static_cast<BYTE*>(p) + stride * height);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

// The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
bool Bit(const BYTE* row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// Pixels of row y of the band buffer against the reference page.
int RowMismatches(const BYTE* band, const Reference& ref, const RECT& r, int y, int bpp) {
  // Rows count from the top of the band, so row 3 of a band starting at 100 is page row 103.
  const BYTE* page = ref.bits.data() + (r.top + y) * ref.stride;
  const int width = r.right - r.left;
  int bad = 0;
  if (bpp == 1) {
    // Compared bit by bit because a strip need not start on a byte: x = 100 is bit 3 of byte 12.
    // This adds one for each wrong pixel, while the other depths report one for the whole row.
    for (int x = 0; x < width; ++x) bad += Bit(band, x) != Bit(page, r.left + x);
  } else {
    const int bytes = bpp / 8;
    bad = memcmp(band, page + r.left * bytes, width * bytes) != 0;
  }
  return bad;
}

// Runs each depth in both orientations, as portrait pages are cut into bands from top to bottom
// and landscape pages into strips from left to right.
TEST_F(Driver9x, BandsHoldWhatWasDrawn) {
  Wow wow;
  ASSERT_TRUE(wow.fix && wow.unfix);
  struct Case {
    int bpp;
    bool landscape;
  } const cases[] = {{24, false}, {8, false}, {1, false}, {24, true}, {8, true}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp, landscape " << c.landscape);
    Driver9xSetBandSize(100);
    const EXTDEVMODE dm = DevMode(c.bpp, c.landscape, 60);
    HDC dc = ProbeCreateDC(nullptr, g_printer.c_str(), Dm(dm));
    ASSERT_NE(dc, nullptr);
    const int width = ProbeCaps(dc, HORZRES), height = ProbeCaps(dc, VERTRES);
    EXPECT_EQ(ProbeCaps(dc, BITSPIXEL), c.bpp);
    EXPECT_EQ(ProbeCaps(dc, LOGPIXELSX), 60);
    EXPECT_EQ(ProbeCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_TRUE(ProbeCaps(dc, RASTERCAPS) & RC_BANDING);
    EXPECT_EQ(c.landscape, width > height);
    const Reference ref(width, height, c.bpp);

    ASSERT_GT(ProbeStartDoc(dc, "bands"), 0);
    ASSERT_GT(ProbeStartPage(dc), 0);
    // Rounds up so that a shorter last band counts: 496 rows in bands of 100 make (496 + 99) / 100
    // = 5.
    const int expectedBands = ((c.landscape ? width : height) + 99) / 100;
    int bands = 0;
    for (;;) {
      RECT band;
      ASSERT_GT(ProbeEscape(dc, print9x::kEscapeNextBand, 0, nullptr, &band), 0);
      // An empty rectangle says that the page has no more bands.
      if (band.right <= band.left) break;
      ++bands;
      // Must follow the next-band escape and precede the band information, because each band
      // starts white and its buffer is read just below.
      DrawPattern(dc, width, height);  // the whole page, every band
      BandInfo info;
      ASSERT_GT(ProbeExtEscape(dc, print9x::kEscapeGetBandInfo, 0, nullptr, sizeof(info),
                               reinterpret_cast<LPSTR>(&info)), 0);
      EXPECT_EQ(info.bandNumber, static_cast<DWORD>(bands));  // no overlap: wait for each band
      EXPECT_EQ(info.bandCount, static_cast<DWORD>(expectedBands));
      EXPECT_EQ(info.bitsPerPixel, static_cast<DWORD>(c.bpp));
      EXPECT_TRUE(info.left == band.left && info.top == band.top && info.right == band.right &&
                  info.bottom == band.bottom);
      const int rows = band.bottom - band.top;
      const DWORD rowBytes = print9x::BandRowBytes(band.right - band.left, c.bpp);
      // Rows follow each other without a gap, which the row addresses below depend on.
      EXPECT_EQ(info.bufferSize, rowBytes * rows);
      EXPECT_TRUE(info.hasData);
      // Turns the 16:16 address into a flat pointer that is used only until the matching unfix.
      const BYTE* bits = static_cast<const BYTE*>(wow.fix(info.address16, info.bufferSize, TRUE));
      ASSERT_NE(bits, nullptr);
      int bad = 0;
      for (int y = 0; y < rows; ++y) bad += RowMismatches(bits + y * rowBytes, ref, band, y, c.bpp);
      wow.unfix(info.address16);
      EXPECT_EQ(bad, 0) << "band " << bands;
      if (c.landscape) {
        EXPECT_EQ(band.left, (bands - 1) * 100);  // strips left to right, the last one narrower
        EXPECT_EQ(band.right, bands == expectedBands ? width : bands * 100);
      } else {
        EXPECT_EQ(band.top, (bands - 1) * 100);
      }
    }
    EXPECT_EQ(bands, expectedBands);
    ProbeEndPage(dc);
    ProbeEndDoc(dc);
    EXPECT_TRUE(ProbeDeleteDC(dc));
  }
}

// Drawing done for the first band only: later bands are painted white before
// they are handed out, so they report no data.
TEST_F(Driver9x, LaterBandsStartWhite) {
  // At 50 dpi an A5 page is about 413 rows high, so bands of 64 leave several after the first.
  Driver9xSetBandSize(64);
  Driver9xSetOverlap(TRUE);
  const EXTDEVMODE dm = DevMode(24, false, 50);
  HDC dc = ProbeCreateDC(nullptr, g_printer.c_str(), Dm(dm));
  ASSERT_NE(dc, nullptr);
  const int width = ProbeCaps(dc, HORZRES), height = ProbeCaps(dc, VERTRES);
  ProbeStartPage(dc);
  RECT band;
  BandInfo info;
  ASSERT_GT(ProbeEscape(dc, print9x::kEscapeNextBand, 0, nullptr, &band), 0);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT all{0, 0, width, height};
  // Asks for the whole page, yet only the first band may keep the black.
  FillRect(dc, &all, black);
  ASSERT_GT(ProbeEscape(dc, print9x::kEscapeGetBandInfo, 0, nullptr, &info), 0);
  EXPECT_TRUE(info.hasData);
  EXPECT_EQ(info.bandNumber, 0x10001u);  // overlap: no wait needed
  ASSERT_GT(ProbeEscape(dc, print9x::kEscapeNextBand, 0, nullptr, &band), 0);
  ASSERT_GT(ProbeEscape(dc, print9x::kEscapeGetBandInfo, 0, nullptr, &info), 0);
  EXPECT_FALSE(info.hasData);
  // The low word is the band number and the high word marks overlap, so the mask leaves the number
  // alone.
  EXPECT_EQ(info.bandNumber & 0xFFFF, 2u);
  ProbeDeleteDC(dc);
}

TEST_F(Driver9x, ResetKeepsTheHandleAndChangesTheCaps) {
  const EXTDEVMODE a5 = DevMode(24, false, 100), a4 = DevMode(8, true, 100, DMPAPER_A4);
  HDC dc = ProbeCreateDC(nullptr, g_printer.c_str(), Dm(a5));
  ASSERT_NE(dc, nullptr);
  const int before = ProbeCaps(dc, PHYSICALWIDTH);
  // A colour other than the default black, so that the check after the reset can tell fresh
  // attributes from kept ones.
  SetTextColor(dc, RGB(1, 2, 3));
  EXPECT_EQ(ProbeResetDC(dc, Dm(a4)), dc);
  // Tenths of a millimetre to pixels: 2970 * 100 / 254 = 1169. The long side of A4 is the width
  // because the page is landscape.
  EXPECT_EQ(ProbeCaps(dc, PHYSICALWIDTH), 2970 * 100 / 254);  // A4 turned
  EXPECT_NE(ProbeCaps(dc, PHYSICALWIDTH), before);
  EXPECT_EQ(ProbeCaps(dc, BITSPIXEL), 8);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));  // fresh attributes
  // A margin of 125 thousandths of an inch at 100 dpi, 12 pixels after integer division.
  EXPECT_EQ(ProbeCaps(dc, PHYSICALOFFSETX), 100 * 125 / 1000);
  ProbeDeleteDC(dc);

  // Without a device mode the printer's own default (none here: A4, 300 dpi).
  dc = ProbeCreateDC(nullptr, g_printer.c_str(), nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(ProbeCaps(dc, LOGPIXELSY), 300);
  EXPECT_EQ(ProbeCaps(dc, BITSPIXEL), 24);
  ProbeDeleteDC(dc);
}

TEST_F(Driver9x, OtherDcsGoOnToGdi) {
  HDC dc = ProbeCreateDC("DISPLAY", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(ProbeCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
  RECT band;
  // GDI answers zero or less for an escape that a display DC does not support.
  EXPECT_LE(ProbeEscape(dc, print9x::kEscapeNextBand, 0, nullptr, &band), 0);
  EXPECT_TRUE(ProbeDeleteDC(dc));
  EXPECT_EQ(ProbeCreateDC(nullptr, "No such printer at all", nullptr), nullptr);
  // Attaching again changes nothing.
  EXPECT_TRUE(Driver9xAttachTree(GetModuleHandleA(nullptr)));
  Driver9xCounters counters;
  Driver9xGetCounters(&counters);
  EXPECT_EQ(counters.dcsCreated, 0u);
}

TEST_F(Driver9x, FixedBufferAndDataEscape) {
  Wow wow;
  const EXTDEVMODE dm = DevMode(24, false, 50);
  HDC dc = ProbeCreateDC(nullptr, g_printer.c_str(), Dm(dm));
  ASSERT_NE(dc, nullptr);
  DWORD size = 4096, address = 0;
  // The wanted size goes in and the 16:16 address comes out, 4 bytes each way.
  ASSERT_GT(ProbeExtEscape(dc, print9x::kEscapeAllocFixedBuffer, 4, reinterpret_cast<LPCSTR>(&size), 4,
                           reinterpret_cast<LPSTR>(&address)), 0);
  ASSERT_NE(address, 0u);
  BYTE* flat = static_cast<BYTE*>(wow.fix(address, 4096, TRUE));
  ASSERT_NE(flat, nullptr);
  // Writes to the last byte, so a mapping shorter than the requested size would fault here.
  memset(flat, 0x5A, 4096);
  wow.unfix(address);
  Driver9xCounters counters;
  Driver9xGetCounters(&counters);
  EXPECT_EQ(counters.fixedBuffers, 1u);
  EXPECT_GT(ProbeExtEscape(dc, print9x::kEscapeFreeFixedBuffer, 4, reinterpret_cast<LPCSTR>(&address), 0,
                           nullptr), 0);
  EXPECT_EQ(ProbeExtEscape(dc, print9x::kEscapeFreeFixedBuffer, 4, reinterpret_cast<LPCSTR>(&address), 0,
                           nullptr), 0);  // freed once only
  Driver9xGetCounters(&counters);
  EXPECT_EQ(counters.fixedBuffers, 0u);

  // Printer data outside a document has nowhere to go: nothing is taken.
  const BYTE some[16] = {};
  EXPECT_EQ(ProbeExtEscape(dc, print9x::kEscapeWriteData, sizeof some, reinterpret_cast<LPCSTR>(some), 0, nullptr),
            0);
  ProbeDeleteDC(dc);
}

// Catches: printer data kept by the driver instead of sent to the port,
// more than 65,520 bytes taken at a call, bytes lost or repeated.
TEST_F(Driver9x, DataEscapeSendsADocumentsDataToThePort) {
  ASSERT_TRUE(InstallCaptureMonitor());
  CapturePrinters printers;
  const CapturePrinter p = printers.Make({L"Driver9x data", L"DRIVER9XDATA"});
  ASSERT_FALSE(p.name.empty());
  const std::string printer(p.name.begin(), p.name.end());
  HDC dc = ProbeCreateDC(nullptr, printer.c_str(), nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(ProbeStartDoc(dc, "Driver9x data"), 0);
  // More than one call can take, so the rest has to be sent by a second call.
  std::vector<BYTE> data(70000);
  // The values repeat only every 256 bytes, and 65,520 is not a multiple of 256, so continuing at
  // a wrong place changes the data.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  // 70,000 does not fit a WORD and becomes 4,464; the full length reaches the escape through its
  // size argument.
  WORD taken = static_cast<WORD>(data.size());
  EXPECT_EQ(ProbeExtEscape(dc, print9x::kEscapeWriteData, static_cast<int>(data.size()),
                           reinterpret_cast<LPCSTR>(data.data()), 2, reinterpret_cast<LPSTR>(&taken)),
            65520);
  EXPECT_EQ(taken, 65520);
  EXPECT_EQ(ProbeExtEscape(dc, print9x::kEscapeWriteData, 70000 - 65520,
                           reinterpret_cast<LPCSTR>(data.data() + 65520), 2, reinterpret_cast<LPSTR>(&taken)),
            70000 - 65520);
  EXPECT_EQ(taken, 70000 - 65520);
  EXPECT_GT(ProbeEndDoc(dc), 0);
  ProbeDeleteDC(dc);
  // Shut down before the capture file is read, so that the job's output is complete.
  ShutdownSpooler();
  EXPECT_TRUE(ReadFileBytes(p.capture) == std::string(data.begin(), data.end()));
  // Larger than the data, so that bytes logged twice would show in the returned count.
  std::vector<BYTE> log(80000);
  // The DC is deleted by now; its handle serves only as the key to the log.
  ASSERT_EQ(Driver9xOutputLog(dc, log.data(), static_cast<DWORD>(log.size())), 70000u);
  log.resize(70000);
  EXPECT_EQ(log, data);
  printers.RemoveAll();
}

TEST_F(Driver9x, BandFaults) {
  struct Case {
    DWORD fault;
    const char* what;
  } const cases[] = {{kDriver9xWrongBandNumber, "number"}, {kDriver9xNullAddress, "address"},
                     {kDriver9xOversizeRect, "rectangle"}};
  for (const Case& c : cases) {
    // Set before the DC is created, so the fault covers the page's first band.
    Driver9xSetFault(c.fault);
    const EXTDEVMODE dm = DevMode(24, false, 50);
    HDC dc = ProbeCreateDC(nullptr, g_printer.c_str(), Dm(dm));
    ASSERT_NE(dc, nullptr);
    ProbeStartPage(dc);
    RECT band;
    BandInfo info;
    ProbeEscape(dc, print9x::kEscapeNextBand, 0, nullptr, &band);
    ASSERT_GT(ProbeEscape(dc, print9x::kEscapeGetBandInfo, 0, nullptr, &info), 0);
    if (c.fault == kDriver9xWrongBandNumber) {
      // This is the first band, so a right answer would be 1.
      EXPECT_EQ(info.bandNumber & 0xFFFF, 2u) << c.what;
    } else if (c.fault == kDriver9xNullAddress) {
      EXPECT_EQ(info.address16, 0u) << c.what;
    } else {
      EXPECT_GT(info.bottom, ProbeCaps(dc, VERTRES)) << c.what;
    }
    ProbeDeleteDC(dc);
  }
}

// Eight header bytes, type then size, and a body filled with the type's low byte. The buffer never
// gets shorter than the header, so a size below 8 makes a malformed record that can still be read
// in full.
std::vector<BYTE> Record(DWORD type, DWORD size) {
  std::vector<BYTE> r(size >= 8 ? size : 8, static_cast<BYTE>(type));
  memcpy(r.data(), &type, 4);
  memcpy(r.data() + 4, &size, 4);
  return r;
}

TEST_F(Driver9x, SpoolStreamConsumesWholeRecords) {
  std::vector<BYTE> stream;
  for (auto r : {Record(1, 8), Record(2, 16)}) stream.insert(stream.end(), r.begin(), r.end());
  std::vector<BYTE> partial = Record(3, 20);
  // Ten of the record's 20 bytes: its header is complete but its body is not.
  stream.insert(stream.end(), partial.begin(), partial.begin() + 10);  // the rest comes later

  char* name = g_printer.data();
  DWORD count = static_cast<DWORD>(stream.size());
  HDC dc = ProbePlaySpoolStream(name, nullptr, reinterpret_cast<LPSTR>(stream.data()), 77, &count, nullptr);
  ASSERT_NE(dc, nullptr);
  // The count goes in as the 34 bytes offered and comes back as the bytes used: the whole records
  // of 8 and 16.
  EXPECT_EQ(count, 24u);
  // The left-over bytes offered again with the rest of the record.
  std::vector<BYTE> rest(partial.begin(), partial.end());
  count = static_cast<DWORD>(rest.size());
  // Passing the DC back in continues the same playback, and the same handle must return.
  EXPECT_EQ(ProbePlaySpoolStream(name, nullptr, reinterpret_cast<LPSTR>(rest.data()), 77, &count, dc), dc);
  EXPECT_EQ(count, 20u);
  std::vector<BYTE> log(100);
  // 24 bytes from the first call and 20 from the second: the ten bytes offered twice are logged
  // once.
  ASSERT_EQ(Driver9xSpoolStreamLog(77, log.data(), 100), 44u);
  EXPECT_EQ(memcmp(log.data(), stream.data(), 24), 0);
  EXPECT_EQ(memcmp(log.data() + 24, partial.data(), 20), 0);

  // A record claiming less than its own header is refused.
  std::vector<BYTE> broken = Record(4, 4);
  count = 8;
  // Cleared first, so the error checked below can only come from this call.
  SetLastError(0);
  EXPECT_EQ(ProbePlaySpoolStream(name, nullptr, reinterpret_cast<LPSTR>(broken.data()), 77, &count, dc), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));

  // The end of the playback deletes the DC.
  EXPECT_EQ(ProbePlaySpoolStream(nullptr, nullptr, nullptr, 0, nullptr, dc), nullptr);
  EXPECT_FALSE(ProbeDeleteDC(dc));
}

TEST_F(Driver9x, SpoolStreamFaults) {
  char* name = g_printer.data();
  std::vector<BYTE> record = Record(1, 8);
  DWORD count = 8;
  Driver9xSetFault(kDriver9xPlayNullDc);
  EXPECT_EQ(ProbePlaySpoolStream(name, nullptr, reinterpret_cast<LPSTR>(record.data()), 5, &count, nullptr),
            nullptr);
  Driver9xSetFault(kDriver9xPlayOverCount);
  HDC dc = ProbePlaySpoolStream(name, nullptr, reinterpret_cast<LPSTR>(record.data()), 5, &count, nullptr);
  ASSERT_NE(dc, nullptr);
  // One more than the 8 bytes offered, the impossible count this fault is meant to report.
  EXPECT_EQ(count, 9u);
  // Ends the playback, which also deletes the DC.
  ProbePlaySpoolStream(nullptr, nullptr, nullptr, 0, nullptr, dc);
}

}  // namespace
