// The debug-output buffer's monitor side: the buffer "DBWIN_BUFFER" (the
// writer's process id, then its text) and the two events by which writer
// and monitor take turns (see debug_output.h).
#include "common/testing/debug_output.h"

#include <cstring>

namespace {
constexpr DWORD kBufferSize = 4096;
}  // namespace

DebugOutputMonitor::DebugOutputMonitor() {
  buffer_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBufferSize, "DBWIN_BUFFER");
  // When the name is taken the call still returns a valid handle, so only the last error shows
  // that another monitor owns the buffer. The destructor closes that handle.
  if (!buffer_ || GetLastError() == ERROR_ALREADY_EXISTS) return;
  view_ = static_cast<const BYTE*>(MapViewOfFile(buffer_, FILE_MAP_READ, 0, 0, kBufferSize));
  // Both named events are auto-reset, so one signal grants one turn; stop_ is manual-reset and
  // stays signaled.
  bufferReady_ = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_BUFFER_READY");
  dataReady_ = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY");
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!view_ || !bufferReady_ || !dataReady_ || !stop_) return;
  listening_ = true;
  // Started last, because Listen uses the view and the events without checking them.
  thread_ = std::thread([this] { Listen(); });
}

DebugOutputMonitor::~DebugOutputMonitor() {
  if (thread_.joinable()) {
    // The thread must have ended before the view and the handles it waits on are released.
    SetEvent(stop_);
    thread_.join();
  }
  if (view_) UnmapViewOfFile(view_);
  for (HANDLE h : {buffer_, bufferReady_, dataReady_, stop_}) {
    if (h) CloseHandle(h);
  }
}

void DebugOutputMonitor::Listen() {
  HANDLE waits[] = {dataReady_, stop_};
  for (;;) {
    // Hands the buffer to the next writer. The previous text has been copied out by now, since a
    // writer may overwrite it from here on.
    SetEvent(bufferReady_);
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    DWORD processId = 0;
    std::memcpy(&processId, view_, sizeof processId);
    const char* text = reinterpret_cast<const char*>(view_ + sizeof processId);
    // A text that fills the buffer has no NUL, so the length stops at 4096 - 4 = 4092 bytes.
    std::string all(text, strnlen(text, kBufferSize - sizeof processId));
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t start = 0; start < all.size();) {
      size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.emplace_back(processId, line);
      start = end + 1;
    }
  }
}

std::vector<std::string> DebugOutputMonitor::Lines(DWORD processId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  for (const auto& [id, line] : lines_) {
    if (id == processId) lines.push_back(line);
  }
  return lines;
}

int DebugOutputMonitor::Count(DWORD processId, const std::string& text) const {
  int count = 0;
  // Lines takes the mutex and returns a copy, so it must not be held here. A line counts once
  // however often it contains the text.
  for (const std::string& line : Lines(processId)) count += line.find(text) != std::string::npos;
  return count;
}
