// The headers nearly every test program includes, compiled once for all of
// them: the Windows headers, GoogleTest and GoogleMock, and the standard
// library's common parts.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
