// The imaging interface's output without an output callback, as a caller
// that hands it a device context has it: the printer data goes to the
// Windows 9x printer driver through escape 15002 on that context, in pieces
// of at most 65,520 bytes, and the driver sends it to the printer's port.
// The driver is its stand-in, attached to this program and the back end; the
// port a capture port.
#include <gtest/gtest.h>
#include <windows.h>

#include <winspool.h>

#include <string>
#include <vector>

#include "backend/cvvjcc32/test/driver_calls.h"
#include "backend/cvvjcc32/test/inkcart_double.h"
#include "backend/cvvjcc32/test/test_support.h"
#include "backend/imaging/imaging_library.h"
#include "device/printstream/print_stream_decoder.h"
#include "platform/driver9x/driver9x_testing.h"
#include "platform/spooler/testing/processor_testing.h"
#include "platform/spooler/testing/spooler_testing.h"

using namespace spooler_testing;

namespace {

using StartJobFn = void*(WINAPI*)(int, HDC, EXTDEVMODE*, IPCOutputCallback, void*);
using StartPageFn = BOOL(WINAPI*)(void*, int, int);
using OutputBandFn = BOOL(WINAPI*)(void*, const RECT*, const BYTE*, BOOL);
using EndPageFn = BOOL(WINAPI*)(void*);

// Rows of pixels that do not repeat, so the print data of a row is about
// three bytes a pixel.
std::vector<BYTE> Speckled(DWORD width, DWORD rows) {
  const DWORD stride = (width * 3 + 3) & ~3u;
  std::vector<BYTE> bits(stride * rows, 0xFF);
  DWORD seed = 12345;
  for (DWORD r = 0; r < rows; ++r)
    for (DWORD i = 0; i < width * 3; ++i) {
      seed = seed * 1103515245u + 12345u;
      bits[r * stride + i] = static_cast<BYTE>(seed >> 16);
    }
  return bits;
}

// Catches: print data lost, repeated or reordered on its way through the
// escape (a piece over 65,520 bytes, a short piece not offered again), and
// a driver that keeps the data instead of sending it to the port.
TEST(EscapeOutput, EveryByteReachesThePortOnceInOrder) {
  InstallImagingLibraries();
  InkDoubleReset();
  ASSERT_TRUE(InstallCaptureMonitor());
  CapturePrinters printers;
  const CapturePrinter printer = printers.Make({L"Escape output printer", L"ESCAPE"});
  ASSERT_FALSE(printer.name.empty());

  HMODULE backEnd = LoadLibraryA("CVVJcc32.dll");
  ASSERT_NE(backEnd, nullptr);
  ASSERT_TRUE(Driver9xAttach(GetModuleHandleA(nullptr)));
  ASSERT_TRUE(Driver9xAttach(backEnd));
  const auto startJob = Proc<StartJobFn>(backEnd, "_IPCStartJob@20");
  const auto startPage = Proc<StartPageFn>(backEnd, "_IPCStartPage@12");
  const auto outputBand = Proc<OutputBandFn>(backEnd, "_IPCOutputBand@16");
  const auto endPage = Proc<EndPageFn>(backEnd, "_IPCEndPage@4");
  const auto endJob = Proc<EndJobFn>(backEnd, "_IPCEndJob@8");
  ASSERT_TRUE(startJob && startPage && outputBand && endPage && endJob);

  // A page of three rows whose print data passes 65,520 bytes a row.
  constexpr DWORD kWidth = 24000, kRows = 3;
  const std::vector<BYTE> bits = Speckled(kWidth, kRows);
  EXTDEVMODE settings = MakeSettings(kWidth, kRows, 24);
  auto print = [&](HDC dc, IPCOutputCallback callback, void* context) {
    void* ipc = startJob(1, dc, &settings, callback, context);
    ASSERT_NE(ipc, nullptr);
    EXPECT_TRUE(startPage(ipc, 0, 0));
    const RECT band = {0, 0, LONG(kWidth), LONG(kRows)};
    EXPECT_TRUE(outputBand(ipc, &band, bits.data(), TRUE));
    EXPECT_TRUE(endPage(ipc));
    EXPECT_TRUE(endJob(ipc, FALSE));
  };
  // What the imaging library makes of the page, handed straight to a callback.
  OutputCollector made;
  print(nullptr, OutputCollector::Callback, &made);
  ASSERT_GT(made.bytes.size(), 3 * 65520u);

  HDC dc = CreateDCA(nullptr, std::string(printer.name.begin(), printer.name.end()).c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << "the driver stand-in makes no device context";
  DOCINFOA doc = {sizeof doc, "Escape output", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &doc), 0);
  print(dc, nullptr, nullptr);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  ShutdownSpooler();
  const std::string atPort = ReadFileBytes(printer.capture);
  EXPECT_EQ(atPort.size(), made.bytes.size());
  EXPECT_TRUE(atPort == std::string(made.bytes.begin(), made.bytes.end()));
  printstream::DecodedJob job;
  std::string error;
  ASSERT_TRUE(printstream::DecodeOneJob(atPort.data(), atPort.size(), &job, &error)) << error;
  ASSERT_EQ(job.pages.size(), 1u);
  EXPECT_EQ(job.pages[0].width, kWidth);
  EXPECT_EQ(job.pages[0].height, kRows);

  FreeLibrary(backEnd);
  printers.RemoveAll();
}

}  // namespace
