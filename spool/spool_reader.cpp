// Opening and indexing a spool file, the page queries and the device mode
// in force. Every query puts the file position back where it found it; only
// playing a page moves it for good.
#include "spool/spool_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/devmode.h"
#include "spool/record_player.h"

namespace {

// Finds its way through a spool file from the end: the trailer gives the offset of the index,
// which holds the page count and, for each page, the offsets of its first record and its device
// mode. Open builds a reader and runs Index once; the page queries then walk records with
// ReadHeader, ReadPayload and SkipPayload. position_ mirrors the file pointer, so all movement
// must go through Seek and Read. The device mode in force is kept together with its offset, and
// LoadDevmode replaces both.
constexpr DWORD kDocInfoSize = 20;
constexpr DWORD kDocInfoType = 0x10001;
// dmSize and dmDriverExtra of a DEVMODEA are the 16-bit fields at 36 and 38.
constexpr DWORD kDevmodeSizeFields = 40;
constexpr DWORD kPageIndexCountOffset = 8;

DWORD DevmodeSizeOf(const BYTE* devmode) {
  // Needs at least 40 bytes. The fields are copied out because payload bytes need not be aligned.
  WORD size = 0, extra = 0;
  memcpy(&size, devmode + 36, 2);
  memcpy(&extra, devmode + 38, 2);
  return DWORD(size) + extra;
}

// A device-mode payload is usable only when it says its own size.
bool DevmodeConsistent(const std::vector<BYTE>& payload) {
  return payload.size() >= kDevmodeSizeFields && DevmodeSizeOf(payload.data()) == payload.size();
}

}  // namespace

// Ownership passes to the caller on success. On failure the unique_ptr destroys the reader, which
// closes the file, and an exception from an allocation becomes null as well.
SpoolFileReader* SpoolFileReader::Open(const char* path) {
  if (!path) return nullptr;
  std::unique_ptr<SpoolFileReader> reader(new (std::nothrow) SpoolFileReader);
  if (!reader) return nullptr;
  try {
    reader->path_ = path;
    reader->file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reader->file_ == INVALID_HANDLE_VALUE) return nullptr;
    if (!reader->Index()) return nullptr;
  } catch (...) {
    return nullptr;
  }
  return reader.release();
}

SpoolFileReader::~SpoolFileReader() {
  // Goes first, while the reader that ClosePlayer works on is still whole.
  if (player_) ClosePlayer(*this);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool SpoolFileReader::FileSize(uint64_t* size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(file_, &value)) return false;
  *size = uint64_t(value.QuadPart);
  knownSize_ = *size;
  return true;
}

bool SpoolFileReader::Fits(uint64_t position, uint64_t bytes) {
  // With 1000 bytes known, 20 bytes at 990 would end at 1010, so the size is asked again before
  // the answer is no. The sum is in 64 bits and a 32-bit size cannot wrap it.
  if (position + bytes <= knownSize_) return true;
  uint64_t size = 0;  // the file may have grown since we last looked
  return FileSize(&size) && position + bytes <= size;
}

bool SpoolFileReader::Seek(uint64_t position) {
  LARGE_INTEGER to, now;
  to.QuadPart = LONGLONG(position);
  if (!SetFilePointerEx(file_, to, &now, FILE_BEGIN)) return false;
  // Changed only after the move succeeded. Windows allows a position beyond the end, so success
  // does not mean there is data there.
  position_ = position;
  return true;
}

bool SpoolFileReader::SeekToPage(DWORD page) { return PageValid(page) && Seek(pageOffsets_[page]); }

bool SpoolFileReader::Read(void* data, DWORD bytes) {
  DWORD done = 0;
  BOOL ok = ReadFile(file_, data, bytes, &done, nullptr);
  // Counted even for a short read, since the file pointer has moved by that much too.
  position_ += done;
  return ok && done == bytes;
}

