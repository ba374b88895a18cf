// The driver's entries, its device and its surface, played by the engine
// stand-in's host.
#include <gtest/gtest.h>

#include "graphics/device.h"
#include "graphics/grx_runtime.h"
#include "graphics/hooks.h"
#include "graphics/tests/recording_backend.h"
#include "graphics/tests/test_support.h"

namespace {

// The high word of the version decides: 0x1FFFF is refused, 0x2FFFF is answered as 0x20000, and
// 0x50001 falls back to 0x30000. The structure size counts as well, since 11 bytes are refused at
// a version that passes with 12.
TEST(DriverEntry, EnableDriverByEngineVersion) {
  struct Case {
    ULONG version, cj;
    BOOL ok;
    ULONG driverVersion, hooks;
  } cases[] = {
      {0x10000, 12, FALSE, 0, 0},       {0x1FFFF, 12, FALSE, 0, 0},       {0x20000, 11, FALSE, 0, 0},
      {0x20000, 12, TRUE, 0x20000, 26}, {0x2FFFF, 12, TRUE, 0x20000, 26}, {0x30000, 12, TRUE, 0x30000, 31},
      {0x50001, 16, TRUE, 0x30000, 31},
  };
  for (const Case& c : cases) {
    DRVENABLEDATA data = {};
    EXPECT_EQ(DrvEnableDriver(c.version, c.cj, &data), c.ok) << std::hex << c.version;
    if (!c.ok) continue;
    EXPECT_EQ(data.iDriverVersion, c.driverVersion);
    EXPECT_EQ(data.c, c.hooks);
    // Both engine versions get the same table pointer and differ only in the count, 26 or 31. An
    // entry meant for the newer engines therefore has to stay behind the first 26.
    EXPECT_EQ(data.pdrvfn, GrxDrvFnTable);
  }
  // The older engine's 26 entries end with DrvRealizeBrush; the newer ones follow.
  EXPECT_EQ(GrxDrvFnTable[0].iFunc, ULONG(INDEX_DrvDisableDriver));
  EXPECT_EQ(GrxDrvFnTable[25].iFunc, ULONG(INDEX_DrvRealizeBrush));
  EXPECT_EQ(GrxDrvFnTable[30].iFunc, ULONG(INDEX_DrvStretchBltROP));
}

// A buffer of 3 bytes is refused, yet the needed size still comes back as 4, so a caller can retry
// with the right size. Query 2 fails even with a buffer that is large enough.
TEST(DriverEntry, QueryDriverInfoAnswersUserModeOnly) {
  DWORD value = 0, needed = 0;
  EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &value, 4, &needed));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(needed, 4u);
  // Both values are cleared so that the error code and the size checked below can only come from
  // the next call.
  SetLastError(0);
  needed = 0;
  EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &value, 3, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 4u);
  EXPECT_FALSE(DrvQueryDriverInfo(2, &value, 4, &needed));
}

// The two sizes must match as a pair: 264 with 296 selects the short form, and at least 304 with
// 300 the long one. Mixed pairs such as 300/296 and 264/300 are refused, as is 263, one byte below
// the short form.
TEST(DriverDevice, FillDeviceCapsTakesTheShortOrTheLongForm) {
  struct Case {
    ULONG caps, info;
    bool ok, newer;
  } cases[] = {{264, 296, true, false}, {304, 300, true, true}, {400, 400, true, true},
               {300, 296, false, false}, {263, 296, false, false}, {264, 300, false, false}};
  EXTDEVMODEW dm = MakeDevMode(100, 100, 24, 16777216, false);
  for (const Case& c : cases) {
    // The 0xAB fill marks bytes the driver has not written, which the check past the end of the
    // copied form relies on.
    std::vector<BYTE> caps(c.caps, 0xAB), info(c.info, 0xAB);
    DHPDEV pdev = DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(&dm), nullptr, 0, nullptr, c.caps,
                                reinterpret_cast<ULONG*>(caps.data()), c.info, reinterpret_cast<DEVINFO*>(info.data()),
                                nullptr, nullptr, nullptr);
    EXPECT_EQ(pdev != nullptr, c.ok) << c.caps << "/" << c.info;
    if (!pdev) continue;
    auto* device = reinterpret_cast<CDGrxDevice*>(pdev);
    EXPECT_EQ((device->m_DevMode.dmGraphicsBlock.dgFlags & kGraphicsNewerEngineSizes) != 0, c.newer);
    const ULONG copied = c.newer ? 304 : 264;
    EXPECT_EQ(reinterpret_cast<GDIINFO*>(caps.data())->ulHorzRes, 100u);
    // Only the 400-byte case has room beyond its form: 304 bytes are copied, so byte 304 must
    // still hold the fill. In the exact-size cases this index would lie outside the vector.
    if (c.caps > copied) {
      EXPECT_EQ(caps[copied], 0xAB) << "copied past the form";
    }
    // The DEVINFO handed back names the device palette.
    EXPECT_NE(reinterpret_cast<DEVINFO*>(info.data())->hpalDefault, nullptr);
    DrvDisablePDEV(pdev);
  }
}

