/*
 * Prepares what the back end's tests feed into a job and takes in what the job sends out. The
 * libraries are copied to the folder the interface loads from, so this has to come before a job
 * starts. The device mode and the pixel rows must be made with the same width, and the collector's
 * callback appends each block so that the stream can be decoded as one piece.
 */
#include "backend/cvvjcc32/test/test_support.h"

#include <gtest/gtest.h>

#include "backend/cvvjcc32/test/install_file.h"
#include "backend/imaging/ipc_interface.h"

std::string InstallImagingLibraries() {
  char folder[MAX_PATH];
  EXPECT_TRUE(ImagingFolder(folder, sizeof folder));
  // The result is not looked at: the call also fails when the folder is already there.
  CreateDirectoryA(folder, nullptr);
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string bin(self, n);
  bin = bin.substr(0, bin.find_last_of('\\') + 1);
  for (const char* name : {kImagingLibraryName, kColorLibraryName}) {
    std::string to = std::string(folder) + name;
    EXPECT_TRUE(InstallFileIfDifferent(bin + name, to)) << to;
  }
  return folder;
}

EXTDEVMODE MakeSettings(DWORD width, DWORD height, DWORD bitsPerPel) {
  EXTDEVMODE dm = {};
  strcpy(dm.dmPublic.dmDeviceName, "Backend Test Printer");
  dm.dmPublic.dmSize = kExtDevModePublicSize;
  dm.dmPublic.dmDriverExtra = kExtDevModeDriverExtra;
  dm.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPublic.dmPaperSize = DMPAPER_A4;
  dm.dmPublic.dmDefaultSource = 7;
  dm.dmPublic.dmColor = DMCOLOR_COLOR;
  dm.dmPublic.dmMediaType = 1;
  dm.dmPublic.dmBitsPerPel = bitsPerPel;
  dm.dmPublic.dmPelsWidth = width;
  dm.dmPublic.dmPelsHeight = height;
  dm.dmColorType = 3;
  dm.dmQuality = -2;
  dm.dmHalftone = 1;
  return dm;
}

DWORD IPCAPI OutputCollector::Callback(void* context, const BYTE* data, DWORD size) {
  auto* self = static_cast<OutputCollector*>(context);
  self->bytes.insert(self->bytes.end(), data, data + size);
  // Returning the full size reports the whole block as taken.
  return size;
}

printstream::Decoder OutputCollector::Decode() const {
  printstream::Decoder decoder;
  EXPECT_TRUE(decoder.Feed(bytes.data(), bytes.size())) << decoder.Error();
  EXPECT_TRUE(decoder.Finish()) << decoder.Error();
  return decoder;
}

std::vector<BYTE> Rows24(DWORD width, const std::vector<DWORD>& colours) {
  // Rounds up to 4 bytes: 9 pixels are 27 bytes and take 28. The padding keeps the 0xFF fill.
  DWORD stride = (width * 3 + 3) & ~3u;
  std::vector<BYTE> bits(stride * colours.size(), 0xFF);
  for (size_t r = 0; r < colours.size(); ++r)
    for (DWORD x = 0; x < width; ++x) {
      BYTE* p = &bits[r * stride + x * 3];
      // Blue comes first in memory, so 0xA0FFFF is stored as FF FF A0.
      p[0] = BYTE(colours[r]);
      p[1] = BYTE(colours[r] >> 8);
      p[2] = BYTE(colours[r] >> 16);
    }
  return bits;
}