bool SpoolFileReader::ReadHeader(SPOOL_RECORD* header) {
  // On success the position is at the payload, which is known to lie within the file.
  return Read(header, sizeof *header) && Fits(position_, header->size);
}

bool SpoolFileReader::SkipPayload(const SPOOL_RECORD& header) {
  return Fits(position_, header.size) && Seek(position_ + header.size);
}

bool SpoolFileReader::ReadPayload(const SPOOL_RECORD& header, std::vector<BYTE>& into) {
  if (!Fits(position_, header.size)) return false;
  if (header.size > into.size()) {
    try {
      // A fresh vector leaves the old buffer intact if the allocation fails. The buffer never
      // shrinks here, so callers that need the exact length resize it themselves.
      std::vector<BYTE> grown(header.size);
      into.swap(grown);
    } catch (...) {
      Seek(position_ + header.size);
      return false;
    }
  }
  return header.size == 0 || Read(into.data(), header.size);
}

bool SpoolFileReader::ReadRecordAt(uint64_t offset, SPOOL_RECORD* header, std::vector<BYTE>& into) {
  uint64_t back = position_;
  bool ok = Seek(offset) && ReadHeader(header) && ReadPayload(*header, into);
  // Seek(back) stands first so that it runs even when the read failed.
  return Seek(back) && ok;
}

bool SpoolFileReader::Index() {
  uint64_t size = 0;
  // The size test also keeps the subtraction below from wrapping.
  if (!FileSize(&size) || size < kSpoolTrailerSize) return false;
  DWORD indexOffset = 0;
  if (!Seek(size - kSpoolTrailerSize) || !Read(&indexOffset, sizeof indexOffset)) return false;
  WORD count = 0;
  if (!Seek(uint64_t(indexOffset) + kPageIndexCountOffset) || !Read(&count, sizeof count)) return false;
  pages_ = count;
  // A file without pages opens successfully but has no player and no device mode.
  if (pages_ == 0) return true;

  pageOffsets_.resize(pages_);
  devmodeOffsets_.resize(pages_);
  recordBuffer_.resize(kInitialRecordBuffer);
  player_ = CreatePlayer(*this);
  if (!player_) return false;
  // No seek is needed: the two tables follow the count directly, 4 bytes a page.
  if (!Read(pageOffsets_.data(), pages_ * 4) || !Read(devmodeOffsets_.data(), pages_ * 4)) return false;

  SPOOL_RECORD header;
  if (!Seek(kSpoolHeaderSize) || !ReadHeader(&header) || !SkipPayload(header)) return false;
  // The offset is kept so that IsNewDevmode can compare it with each page's.
  devmodeOffset_ = DWORD(position_);
  if (!ReadHeader(&header)) return false;
  if (header.op == SPOOL_OP_DEVMODE && header.size != 0) {
    if (!ReadPayload(header, devmode_)) return false;
    devmode_.resize(header.size);
    // An inconsistent device mode does not stop the file from opening; it only counts as absent.
    if (!DevmodeConsistent(devmode_)) devmode_.clear();
  } else if (!SkipPayload(header)) {
    return false;
  }

  if (!ReadHeader(&header)) return false;
  if (header.size != 0) {
    std::vector<BYTE> text;
    if (!ReadPayload(header, text)) return false;
    // Two zero bytes behind the copy: both strings end even when the
    // payload lacks its zero bytes.
    docInfoText_.assign(text.begin(), text.begin() + header.size);
    docInfoText_.push_back(0);
    docInfoText_.push_back(0);
    docInfo_.cbSize = kDocInfoSize;
    // These pointers lead into docInfoText_, which must not change from here on. A payload "ab"
    // without zero bytes gives the name "ab" and an empty output string at offset 3.
    docInfo_.lpszDocName = docInfoText_.data();
    docInfo_.lpszOutput = docInfoText_.data() + strlen(docInfoText_.data()) + 1;
    docInfo_.lpszDatatype = nullptr;
    docInfo_.fwType = kDocInfoType;
    hasDocInfo_ = true;
  }
  return true;
}

