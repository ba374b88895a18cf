// Building, checking, merging and converting the private device modes
// (common/devmode.h) against the model tables. Every operation works on the
// caller's records and reads the model through the instance it is given.
#pragma once

#include <windows.h>

#include "common/devmode.h"
#include "driverui/model_data.h"

namespace driverui {

// A resolution list lookup in an orientation: landscape compares and yields
// X and Y swapped.
bool CheckResolution(const ModelData& model, int x, int y, bool landscape, int* reportedY = nullptr);
int ResolveQuality(const ModelData& model, int x, int y, bool landscape);

void InitExtDevmodeW(const ModelData& model, EXTDEVMODEW* dm);
void SetExtDevmodeWSizes(EXTDEVMODEW* dm);
// Merges the printer's own device mode (GetPrinterW level 2) and takes the
// printer's name; false when the printer cannot be read.
bool ReadPrinterExtDevmodeW(const ModelData& model, EXTDEVMODEW* dm, HANDLE printer);
// Merges a caller's device mode, public or private, of `callerSize` readable
// bytes (dmSize + dmDriverExtra when the caller vouches for them).
void MergeIntoExtDevmodeW(const ModelData& model, EXTDEVMODEW* dm, const DEVMODEW* caller);
BOOL ValidateExtDevmodeW(const ModelData& model, EXTDEVMODEW* dm);

void ExtDevmodeFromWide(const ModelData& model, const EXTDEVMODEW& dm, EXTDEVMODE* out);
void ExtDevmodeToWide(const ModelData& model, EXTDEVMODEW* dm, const EXTDEVMODE& in);

void InitLayoutBlock(const ModelData& model, DevLayoutBlock* block);
bool ValidateLayoutBlock(tag_DMLayout* layout);
void InitGraphicsBlock(DevGraphicsBlock* block);
// The paper fields of the default GDIINFO for a paper at 600 by 600 dots per inch.
void InitDefaultPaperFields(const PaperEntry& paper, DevGraphicsBlock* block);
void UpdateGraphicsBlock(const ModelData& model, EXTDEVMODEW* dm);
bool ValidateGraphicsBlock(const ModelData& model, const EXTDEVMODEW& dm);
void InitColorBlock(DevColorBlock* block);
void UpdateQualityWord(const ModelData& model, EXTDEVMODEW* dm);
bool ColorBlockInRange(const DevColorBlock& block);
bool ValidateColorBlock(EXTDEVMODEW* dm);
void CopyDeviceName(EXTDEVMODEW* dm, const wchar_t* name);

// The network rule of a layout: two-sided printing and booklets are off.
void ApplyNetworkLayoutRule(tag_DMLayout* layout, short* dmDuplex);

// Whether the record is the 1288-byte private form.
inline bool IsPrivateRecord(const DEVMODEW* dm) {
  return dm && static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra == kExtDevModeWSize;
}

// A caller's private record copied whole. False for any other record, and
// for one whose buffer ends before the size it declares (or that cannot be
// read at all): a careless application's record counts as no private one.
bool ReadPrivateRecord(const DEVMODEW* dm, EXTDEVMODEW* copy);

// A caller's private record that passes validation (checked in a copy,
// since validation corrects fields).
bool PassesValidation(const ModelData& model, const DEVMODEW* dm);

// Writing into a caller's record, which may lie in memory it cannot be
// written to (a device mode handed in as a constant): false, and nothing
// written, when it cannot be.
bool WriteCallerRecord(DEVMODEW* dm, const EXTDEVMODEW& record);
// Clears back-end banding (bit 0 of dgFlags) in a caller's private record.
void ClearCallerBackEndBanding(DEVMODEW* dm);

// Back-end banding for the graphics driver: bit 0 of dgFlags, no vertical
// text, no graphics capabilities.
void ApplyBackEndBanding(EXTDEVMODEW* dm);

}  // namespace driverui
