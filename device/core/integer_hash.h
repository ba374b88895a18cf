// An integer hash the simulated device's damage modes draw their choices
// from a seed with: one for all of them, so a seed gives the same damage in
// every process and run.
#pragma once

#include <cstdint>

namespace simdevice {

inline uint32_t HashInteger(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

}  // namespace simdevice