// The buffers have the long-form sizes that the previous test shows to be accepted, which leaves
// the 16 bytes of driver data as the reason for the refusal.
TEST(DriverDevice, ShortDeviceModeIsRefused) {
  EXTDEVMODEW dm = MakeDevMode(100, 100, 24, 16777216, false);
  dm.dmPublic.dmDriverExtra = 16;
  std::vector<BYTE> caps(304), info(300);
  EXPECT_EQ(DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(&dm), nullptr, 0, nullptr, 304,
                          reinterpret_cast<ULONG*>(caps.data()), 300, reinterpret_cast<DEVINFO*>(info.data()), nullptr,
                          nullptr, nullptr),
            nullptr);
}

// Indexed devices read 0x80 as a grey level and widen it to 0x808080. The 24-bit device reads it
// as a colour and swaps its outer bytes, giving 0x800000.
TEST(DriverDevice, PaletteFollowsTheColourCount) {
  struct Case {
    ULONG colors, bpp;
    bool indexed;
    DWORD mapped0x80;  // what MapColor makes of 0x80
  } cases[] = {{2, 1, true, 0x808080}, {256, 8, true, 0x808080}, {16777216, 24, false, 0x800000}};
  for (const Case& c : cases) {
    EXTDEVMODEW dm = MakeDevMode(64, 64, c.bpp, c.colors, false);
    // The device is built in raw memory from GrxAlloc, without a constructor or destructor. Init
    // has to come before any use, and Release before GrxFree.
    auto* device = static_cast<CDGrxDevice*>(GrxAlloc(sizeof(CDGrxDevice)));
    ASSERT_TRUE(device->Init(&dm, nullptr));
    EXPECT_EQ((device->m_ColorFlags & kColorIndexed) != 0, c.indexed) << c.colors;
    EXPECT_EQ(device->m_FillByte, 0xFF);
    HPALETTE palette = device->DevInfo()->hpalDefault;
    ASSERT_NE(palette, nullptr);
    ULONG entries[256] = {};
    ULONG mode = 0;
    ULONG count = HostPaletteColors(palette, &mode, entries, 256);
    if (c.colors == 2) {
      EXPECT_EQ(count, 2u);
      EXPECT_EQ(entries[0], 0u);
      EXPECT_EQ(entries[1], 0xFFFFFFu);
    } else if (c.colors == 256) {
      EXPECT_EQ(count, 256u);
      EXPECT_EQ(entries[0x80], 0x808080u);
      EXPECT_EQ(entries[255], 0xFFFFFFu);
    } else {
      EXPECT_EQ(mode, ULONG(PAL_BGR));
    }
    EXPECT_EQ(device->MapColor(0x80), c.mapped0x80);
    device->Release();
    GrxFree(device);
  }
}

