// Decodes a file of print data (as the imaging library stand-in writes it)
// into one BMP file a page and prints each page's dot counts.
//   printstream_decode <stream file> <output prefix>
// Pages are written as <prefix>-<job>-<page>.bmp, counted from 1.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device/printstream/print_stream_decoder.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: printstream_decode <stream file> <output prefix>\n");
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "cannot open the stream file (error %lu)\n", GetLastError());
    return 1;
  }
  printstream::Decoder decoder;
  std::vector<BYTE> block(65536);
  DWORD read = 0;
  while (ReadFile(file, block.data(), DWORD(block.size()), &read, nullptr) && read > 0)
    decoder.Feed(block.data(), read);
  CloseHandle(file);
  int result = decoder.Finish() ? 0 : 1;
  if (result) fprintf(stderr, "damaged stream: %s\n", decoder.Error().c_str());
  int jobNumber = 0;
  for (const printstream::DecodedJob& job : decoder.Jobs()) {
    ++jobNumber;
    int pageNumber = 0;
    for (const printstream::DecodedPage& page : job.pages) {
      ++pageNumber;
      std::wstring name = std::wstring(argv[2]) + L"-" + std::to_wstring(jobNumber) + L"-" +
                          std::to_wstring(pageNumber) + L".bmp";
      bool written = printstream::WritePageBmp(page, name);
      printf("job %d page %d: %lu x %lu pixels, ink set %lu, dots C %lu M %lu Y %lu K %lu "
             "Lm %lu Lc %lu%s%s\n",
             jobNumber, pageNumber, page.width, page.height, page.header.settings.ink_set, page.dots[0],
             page.dots[1], page.dots[2], page.dots[3], page.dots[4], page.dots[5],
             page.ended ? "" : " (not ended)", written ? "" : " (no image written)");
    }
  }
  return result;
}
