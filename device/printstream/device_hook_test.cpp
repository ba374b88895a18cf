/*
 * Builds small print streams in memory, runs them through PrintReceivedJob and checks the register
 * totals, summary text and image files. Append frames single records, Job assembles them into a
 * stream, and RecordingContext collects the register additions. The one test covers a good job, a
 * cut one and foreign bytes, using a real folder that it removes at the end.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "device/printstream/device_hook.h"
#include "device/testing/device_folder.h"

using namespace printstream;

namespace {

// Writes tag, payload size and payload, with both numbers in memory byte order, which is how the
// decoder copies them back.
void Append(std::vector<uint8_t>& out, DWORD tag, const void* payload, DWORD size) {
  const uint8_t* head = reinterpret_cast<const uint8_t*>(&tag);
  out.insert(out.end(), head, head + 4);
  head = reinterpret_cast<const uint8_t*>(&size);
  out.insert(out.end(), head, head + 4);
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  out.insert(out.end(), p, p + size);
}

// A job of one page per ink set given, each page one row of `pixels` (B, G, R).
std::vector<uint8_t> Job(const std::vector<DWORD>& inkSets, const std::vector<BYTE>& pixels) {
  std::vector<uint8_t> out;
  JobRecord job = {};
  job.version = kStreamVersion;
  Append(out, kTagJob, &job, sizeof job);
  DWORD count = DWORD(pixels.size() / 3);
  for (size_t i = 0; i < inkSets.size(); ++i) {
    PageRecord page = {};
    page.page_number = DWORD(i + 1);
    page.settings.ink_set = inkSets[i];
    Append(out, kTagPage, &page, sizeof page);
    std::vector<BYTE> row(sizeof(RowHeader));
    // The row is sent as y = 1, so row 0 is missing and the page is two rows high: this is where
    // "3 x 2" in the summaries comes from.
    RowHeader h = {1, 0, count};
    memcpy(row.data(), &h, sizeof h);
    // The packed pixels must follow the row header, hence the vector that starts at exactly the
    // header's size.
    PackPixels(pixels.data(), count, row);
    Append(out, kTagRow, row.data(), DWORD(row.size()));
    PageEndRecord end = {};
    Append(out, kTagPageEnd, &end, sizeof end);
  }
  JobEndRecord end = {DWORD(inkSets.size())};
  Append(out, kTagJobEnd, &end, sizeof end);
  return out;
}

struct RecordingContext : simdevice::Device::JobContext {
  // Sums per register, and a register never added to has no entry, so comparing whole maps also
  // catches unexpected additions.
  std::map<uint16_t, uint32_t> added;
  void AddToRegister(uint16_t reg, uint32_t delta) override { added[reg] += delta; }
};

// A file that cannot be opened reads as empty text, which then fails the comparison in the test.
std::string ReadText(const std::string& path) {
  std::string text;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
  }
  return text;
}

TEST(DeviceHook, PagesBecomeImagesAndDotsByColour) {
  std::string folder = simdevice::UseDeviceFolder("printstream_hook");
  // The hook only opens files, so the folder has to exist before the job is printed.
  CreateDirectoryA(folder.c_str(), nullptr);

  // Black, light cyan, full cyan.
  std::vector<BYTE> pixels = {0, 0, 0, 0xFF, 0xFF, 0xA0, 0xFF, 0xFF, 0x00};
  simdevice::ReceivedJob job{7, true, Job({2, 3}, pixels)};
  RecordingContext device;
  PrintReceivedJob(job, device);

  // Page 1 (colour and black): cyan 1, black 1. Page 2 (photo): cyan 1,
  // photo cyan 1, photo black 1.
  std::map<uint16_t, uint32_t> expected = {{kRegPrintedDotsFirst + 0, 2},
                                           {kRegPrintedDotsFirst + 3, 1},
                                           {kRegPrintedDotsFirst + 4, 1},
                                           {kRegPrintedDotsFirst + 6, 1}};
  // Full cyan prints a cyan dot on both pages, so register 0x0480 gets 2. Light cyan gives a dot
  // only on the photo page, and black goes to 0x0483 on page 1 but to 0x0486 on page 2.
  EXPECT_EQ(device.added, expected);
  std::string summary = ReadText(folder + "\\job-0007-print.txt");
  EXPECT_EQ(summary,
            "page 1 3 x 2 ink set 2 dots 1 0 0 1 0 0 0\n"
            "page 2 3 x 2 ink set 3 dots 1 0 0 0 1 0 1\n");
  for (const char* page : {"\\job-0007-page-1.bmp", "\\job-0007-page-2.bmp"}) {
    std::string path = folder + page;
    // Loading through Windows checks that the headers and pixel data form a usable bitmap, not
    // just that a file exists.
    HBITMAP bmp = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    EXPECT_NE(bmp, nullptr) << path;
    if (bmp) DeleteObject(bmp);
    DeleteFileA(path.c_str());
  }

  // A damaged job is said so in the summary; its whole pages still print.
  std::vector<uint8_t> cut = Job({2}, pixels);
  // The cut falls in the job-end record, after the page has ended. The incomplete record stays in
  // the decoder's buffer, which makes Finish return false.
  cut.resize(cut.size() - 3);
  simdevice::ReceivedJob broken{8, false, cut};
  RecordingContext other;
  PrintReceivedJob(broken, other);
  summary = ReadText(folder + "\\job-0008-print.txt");
  EXPECT_NE(summary.find("page 1 3 x 2"), std::string::npos) << summary;
  EXPECT_NE(summary.find("damaged stream"), std::string::npos) << summary;
  // Bytes of another kind (a raw maintenance page) leave no trace.
  simdevice::ReceivedJob raw{9, true, {0x1B, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
  RecordingContext untouched;
  PrintReceivedJob(raw, untouched);
  EXPECT_TRUE(untouched.added.empty());
  EXPECT_EQ(GetFileAttributesA((folder + "\\job-0009-print.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA((folder + "\\job-0007-print.txt").c_str());
  DeleteFileA((folder + "\\job-0008-print.txt").c_str());
  DeleteFileA((folder + "\\job-0008-page-1.bmp").c_str());
  // Windows removes only empty directories, so the files have to be deleted first.
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