// With 24 bits the red and blue bytes trade places, so 0x00123456 becomes 0x00563412. Black and
// white come out unchanged and keep the black-and-white flag, while any other plain colour in the
// table clears it. Values outside the plain range, 0x01000007 and index 300 of 256, pass through
// unchanged and leave the flag alone.
TEST(DriverDevice, MapColor) {
  struct Case {
    ULONG colors;
    DWORD in, out;
    bool stillBlackWhite;
  } cases[] = {
      {16777216, 0x000000FF, 0x00FF0000, false}, {16777216, 0x00123456, 0x00563412, false},
      {16777216, 0, 0, true},                    {16777216, 0x00FFFFFF, 0x00FFFFFF, true},
      {16777216, 0x01000007, 0x01000007, true},  {256, 0x80, 0x808080, false},
      {256, 0xFF, 0xFFFFFF, true},               {256, 300, 300, true},
  };
  for (const Case& c : cases) {
    EXTDEVMODEW dm = MakeDevMode(8, 8, c.colors == 256 ? 8 : 24, c.colors, false);
    auto* device = static_cast<CDGrxDevice*>(GrxAlloc(sizeof(CDGrxDevice)));
    ASSERT_TRUE(device->Init(&dm, nullptr));
    // MapColor is expected to clear this flag or leave it, so it is set by hand first; otherwise
    // the rows that expect it to survive would depend on what Init leaves there.
    device->m_ColorFlags |= kColorBlackWhiteOnly;
    EXPECT_EQ(device->MapColor(c.in), c.out) << std::hex << c.in;
    EXPECT_EQ((device->m_ColorFlags & kColorBlackWhiteOnly) != 0, c.stillBlackWhite) << std::hex << c.in;
    device->Release();
    GrxFree(device);
  }
}

// Loads the driver afresh for each test and unloads it afterwards, so a test must disable its
// devices before it ends.
class DriverSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = LoadTestDriver();
    ASSERT_NE(driver_, nullptr);
  }
  void TearDown() override { HostUnloadDriver(driver_); }
  // Asks the driver itself for the band count, through its escape entry. The answer arrives twice,
  // as the return value and in the output buffer, and both must agree. The device needs an enabled
  // surface, because the call is made on it.
  ULONG BandCount(HostDevice* device) {
    using Escape = ULONG(APIENTRY*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
    auto escape = reinterpret_cast<Escape>(reinterpret_cast<void*>(HostDriverEntry(driver_, INDEX_DrvEscape)));
    // A value no case expects, so an escape that leaves the buffer untouched shows up as a
    // mismatch.
    DWORD count = 0xDEAD;
    ULONG answer = escape(HostSurface(device), 0x44000002, 0, nullptr, 4, &count);
    EXPECT_EQ(answer, count);
    return answer;
  }
  HostDriver* driver_ = nullptr;
};

// A band is as many whole rows as the budget holds: 1000000 / (2400 * 3) gives 138 rows, and 3300
// / 138 rounds up to 24 bands. Landscape pages are cut into columns in steps of four, so the
// smallest budget there is 4 * 3 * 2400 = 28800 bytes, giving 3300 / 4 = 825 bands. A page that
// fits whole reports 0 bands and an unbanded surface.
TEST_F(DriverSurface, BandGeometry) {
  struct Case {
    const char* name;
    ULONG w, h, bpp;
    bool landscape;
    DWORD bandSize;  // 0: no "BandSize" in the printer data
    bool ok;
    ULONG bands;
    LONG cx, cy;
  } cases[] = {
      {"portrait default budget", 2400, 3300, 24, false, 0, true, 6, 2400, 582},
      {"landscape default budget", 3300, 2400, 24, true, 0, true, 6, 580, 2400},
      {"page that fits", 600, 800, 24, false, 0, true, 0, 600, 800},
      {"BandSize from printer data", 2400, 3300, 24, false, 1000000, true, 24, 2400, 138},
      {"one bit", 2400, 3300, 1, false, 100000, true, 10, 2400, 333},
      {"budget below one row", 2400, 3300, 24, false, 7199, false, 0, 0, 0},
      {"budget below four columns", 3300, 2400, 24, true, 28799, false, 0, 0, 0},
      {"budget of four columns", 3300, 2400, 24, true, 28800, true, 825, 4, 2400},
      {"zero budget", 2400, 3300, 24, false, 0xFFFFFFFF, false, 0, 0, 0},
  };
  int printer = 100;
  for (const Case& c : cases) {
    // Each case gets its own handle, 101 and up, so a BandSize stored for one case cannot reach
    // the next.
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(++printer));
    FakePrinter& p = FakePrinters()[handle];
    p.dwords[L"NoBackEnd"] = 1;
    // The table uses 0 for a missing value, so a stored BandSize of zero needs a marker of its
    // own, 0xFFFFFFFF. The two differ: a missing value gives the default budget, a stored zero
    // makes the surface fail.
    if (c.bandSize == 0xFFFFFFFF) p.dwords[L"BandSize"] = 0;
    else if (c.bandSize) p.dwords[L"BandSize"] = c.bandSize;
    EXTDEVMODEW dm = MakeDevMode(c.w, c.h, c.bpp, c.bpp == 24 ? 16777216 : 2, true, c.landscape);
    HostDevice* device = EnableTestDevice(driver_, dm, handle);
    ASSERT_NE(device, nullptr) << c.name;
    EXPECT_EQ(HostEnableSurface(device) != FALSE, c.ok) << c.name;
    // After a refusal there is no surface to ask for bands or sizes, but the device exists and is
    // still disabled below.
    if (c.ok) {
      EXPECT_EQ(BandCount(device), c.bands) << c.name;
      EXPECT_EQ(HostSurfaceBanded(device) != FALSE, c.bands != 0) << c.name;
      EXPECT_EQ(HostSurface(device)->sizlBitmap.cx, c.cx) << c.name;
      EXPECT_EQ(HostSurface(device)->sizlBitmap.cy, c.cy) << c.name;
      EXPECT_EQ(HostSurfaceHooks(device), FLONG(0x1B)) << c.name;
    }
    HostDisableDevice(device);
  }
}

