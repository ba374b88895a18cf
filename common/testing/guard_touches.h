// Notices every touch of watched ranges (the guard pages behind GuardedCopy
// buffers), also one that the code under test catches itself with a
// structured-exception guard: a vectored handler sees each fault before any
// frame does. A reader that reads past its caller's buffer under such a guard
// does not crash, yet it read what was not given to it.
#pragma once

#include <windows.h>

// One object a process at a time; its handler goes with it.
class GuardTouches {
 public:
  static constexpr int kMaxRanges = 4;

  GuardTouches();
  ~GuardTouches();
  GuardTouches(const GuardTouches&) = delete;
  GuardTouches& operator=(const GuardTouches&) = delete;

  // Watches [from, from + bytes) beside the ranges watched already.
  void Watch(const void* from, size_t bytes);
  // The page after [data, data + size): where a GuardedCopy's guard lies.
  void WatchPageAfter(const void* data, size_t size);
  // No range watched any more; the counts stay.
  void Stop();

  // Touches since the last Reset, reads and writes apart.
  LONG Reads() const;
  LONG Writes() const;
  void Reset();

 private:
  void* handler_ = nullptr;
};
