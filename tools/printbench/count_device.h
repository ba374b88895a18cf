// The counting channel library: a qzvjmdm.dll that answers the device's
// commands and packets at once and only counts what the host sends. It lets
// the benchmark time the host's side of the road without the simulated
// device's files. A benchmark stand-in, never shipped; it lives in a folder
// of its own (countdev\) so nothing else finds it by name.
#pragma once

#include <windows.h>

struct CountedTraffic {
  DWORD writes;          // WriteChannel calls taken, every channel
  DWORD dataBlocks;      // print data blocks (ESC p w) on PRINTDATA
  DWORD packets;         // packets answered
  ULONGLONG wireBytes;   // every byte written, headers included
  ULONGLONG printBytes;  // print data inside the data blocks
  DWORD jobsEnded;       // ESC P E seen
};

// Extra entry beside the channel entries: copies the counters and, when
// reset is non-zero, sets them back to zero.
typedef void(WINAPI* ReadCountsProc)(CountedTraffic* out, BOOL reset);

inline constexpr char kCountingLibraryFolder[] = "countdev";
