// The one image FakeSource.ds hands out: 8 x 4 pixels, each channel a known
// function of the position.
#pragma once

#include <windows.h>

namespace fakeimage {

inline constexpr int kWidth = 8;
inline constexpr int kHeight = 4;
inline BYTE Red(int x, int y) { return static_cast<BYTE>(30 * x + y); }
inline BYTE Green(int x, int y) { return static_cast<BYTE>(60 * y + x); }
inline BYTE Blue(int x, int y) { return static_cast<BYTE>(200 - 10 * (x + y)); }

}  // namespace fakeimage
