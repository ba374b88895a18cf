// The print data stream that the imaging library stand-in writes and the
// simulated device reads (described in README.md beside this file).
// Both sides include this header: record tags, record sizes, the pixel
// packing and the rule that turns a pixel into ink dots.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace printstream {

inline constexpr DWORD Tag(char a, char b, char c, char d) {
  return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}

inline constexpr DWORD kTagJob = Tag('K', 'J', 'O', 'B');
inline constexpr DWORD kTagPage = Tag('K', 'P', 'A', 'G');
inline constexpr DWORD kTagRow = Tag('K', 'R', 'O', 'W');
inline constexpr DWORD kTagPageEnd = Tag('K', 'E', 'P', 'G');
inline constexpr DWORD kTagJobEnd = Tag('K', 'E', 'J', 'B');

inline constexpr DWORD kStreamVersion = 1;
inline constexpr DWORD kRecordHeaderSize = 8;  // tag, payload length
// No record payload is larger: a row of this many pixels packs into less.
inline constexpr DWORD kMaxRowPixels = 65536;
inline constexpr DWORD kMaxRecordPayload = 12 + kMaxRowPixels * 3 + kMaxRowPixels / 128 + 1;
// The device's end-of-job command, which ends every job's data after its
// job-end record (the language monitor waits for the device's end of a job
// that ends with it).
inline constexpr BYTE kDeviceJobEnd[8] = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};

#pragma pack(push, 1)
// The settings of the job block that a job and each page carry.
struct PrintSettings {
  DWORD paper_size;
  DWORD paper_type;
  DWORD paper_source;
  DWORD ink_set;
  DWORD color_quality;
  DWORD half_tone_algorithm;
  DWORD shingle_intent;
};
struct JobRecord {
  DWORD version;
  DWORD job_number;
  DWORD resolution;
  DWORD print_quality;
  PrintSettings settings;
  BYTE alignment[6];
  BYTE pad[2];
};
struct PageRecord {
  DWORD page_number;  // 1 for the job's first page
  PrintSettings settings;
  DWORD left_margin;
  DWORD top_margin;
};
struct RowHeader {  // followed by the packed pixels
  DWORD y;
  DWORD x;
  DWORD columns;
};
struct PageEndRecord {
  DWORD dots[6];  // the page's dots, in the job block's counter order
};
struct JobEndRecord {
  DWORD pages;
};
#pragma pack(pop)
static_assert(sizeof(JobRecord) == 52);
static_assert(sizeof(PageRecord) == 40);
static_assert(sizeof(RowHeader) == 12);
static_assert(sizeof(PageEndRecord) == 24);

// Pixels are three bytes in the order of the rendered bitmaps: blue, green,
// red. Packing works on whole pixels: a control byte n below 128 is followed
// by n + 1 literal pixels; n of 128 or more is followed by one pixel that
// stands n - 125 times (3 to 130).
inline void PackPixels(const BYTE* pixels, DWORD count, std::vector<BYTE>& out) {
  auto same = [&](DWORD a, DWORD b) {
    return pixels[a * 3] == pixels[b * 3] && pixels[a * 3 + 1] == pixels[b * 3 + 1] &&
           pixels[a * 3 + 2] == pixels[b * 3 + 2];
  };
  DWORD i = 0;
  while (i < count) {
    DWORD run = 1;
    while (i + run < count && run < 130 && same(i, i + run)) ++run;
    if (run >= 3) {
      out.push_back(BYTE(run + 125));
      out.insert(out.end(), pixels + i * 3, pixels + i * 3 + 3);
      i += run;
      continue;
    }
    // Literal pixels up to the next run of three or the limit of 128.
    DWORD start = i, n = 0;
    while (i < count && n < 128) {
      if (i + 2 < count && same(i, i + 1) && same(i, i + 2)) break;
      ++i;
      ++n;
    }
    out.push_back(BYTE(n - 1));
    out.insert(out.end(), pixels + start * 3, pixels + (start + n) * 3);
  }
}

// Unpacks exactly `count` pixels; false when the data is short, long or bad.
inline bool UnpackPixels(const BYTE* data, size_t size, DWORD count, BYTE* pixels) {
  size_t pos = 0;
  DWORD done = 0;
  while (done < count) {
    if (pos >= size) return false;
    BYTE control = data[pos++];
    if (control < 128) {
      DWORD n = DWORD(control) + 1;
      if (done + n > count || size - pos < n * 3) return false;
      memcpy(pixels + done * 3, data + pos, n * 3);
      pos += n * 3;
      done += n;
    } else {
      DWORD n = DWORD(control) - 125;
      if (done + n > count || size - pos < 3) return false;
      for (DWORD k = 0; k < n; ++k) memcpy(pixels + (done + k) * 3, data + pos, 3);
      pos += 3;
      done += n;
    }
  }
  return pos == size;
}

// The dots one pixel places, added to six counters in the job block's order.
// Ink set 0 (black cartridge alone): one black dot where the grey level is at
// least half dark. Ink set 3 (photo cartridge on the right): colour dots as
// below, the black part as photo black, and light cyan and magenta (a quarter
// to half strength) as photo cyan and photo magenta. Any other ink set: the
// black part comes out of cyan, magenta and yellow (under-colour removal) and
// each of the four inks places a dot where it is at least half strength.
inline void CountPixelDots(DWORD inkSet, BYTE blue, BYTE green, BYTE red, DWORD counters[6]) {
  if (inkSet == 0) {
    unsigned grey = (red * 30u + green * 59u + blue * 11u) / 100u;
    if (255 - grey >= 128) ++counters[3];
    return;
  }
  int c = 255 - red, m = 255 - green, y = 255 - blue;
  int k = c < m ? (c < y ? c : y) : (m < y ? m : y);
  c -= k;
  m -= k;
  y -= k;
  if (c >= 128) ++counters[0];
  if (m >= 128) ++counters[1];
  if (y >= 128) ++counters[2];
  if (k >= 128) ++counters[3];
  if (inkSet == 3) {
    if (m >= 64 && m < 128) ++counters[4];
    if (c >= 64 && c < 128) ++counters[5];
  }
}

}  // namespace printstream