// Bands advance by their own height or width, 582 rows or 580 columns. A mirrored page runs from
// the right edge: 3300 - 580 = 2720 comes first, then 580 less each time down to 400. The last
// step would reach -180 and stops at 0 instead.
TEST_F(DriverSurface, BandOriginsOfAPage) {
  struct Case {
    bool landscape, mirror;
    std::vector<POINTL> origins;
  } cases[] = {
      {false, false, {{0, 0}, {0, 582}, {0, 1164}, {0, 1746}, {0, 2328}, {0, 2910}}},
      {true, false, {{0, 0}, {580, 0}, {1160, 0}, {1740, 0}, {2320, 0}, {2900, 0}}},
      {true, true, {{2720, 0}, {2140, 0}, {1560, 0}, {980, 0}, {400, 0}, {0, 0}}},
  };
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(90));
  FakePrinters()[handle].dwords[L"NoBackEnd"] = 1;
  for (const Case& c : cases) {
    EXTDEVMODEW dm = c.landscape ? MakeDevMode(3300, 2400, 24, 16777216, true, true)
                                 : MakeDevMode(2400, 3300, 24, 16777216, true);
    dm.dmColorBlock.dcMirror = c.mirror ? 1 : 0;
    HostDevice* device = EnableTestDevice(driver_, dm, handle);
    ASSERT_TRUE(HostEnableSurface(device));
    ASSERT_TRUE(HostStartDoc(device, L"bands", 1));
    HostPageItem fill = {kHostFill, {100, 100, 3000, 2000}, RGB(255, 0, 0)};
    ASSERT_TRUE(HostPrintPage(device, &fill, 1));
    std::vector<POINTL> origins(16);
    // The call returns how many origins it stored, and the vector shrinks to that. The size must
    // be asserted before the loop, which indexes the expected list by the same counter.
    origins.resize(HostBandOrigins(device, origins.data(), 16));
    ASSERT_EQ(origins.size(), c.origins.size());
    for (size_t i = 0; i < origins.size(); ++i) {
      EXPECT_EQ(origins[i].x, c.origins[i].x) << i;
      EXPECT_EQ(origins[i].y, c.origins[i].y) << i;
    }
    EXPECT_TRUE(HostEndDoc(device, 0));
    HostDisableDevice(device);
  }
}

// With the last argument of MakeDevMode false the page is recorded instead of banded, and the hook
// mask is 0x5FB where the banded surfaces above have 0x1B. Both colour depths must give the same
// mask.
TEST_F(DriverSurface, RecordSurfaceHooksEveryDrawingCall) {
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(91));
  for (ULONG bpp : {8u, 24u}) {
    EXTDEVMODEW dm = MakeDevMode(2400, 3300, bpp, bpp == 8 ? 256 : 16777216, false);
    HostDevice* device = EnableTestDevice(driver_, dm, handle);
    ASSERT_TRUE(HostEnableSurface(device));
    SURFOBJ* so = HostSurface(device);
    // The surface handle is the device pointer itself, so a drawing call can get from its surface
    // to the device without a lookup.
    EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(HostPdev(device)));
    EXPECT_EQ(so->iBitmapFormat, bpp == 24 ? ULONG(BMF_24BPP) : ULONG(BMF_8BPP));
    EXPECT_EQ(HostSurfaceHooks(device), FLONG(0x5FB));
    HostDisableDevice(device);
  }
}

