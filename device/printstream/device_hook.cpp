/*
 * Turns a received print job into page images, a text summary and register totals.
 * PrintReceivedJob decodes the whole job first, then handles each page in turn, with
 * PageDotsByColour translating the decoder's dot slots into register order before they are summed.
 */
#include "device/printstream/device_hook.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "device/printstream/print_stream_decoder.h"

namespace printstream {

void PageDotsByColour(const DecodedPage& page, uint32_t colours[7]) {
  for (int i = 0; i < 7; ++i) colours[i] = 0;
  colours[0] = page.dots[0];
  colours[1] = page.dots[1];
  colours[2] = page.dots[2];
  // The meaning of slots 3 to 5 depends on the ink set. With set 3, slot 3 is photo black and goes
  // to colour 6; otherwise it is black and goes to colour 3.
  if (page.header.settings.ink_set == 3) {
    colours[6] = page.dots[3];  // photo black
    colours[5] = page.dots[4];  // photo magenta
    colours[4] = page.dots[5];  // photo cyan
  } else {
    colours[3] = page.dots[3];
  }
}

void PrintReceivedJob(const simdevice::ReceivedJob& job, simdevice::Device::JobContext& device) {
  // Data that does not begin with a job record is not this stream (a raw
  // maintenance page, a test's own bytes): nothing to print from it here.
  if (job.bytes.size() < kRecordHeaderSize || memcmp(job.bytes.data(), &kTagJob, 4) != 0) return;
  Decoder decoder;
  // The result is not needed here: pages decoded before any damage stay in Jobs(), and Finish
  // reports the damage below.
  decoder.Feed(job.bytes.data(), job.bytes.size());
  std::string folder = simdevice::Device::FolderFromEnvironment();
  char prefix[32];
  snprintf(prefix, sizeof prefix, "\\job-%04d", job.number);
  std::string summary;
  uint32_t total[7] = {};
  // Counts across all jobs in the stream, so pages of a second job do not reuse file names.
  int pageNumber = 0;
  for (const DecodedJob& decoded : decoder.Jobs()) {
    for (const DecodedPage& page : decoded.pages) {
      ++pageNumber;
      char name[48];
      snprintf(name, sizeof name, "%s-page-%d.bmp", prefix, pageNumber);
      std::string path = folder + name;
      WritePageBmp(page, std::wstring(path.begin(), path.end()));
      uint32_t colours[7];
      PageDotsByColour(page, colours);
      for (int i = 0; i < 7; ++i) total[i] += colours[i];
      char line[200];
      snprintf(line, sizeof line, "page %d %lu x %lu ink set %lu dots %u %u %u %u %u %u %u%s\n", pageNumber,
               page.width, page.height, page.header.settings.ink_set, colours[0], colours[1], colours[2],
               colours[3], colours[4], colours[5], colours[6], page.ended ? "" : " not ended");
      summary += line;
    }
  }
  // A stream that stops inside a record also ends up here, with an empty Error() text.
  if (!decoder.Finish()) summary += "damaged stream: " + decoder.Error() + "\n";
  // Colours without dots cause no register call at all; photo black, index 6, goes to 0x0486.
  for (int i = 0; i < 7; ++i)
    if (total[i]) device.AddToRegister(uint16_t(kRegPrintedDotsFirst + i), total[i]);
  std::string path = folder + prefix + "-print.txt";
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(summary.data(), 1, summary.size(), f);
    fclose(f);
  }
}

}  // namespace printstream

void InstallPrintStreamHook() { simdevice::Device::SetJobFinishedHook(printstream::PrintReceivedJob); }
