// The device maker's channel library QZVJMDM.DLL, as the suite binds it by
// name. The language monitor and the settings utility call it; the stand-in
// in outside/devchannel/ implements it. Both sides include this header only.
//
// Calling convention: every entry is __stdcall (WINAPI), the convention of
// the Windows system libraries the library sits beside, and is exported
// under its plain name ("OpenChannel", not "OpenChannel@16"), so callers
// find it with GetProcAddress by the names below. Every entry returns 0 for
// success or a Windows error number.
//
// What the entries promise:
//   OpenChannel(bus, channel, model, &handle): bus "USB"; channel "PRINT",
//     "PRINTDATA", "STATUS", "DEBUG", "SCAN" or "TRANS"; model "K940" (older
//     firmware answers to "R2200"). 0 stores a non-zero handle; 170 the
//     channel is open already (busy); a failed open may still have stored a
//     handle, which the caller closes.
//   CloseChannel(handle): closes the channel. A channel index 0 to 5 (TRANS,
//     SCAN, PRINT, DEBUG, PRINTDATA, STATUS) in place of a handle frees that
//     channel whoever holds it.
//   WriteChannel(handle, count, data): 0 when every byte was taken; 1460 on a
//     time-out (nothing of this call was taken); 6 for a handle that is no
//     longer valid.
//   ReadChannel(handle, count, buffer): 0 when exactly count bytes were
//     read; 1460 when they did not arrive within the read time-out.
//   SetTimeouts(handle, read ms, write ms): the read time-out is how long a
//     read waits for its bytes.
//   FlushChannel(handle): drops the replies waiting on the channel.
//   Shutdown(): closes every channel the calling process holds.
#pragma once

#include <windows.h>

#define QZVJMDM_CALL WINAPI

typedef DWORD ChannelHandle;

typedef DWORD(QZVJMDM_CALL* OpenChannelProc)(const char* bus, const char* channel, const char* model,
                                              ChannelHandle* handle);
typedef DWORD(QZVJMDM_CALL* CloseChannelProc)(ChannelHandle handle);
typedef DWORD(QZVJMDM_CALL* WriteChannelProc)(ChannelHandle handle, DWORD count, const void* data);
typedef DWORD(QZVJMDM_CALL* ReadChannelProc)(ChannelHandle handle, DWORD count, void* buffer);
typedef DWORD(QZVJMDM_CALL* SetTimeoutsProc)(ChannelHandle handle, DWORD readMs, DWORD writeMs);
typedef DWORD(QZVJMDM_CALL* FlushChannelProc)(ChannelHandle handle);
typedef DWORD(QZVJMDM_CALL* ShutdownProc)(void);

inline constexpr char kChannelLibraryFile[] = "qzvjmdm.dll";