// Fetches the log through the module's export, because the log lives in the back end's DLL.
// GetModuleHandleW does not load anything, so this gives null until a device has brought the back
// end in.
RecordedCalls* BackEndLog() {
  HMODULE module = GetModuleHandleW(L"RecordingBackEnd.dll");
  if (!module) return nullptr;
  auto calls = reinterpret_cast<RecordedCallsFunction>(reinterpret_cast<void*>(GetProcAddress(module, "RecordedBackEndCalls")));
  return calls ? calls() : nullptr;
}

// Two jobs of one process at once: each device has its own back-end context,
// bound to that device and fed that device's settings.
TEST_F(DriverSurface, EachDeviceHasItsOwnBackEndContext) {
  HANDLE printers[2] = {reinterpret_cast<HANDLE>(static_cast<INT_PTR>(201)),
                        reinterpret_cast<HANDLE>(static_cast<INT_PTR>(202))};
  HostDevice* devices[2];
  for (int i = 0; i < 2; ++i) {
    FakePrinters()[printers[i]].strings[L"BandDataProcessor"] = L"RecordingBackEnd.dll";
    EXTDEVMODEW dm = MakeDevMode(600, 800, 24, 16777216, true);
    devices[i] = EnableTestDevice(driver_, dm, printers[i]);
    ASSERT_NE(devices[i], nullptr);
    ASSERT_TRUE(HostEnableSurface(devices[i]));
  }
  RecordedCalls* log = BackEndLog();
  ASSERT_NE(log, nullptr);
  // Enabling the surfaces may already have logged calls, so what follows is counted from here.
  const LONG start = log->count;
  ASSERT_TRUE(HostStartDoc(devices[0], L"first", 1));
  ASSERT_TRUE(HostStartDoc(devices[1], L"second", 2));
  ASSERT_EQ(log->count, start + 2);
  // These refer to slots of the log itself and stay valid for the rest of the test, because
  // nothing resets the log in between.
  const RecordedCall& a = log->calls[start];
  const RecordedCall& b = log->calls[start + 1];
  EXPECT_STREQ(a.name, "settings");
  EXPECT_STREQ(b.name, "settings");
  EXPECT_NE(a.context, b.context);
  EXPECT_EQ(a.hdev, static_cast<void*>(devices[0]));
  EXPECT_EQ(a.printer, printers[0]);
  EXPECT_EQ(b.hdev, static_cast<void*>(devices[1]));
  EXPECT_EQ(b.printer, printers[1]);
  EXPECT_NE(a.devmode, b.devmode);

  // Closing the first job destroys its context only.
  HostEndDoc(devices[0], 0);
  HostDisableDevice(devices[0]);
  // Ending the job and disabling the device must add at least two calls, and the destruction of
  // the context must be the last of them.
  ASSERT_GE(log->count, start + 4);
  EXPECT_STREQ(log->calls[log->count - 1].name, "destroy");
  EXPECT_EQ(log->calls[log->count - 1].context, a.context);
  ASSERT_TRUE(HostStartDoc(devices[1], L"second again", 3));
  EXPECT_EQ(log->calls[log->count - 1].context, b.context);
  EXPECT_EQ(log->calls[log->count - 1].hdev, static_cast<void*>(devices[1]));
  HostEndDoc(devices[1], 0);
  HostDisableDevice(devices[1]);
  EXPECT_EQ(log->calls[log->count - 1].context, b.context);
  EXPECT_STREQ(log->calls[log->count - 1].name, "destroy");
}

// The back end is looked for only when the surface is enabled: the device itself is created
// without it, and must still be disabled after the failure.
TEST_F(DriverSurface, MissingBackEndFailsTheSurface) {
  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(203));
  FakePrinters()[printer].strings[L"BandDataProcessor"] = L"NoSuchBackEnd.dll";
  EXTDEVMODEW dm = MakeDevMode(600, 800, 24, 16777216, true);
  HostDevice* device = EnableTestDevice(driver_, dm, printer);
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(HostEnableSurface(device));
  HostDisableDevice(device);
}

}  // namespace
