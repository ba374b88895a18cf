// The device services' diagnostic lines: each one goes to the debugger
// output, ending in a line feed, and to a sink that a test may set to watch
// what the services did (or to act at a given point of an exchange).
#pragma once

#include <windows.h>

namespace utility {

// Called with each line, without its line feed.
using TraceSink = void (*)(const char* line, void* context);

// Formats one line (printf style) and writes it.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One sink for the process; nullptr removes it. Returns the previous sink.
TraceSink SetTraceSink(TraceSink sink, void* context);

}  // namespace utility