DWORD SpoolFileReader::PageCount() { return pages_; }

bool SpoolFileReader::FindInPage(DWORD page, WORD wanted, std::vector<BYTE>& into) {
  if (!PageValid(page)) return false;
  uint64_t back = position_;
  bool found = false;
  SPOOL_RECORD header;
  if (Seek(pageOffsets_[page])) {
    while (ReadHeader(&header)) {
      // Tested before the end-of-page check, so that the end-of-page record can itself be the one
      // wanted, as in PageSummary.
      if (header.op == wanted) {
        found = ReadPayload(header, into);
        if (found) into.resize(header.size);
        break;
      }
      if (header.op == SPOOL_OP_ENDPAGE || !SkipPayload(header)) break;
    }
  }
  Seek(back);
  return found;
}

bool SpoolFileReader::PageInfo(DWORD page, PAGE_INFO* info) {
  std::vector<BYTE> payload;
  if (!FindInPage(page, SPOOL_OP_PAGEINFO, payload) || payload.size() < sizeof *info) return false;
  memcpy(info, payload.data(), sizeof *info);
  return true;
}

bool SpoolFileReader::PageSummary(DWORD page, PAGE_SUMMARY* summary) {
  constexpr size_t kSkipped = 2;
  std::vector<BYTE> payload;
  if (!FindInPage(page, SPOOL_OP_ENDPAGE, payload) || payload.size() < kSkipped + sizeof *summary) return false;
  memcpy(summary, payload.data() + kSkipped, sizeof *summary);
  return true;
}

bool SpoolFileReader::IsNewDevmode(DWORD page) const {
  // Compares offsets, not contents, against the device mode loaded last, so the answer for a page
  // can change after LoadDevmode.
  return PageValid(page) && devmodeOffsets_[page] != devmodeOffset_;
}

DWORD SpoolFileReader::CurrentDevmodeSize() {
  if (!devmode_.empty()) return DevmodeSizeOf(devmode_.data());
  if (pages_ == 0) return 0;
  uint64_t back = position_;
  SPOOL_RECORD header;
  DWORD size = 0;
  // With no usable device mode loaded, the size comes from the first page's record.
  if (Seek(devmodeOffsets_[0]) && ReadHeader(&header) && header.op == SPOOL_OP_DEVMODE) size = header.size;
  Seek(back);
  return size;
}

bool SpoolFileReader::LoadDevmode(DWORD page, void* buffer) {
  if (!PageValid(page)) return false;
  if (!IsNewDevmode(page)) {
    if (devmode_.empty()) return false;
    memcpy(buffer, devmode_.data(), devmode_.size());
    return true;
  }
  DWORD size = CurrentDevmodeSize();
  SPOOL_RECORD header;
  std::vector<BYTE> payload;
  if (size == 0 || !ReadRecordAt(devmodeOffsets_[page], &header, payload)) return false;
  // The caller's buffer was measured against the current size, so a device mode of another size is
  // refused.
  if (header.op != SPOOL_OP_DEVMODE || header.size != size) return false;
  payload.resize(size);
  if (!DevmodeConsistent(payload)) return false;
  memcpy(buffer, payload.data(), size);
  // Replaced only after every check has passed; a failure leaves the earlier device mode in force.
  devmode_.swap(payload);
  devmodeOffset_ = devmodeOffsets_[page];
  return true;
}

bool SpoolFileReader::GetDevmode(DWORD page, void* buffer, DWORD* size) {
  if (!size) return false;
  DWORD needed = CurrentDevmodeSize();
  // A null buffer asks for the size: *size receives it, yet the call returns false with the error
  // set.
  if (!buffer) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  if (*size < needed) {
    *size = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  *size = needed;
  return LoadDevmode(page, buffer);
}
