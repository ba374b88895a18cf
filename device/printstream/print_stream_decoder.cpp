/*
 * Rebuilds pages from a stream that may arrive in arbitrary pieces. Feed buffers bytes and hands
 * each complete record to Record, which uses the last unfinished job and page as its state, so
 * records must come in nesting order: job, page, rows, page end, job end. The first error is
 * final, though pages decoded before it remain available. WritePageBmp and Pixel later read the
 * stored rows, filling what was not sent with white.
 */
#include "device/printstream/print_stream_decoder.h"

#include <cstring>

namespace printstream {

void DecodedPage::Pixel(DWORD x, DWORD y, BYTE bgr[3]) const {
  // Three stored pixels take 9 bytes: x = 2 needs 9 and is read, x = 3 needs 12 and comes out
  // white.
  if (y < rows.size() && size_t(x) * 3 + 3 <= rows[y].size()) {
    memcpy(bgr, &rows[y][size_t(x) * 3], 3);
    return;
  }
  bgr[0] = bgr[1] = bgr[2] = 0xFF;
}

bool Decoder::Fail(const char* why) {
  failed_ = true;
  error_ = why;
  // Clearing the buffer invalidates the payload pointer Record was given, so callers must return
  // at once after a failure.
  buffer_.clear();
  return false;
}

bool Decoder::Feed(const void* data, size_t size) {
  if (failed_) return false;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  size_t pos = 0;
  while (buffer_.size() - pos >= kRecordHeaderSize) {
    // The device's end-of-job command between records is not a record.
    if (memcmp(buffer_.data() + pos, kDeviceJobEnd, sizeof kDeviceJobEnd) == 0) {
      pos += sizeof kDeviceJobEnd;
      continue;
    }
    DWORD head[2];
    memcpy(head, buffer_.data() + pos, sizeof head);
    // Checked before waiting for the payload, since otherwise a bad length would make the decoder
    // buffer data for a record that may never complete.
    if (head[1] > kMaxRecordPayload) return Fail("record too long");
    // The loop condition guarantees a full header, so the unsigned subtraction cannot wrap. An
    // incomplete record stays buffered for the next Feed.
    if (buffer_.size() - pos - kRecordHeaderSize < head[1]) break;
    if (!Record(head[0], buffer_.data() + pos + kRecordHeaderSize, head[1])) return false;
    pos += kRecordHeaderSize + head[1];
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + pos);
  return true;
}

bool Decoder::Record(DWORD tag, const BYTE* payload, DWORD size) {
  // Only the last job and its last page can be open; a null pointer means there is none, and the
  // order checks below rest on that.
  DecodedJob* job = jobs_.empty() || jobs_.back().ended ? nullptr : &jobs_.back();
  DecodedPage* page = job && !job->pages.empty() && !job->pages.back().ended
                          ? &job->pages.back()
                          : nullptr;
  if (tag == kTagJob) {
    if (size != sizeof(JobRecord)) return Fail("job record size");
    if (job) return Fail("job record inside a job");
    DecodedJob next;
    memcpy(&next.header, payload, size);
    if (next.header.version != kStreamVersion) return Fail("stream version");
    jobs_.push_back(std::move(next));
    return true;
  }
  if (tag == kTagPage) {
    if (size != sizeof(PageRecord)) return Fail("page record size");
    if (!job || page) return Fail("page record outside a job or inside a page");
    DecodedPage next;
    memcpy(&next.header, payload, size);
    job->pages.push_back(std::move(next));
    return true;
  }
  if (tag == kTagRow) {
    if (!page) return Fail("row outside a page");
    RowHeader h;
    if (size < sizeof h) return Fail("row record size");
    memcpy(&h, payload, sizeof h);
    // These limits come before any allocation and keep x + columns small enough not to overflow.
    if (h.columns == 0 || h.columns > kMaxRowPixels || h.x > kMaxRowPixels ||
        h.y >= 0x1000000)
      return Fail("row geometry");
    std::vector<BYTE> pixels(size_t(h.columns) * 3);
    // Unpacking goes to a separate buffer, so a row that fails leaves the page unchanged.
    if (!UnpackPixels(payload + sizeof h, size - sizeof h, h.columns, pixels.data()))
      return Fail("row pixels");
    if (page->rows.size() <= h.y) page->rows.resize(size_t(h.y) + 1);
    std::vector<BYTE>& row = page->rows[h.y];
    size_t end = (size_t(h.x) + h.columns) * 3;
    // A gap to the left is filled with white: x = 2 with 3 columns gives 15 bytes, the first 6
    // white. A longer existing row keeps its length.
    if (row.size() < end) row.resize(end, 0xFF);
    memcpy(row.data() + size_t(h.x) * 3, pixels.data(), pixels.size());
    if (h.x + h.columns > page->width) page->width = h.x + h.columns;
    if (h.y + 1 > page->height) page->height = h.y + 1;
    // Counts every pixel sent, so a position sent twice is counted twice although the image keeps
    // only the later one.
    for (DWORD i = 0; i < h.columns; ++i)
      CountPixelDots(page->header.settings.ink_set, pixels[i * 3], pixels[i * 3 + 1], pixels[i * 3 + 2],
                     page->dots);
    return true;
  }
  if (tag == kTagPageEnd) {
    if (size != sizeof(PageEndRecord)) return Fail("page-end record size");
    if (!page) return Fail("page end outside a page");
    memcpy(page->reportedDots, payload, size);
    page->ended = true;
    return true;
  }
  if (tag == kTagJobEnd) {
    if (size != sizeof(JobEndRecord)) return Fail("job-end record size");
    if (!job || page) return Fail("job end outside a job or inside a page");
    memcpy(&job->reportedPages, payload, size);
    job->ended = true;
    return true;
  }
  return Fail("unknown record");
}

// Adds slot by slot without regard to ink set, so in a mix of sets slot 3 sums black and photo
// black together.
void Decoder::TotalDots(DWORD dots[6]) const {
  for (int i = 0; i < 6; ++i) dots[i] = 0;
  for (const DecodedJob& job : jobs_)
    for (const DecodedPage& page : job.pages)
      for (int i = 0; i < 6; ++i) dots[i] += page.dots[i];
}

bool DecodeOneJob(const void* data, size_t size, DecodedJob* job, std::string* error) {
  Decoder decoder;
  decoder.Feed(data, size);
  // The comma operator stores the message first and then makes false the returned value.
  if (!decoder.Finish()) return *error = "the job does not decode: " + decoder.Error(), false;
  if (decoder.Jobs().size() != 1) return *error = std::to_string(decoder.Jobs().size()) + " jobs in the data", false;
  *job = decoder.Jobs()[0];
  return true;
}

bool WritePageBmp(const DecodedPage& page, const std::wstring& path) {
  if (page.width == 0 || page.height == 0) return false;
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  DWORD stride = (page.width * 3 + 3) & ~3u;
  unsigned long long image = 1ull * stride * page.height;
  // The size is computed in 64 bits and limited here, before it is narrowed to the 32-bit header
  // fields.
  if (image > 0x7FFFFFFFull) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
#pragma pack(push, 1)
  // Without packing, the two-byte type would be followed by padding and the header would no longer
  // be 14 bytes.
  struct {
    WORD type;
    DWORD fileSize;
    DWORD reserved;
    DWORD offBits;
  } fh = {0x4D42, DWORD(14 + 40 + image), 0, 14 + 40};
#pragma pack(pop)
  BITMAPINFOHEADER ih = {};
  ih.biSize = sizeof ih;
  ih.biWidth = LONG(page.width);
  ih.biHeight = LONG(page.height);
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = DWORD(image);
  ih.biXPelsPerMeter = ih.biYPelsPerMeter = 23622;  // 600 dots per inch
  DWORD written = 0;
  bool ok = WriteFile(file, &fh, sizeof fh, &written, nullptr) && written == sizeof fh &&
            WriteFile(file, &ih, sizeof ih, &written, nullptr) && written == sizeof ih;
  std::vector<BYTE> line(stride);
  for (DWORD i = 0; ok && i < page.height; ++i) {
    // BMP stores the bottom row first, so the page is written from its last row upward.
    DWORD y = page.height - 1 - i;
    std::fill(line.begin(), line.begin() + page.width * 3, 0xFF);
    std::fill(line.begin() + page.width * 3, line.end(), 0);
    // No row is longer than the page's width, so the copy stays clear of the padding; the white
    // fill remains to the right of shorter rows.
    if (y < page.rows.size()) memcpy(line.data(), page.rows[y].data(), page.rows[y].size());
    ok = WriteFile(file, line.data(), stride, &written, nullptr) && written == stride;
  }
  CloseHandle(file);
  // A failed write leaves no partial image behind; the handle is closed first because the file was
  // opened without sharing.
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}

}  // namespace printstream
