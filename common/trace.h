// TraceMessage: the print-side libraries' printf-style diagnostics. The
// shipped build prints nothing; a build with K940_TRACE sends the text to
// the debugger output.
#pragma once

#include <windows.h>
#include <cstdarg>
#include <cstdio>

#if defined(K940_TRACE)
inline void TraceMessage(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugStringA(text);
}
#else
inline void TraceMessage(const char*, ...) {}
#endif
