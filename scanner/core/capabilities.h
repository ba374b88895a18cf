// Capability negotiation: one slot for each capability the source knows,
// built from the scanner's information and the current job when the source
// opens, answered and changed through DAT_CAPABILITY, and turned into job
// settings when the application enables the source.
#pragma once

#include <windows.h>

#include "common/twain/twain_types.h"
#include "scanner/core/scanner_info.h"

struct ScanJob;

inline constexpr int kCapSlotCount = 66;

struct CapSlot {
  TW_UINT16 cap;
  TW_UINT16 conType;   // 0 while the slot holds nothing
  HGLOBAL container;   // the TWAIN layout of conType, movable memory
  LONG supported;
  LONG settable;
  LONG changed;
};

extern CapSlot g_capSlots[kCapSlotCount];

// The slot of a capability; 0 for one the source does not know.
int CapSlotIndex(TW_UINT16 cap);

// The DAT_CAPABILITY operation: MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT,
// MSG_SET, MSG_RESET. Returns the TWAIN return code; a failure leaves its
// condition in g_session.ConditionCode.
TW_UINT16 DS_Capability(TW_CAPABILITY* capability, TW_UINT16 message);

// Builds (or rebuilds) one slot; 1 when the slot now holds its capability.
int BuildCapability(const ScannerInfo* info, int slot, ScanJob* job);
void BuildAllCapabilities(const ScannerInfo* info, ScanJob* job);
// Turns the slot's current value into job settings; 1 done, 0 for a slot
// outside the table or a feeder that cannot be used.
int ApplyCapability(int slot, ScanJob* job);
// Every supported, settable and changed slot in order (the changed flags stay).
void ApplyChangedCapabilities(ScanJob* job);
// Frees every slot's container and clears the table.
void FreeCapabilities();

// Paper size in inches of ICAP_SUPPORTEDSIZES codes 1-6; 1 when it has one.
int GetPaperSize(int code, float* width, float* height);

// FIX32 as the 32 bits of a container item (whole part first in memory).
TW_UINT32 FloatToFix32(float value);
float Fix32ToFloat(TW_UINT32 item);
