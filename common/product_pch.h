// The headers most of the suite's sources include, compiled once for the
// whole build: the Windows headers and the standard library's common parts.
// Every header here keeps its include guard, so a source that includes them
// itself is compiled exactly as without this file.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
