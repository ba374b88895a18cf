// Shared pieces of the back end's tests: the imaging libraries installed
// where the interface looks for them, device modes, and output collection.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "backend/imaging/imaging_library.h"
#include "common/devmode.h"
#include "device/printstream/print_stream_decoder.h"

// Copies the imaging and colour library stand-ins from the tests' folder into
// the folder the interface loads them from; returns that folder.
std::string InstallImagingLibraries();

// A 618-byte device mode for a portrait colour page of width x height pixels
// at the given depth.
EXTDEVMODE MakeSettings(DWORD width, DWORD height, DWORD bitsPerPel);

struct OutputCollector {
  std::vector<BYTE> bytes;
  static DWORD IPCAPI Callback(void* context, const BYTE* data, DWORD size);
  // Decodes everything collected; fails the test when the stream is damaged.
  printstream::Decoder Decode() const;
};

// 24-bit rows of the given colours (0xRRGGBB), each padded to 4 bytes.
std::vector<BYTE> Rows24(DWORD width, const std::vector<DWORD>& colours);
