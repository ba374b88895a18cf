// The device mode a test printer of the K940 keeps: the driver's wide
// record, its sizes and the K940's engine id "Z8", all else zero (the
// driver's defaults apply).
#pragma once

#include <windows.h>

#include <vector>

#include "common/devmode.h"

inline std::vector<BYTE> K940DevMode() {
  EXTDEVMODEW dm = {};
  dm.dmPublic.dmSize = kExtDevModeWPublicSize;
  dm.dmPublic.dmDriverExtra = kExtDevModeWDriverExtra;
  dm.dmEngineId[0] = 'Z';
  dm.dmEngineId[1] = '8';
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&dm);
  return std::vector<BYTE>(bytes, bytes + sizeof dm);
}
