#include "device/core/pending_appends.h"

#include <algorithm>
#include <cstring>

namespace simdevice {

void AppendToFile(const std::string& path, const void* data, size_t size) {
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (size) WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

void AppendPending(PendingAppends* pending, const std::string& path, const void* data, size_t size) {
  if (!pending) {
    AppendToFile(path, data, size);
    return;
  }
  if (size > kPendingCapacity - pending->size) FlushPending(pending, path);
  if (size > kPendingCapacity) {
    AppendToFile(path, data, size);
    return;
  }
  std::memcpy(pending->data + pending->size, data, size);
  pending->size += static_cast<DWORD>(size);  // after the copy: a process that dies in between added nothing
}

void FlushPending(PendingAppends* pending, const std::string& path) {
  if (!pending || pending->size == 0) return;
  // A failed append loses its bytes, as a failed write of a single operation would.
  AppendToFile(path, pending->data, std::min<DWORD>(pending->size, kPendingCapacity));
  pending->size = 0;
}

void DiscardPending(PendingAppends* pending) {
  if (pending) pending->size = 0;
}

}  // namespace simdevice
