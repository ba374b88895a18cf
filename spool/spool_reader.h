// The reader behind a CVSpool handle: one open spool file, its page index,
// the device mode in force and the document information. Every length and
// offset comes from the file, so every read is bounded by the file's size
// and positions are 64-bit (a 32-bit "offset + 8 + size" wraps).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/spool_format.h"

struct PlaybackState;

class SpoolFileReader {
 public:
  // Opens and indexes the file; null when it cannot be opened or its index
  // cannot be read. Never throws.
  static SpoolFileReader* Open(const char* path);
  ~SpoolFileReader();
  SpoolFileReader(const SpoolFileReader&) = delete;
  SpoolFileReader& operator=(const SpoolFileReader&) = delete;

  DWORD PageCount();
  bool PageValid(DWORD page) const { return page < pages_; }
  bool PageInfo(DWORD page, PAGE_INFO* info);
  bool PageSummary(DWORD page, PAGE_SUMMARY* summary);
  bool IsNewDevmode(DWORD page) const;
  // The two-call pattern: see SpoolFile_GetDevmode.
  bool GetDevmode(DWORD page, void* buffer, DWORD* size);
  // Null when the job has no document information.
  const DOCINFOA* DocInfo() const { return hasDocInfo_ ? &docInfo_ : nullptr; }
  const char* DocumentName() const { return hasDocInfo_ ? docInfo_.lpszDocName : ""; }

  // File access for the player: positions are absolute file offsets.
  uint64_t Position() const { return position_; }
  bool Seek(uint64_t position);
  bool SeekToPage(DWORD page);
  // Reads exactly `bytes` at the current position; false on a short read.
  bool Read(void* data, DWORD bytes);
  // Reads a record header; false when no whole header can be read or the
  // record's payload would end beyond the file.
  bool ReadHeader(SPOOL_RECORD* header);
  // Moves past the payload of the record whose header was just read.
  bool SkipPayload(const SPOOL_RECORD& header);
  // Reads a payload into `into` (grown to exactly the payload's size when
  // larger than it is). False on a short read or when memory runs out; the
  // file is then past the payload.
  bool ReadPayload(const SPOOL_RECORD& header, std::vector<BYTE>& into);
  // Reads the whole record at an offset into `into`, keeping the position.
  bool ReadRecordAt(uint64_t offset, SPOOL_RECORD* header, std::vector<BYTE>& into);

  std::vector<BYTE>& RecordBuffer() { return recordBuffer_; }
  PlaybackState* Player() { return player_.get(); }
  bool FontsInstalled() const { return fontsInstalled_; }
  void SetFontsInstalled() { fontsInstalled_ = true; }
  DWORD PageOffset(DWORD page) const { return pageOffsets_[page]; }

  static constexpr DWORD kInitialRecordBuffer = 16384;

 private:
  SpoolFileReader() = default;
  bool Index();
  bool FileSize(uint64_t* size);
  bool Fits(uint64_t position, uint64_t bytes);
  // The page's first record with the wanted op, its payload read into `into`.
  bool FindInPage(DWORD page, WORD wanted, std::vector<BYTE>& into);
  DWORD CurrentDevmodeSize();
  bool LoadDevmode(DWORD page, void* buffer);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string path_;
  uint64_t position_ = 0;
  uint64_t knownSize_ = 0;
  DWORD pages_ = 0;
  std::vector<DWORD> pageOffsets_;
  std::vector<DWORD> devmodeOffsets_;
  std::vector<BYTE> devmode_;  // the device mode loaded last; empty when none
  DWORD devmodeOffset_ = 0;
  bool hasDocInfo_ = false;
  std::vector<char> docInfoText_;
  DOCINFOA docInfo_{};
  std::vector<BYTE> recordBuffer_;
  std::unique_ptr<PlaybackState> player_;
  bool fontsInstalled_ = false;
};
