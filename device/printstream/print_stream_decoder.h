// Decodes the print data stream of the imaging library stand-in
// (outside/imaging/README.md) into page images and dot counts, the way the
// simulated K940 prints a job it receives. Data may be fed in pieces of any
// size, as it arrives from the device channel.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "outside/imaging/print_stream.h"

namespace printstream {

struct DecodedPage {
  PageRecord header = {};
  DWORD width = 0;  // the widest reach of a row: x + columns
  DWORD height = 0;  // the lowest row + 1
  // Rows by y; an empty row was never sent and is white. A row shorter than
  // width is white on the right.
  std::vector<std::vector<BYTE>> rows;
  DWORD dots[6] = {};  // counted from the decoded rows
  DWORD reportedDots[6] = {};  // as the page-end record gives them
  bool ended = false;  // the page-end record arrived

  // Blue, green, red of one pixel; white outside the sent rows.
  void Pixel(DWORD x, DWORD y, BYTE bgr[3]) const;
};

struct DecodedJob {
  JobRecord header = {};
  std::vector<DecodedPage> pages;
  bool ended = false;  // the job-end record arrived
  DWORD reportedPages = 0;
};

class Decoder {
 public:
  // Takes the next piece of the stream. False once the stream is damaged
  // (unknown record, bad sizes, a page record outside a job, ...); later data
  // is then ignored.
  bool Feed(const void* data, size_t size);
  // The stream has ended: false when it stops inside a record or is damaged.
  bool Finish() const { return !failed_ && buffer_.empty(); }
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  const std::vector<DecodedJob>& Jobs() const { return jobs_; }
  // Dots of every page decoded so far, summed.
  void TotalDots(DWORD dots[6]) const;

 private:
  bool Record(DWORD tag, const BYTE* payload, DWORD size);
  bool Fail(const char* why);

  std::vector<BYTE> buffer_;
  std::vector<DecodedJob> jobs_;
  bool failed_ = false;
  std::string error_;
};

// The data decoded as exactly one whole job; false with the reason when it
// does not decode or holds another number of jobs.
bool DecodeOneJob(const void* data, size_t size, DecodedJob* job, std::string* error);

// Writes the page as a 24-bit bottom-up BMP file; false when the file cannot
// be written or the page is empty.
bool WritePageBmp(const DecodedPage& page, const std::wstring& path);

}  // namespace printstream
