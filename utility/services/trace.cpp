/*
 * Formats each line into a fixed buffer, cutting text beyond 510 characters, and gives it to the
 * sink first, then to the debugger. The sink and its context are process-wide and replaced
 * together.
 */
#include "utility/services/trace.h"

#include <cstdarg>
#include <cstdio>

namespace utility {

namespace {
TraceSink g_sink = nullptr;
void* g_context = nullptr;
}  // namespace

void Trace(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (g_sink) g_sink(line, g_context);
  char withBreak[sizeof line + 1];
  std::snprintf(withBreak, sizeof withBreak, "%s\n", line);
  OutputDebugStringA(withBreak);
}

TraceSink SetTraceSink(TraceSink sink, void* context) {
  TraceSink previous = g_sink;
  g_sink = sink;
  g_context = context;
  return previous;
}

}  // namespace utility
