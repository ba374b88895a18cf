// The vectored handler behind GuardTouches: it counts access violations
// inside the watched ranges and lets the fault go on to whoever handles it.
#include "common/testing/guard_touches.h"

namespace {

// Half-open range; `to` == 0 marks a free slot, which matches no address.
struct Range {
  volatile ULONG_PTR from, to;
};
Range g_ranges[GuardTouches::kMaxRanges];
volatile LONG g_reads = 0, g_writes = 0;

LONG CALLBACK CountTouch(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  // For an access violation the first parameter tells the kind of access and the second the
  // address touched.
  if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const ULONG_PTR address = record->ExceptionInformation[1];
  for (const Range& range : g_ranges) {
    if (address < range.from || address >= range.to) continue;
    // Kind 0 is a read; any other kind is counted as a write.
    InterlockedIncrement(record->ExceptionInformation[0] ? &g_writes : &g_reads);
    // One fault counts once, even where watched ranges overlap.
    break;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

GuardTouches::GuardTouches() : handler_(AddVectoredExceptionHandler(1, CountTouch)) {
  // Ranges and counts are globals that outlive an object, so each new one starts by clearing them.
  Stop();
  Reset();
}

GuardTouches::~GuardTouches() {
  Stop();
  if (handler_) RemoveVectoredExceptionHandler(handler_);
}

void GuardTouches::Watch(const void* from, size_t bytes) {
  for (Range& range : g_ranges) {
    if (range.to) continue;
    range.from = reinterpret_cast<ULONG_PTR>(from);
    // Set last: until then the slot is empty to a handler running on another thread.
    range.to = range.from + bytes;
    return;
  }
}

void GuardTouches::WatchPageAfter(const void* data, size_t size) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  Watch(static_cast<const BYTE*>(data) + size, info.dwPageSize);
}

void GuardTouches::Stop() {
  for (Range& range : g_ranges) {
    // Cleared first, since `from` at 0 with the old `to` would match every lower address.
    range.to = 0;
    range.from = 0;
  }
}

LONG GuardTouches::Reads() const { return g_reads; }
LONG GuardTouches::Writes() const { return g_writes; }

void GuardTouches::Reset() {
  InterlockedExchange(&g_reads, 0);
  InterlockedExchange(&g_writes, 0);
}
