// The answers of DrvDeviceCapabilities from the model tables and the
// printer's device mode, including the private indexes the property pages
// ask for.
#pragma once

#include <windows.h>

#include "driverui/model_data.h"

namespace driverui {

inline constexpr WORD DC_RESOLUTION_NAMES = 1025;  // 64 ANSI characters each
inline constexpr WORD DC_RESOLUTION_MASKS = 1026;  // a DWORD half-tone mask each
inline constexpr WORD DC_MEDIA_CODES = 1027;       // a DWORD dmMediaType each
inline constexpr WORD DC_MEDIA_NAMES = 1028;       // 64 ANSI characters each

DWORD DeviceCapabilitiesOf(const ModelData& model, HANDLE printer, const wchar_t* device, WORD index, void* output,
                           DEVMODEW* devMode);

}  // namespace driverui
