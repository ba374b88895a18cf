/*
 * Keeps one TWAIN container per numbered slot and answers the application's get, set and reset
 * requests from it. BuildCapability fills a slot from the scanner's data and the job's settings,
 * DS_Capability then reads or changes the current value, and ApplyCapability turns that value back
 * into job settings. A successful set marks the slot as changed, and ApplyChangedCapabilities
 * carries the marked slots into a job. A slot must be built with success before it can be read or
 * set. Failures leave their reason in g_session.ConditionCode.
 */
#include "scanner/core/capabilities.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/scanlib/dll32_api.h"
#include "scanner/core/attributes.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/locked_block.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_state.h"

// Indexed by slot number, not by TWAIN capability code; CapSlotIndex translates. Each container
// handle belongs to this table until FreeCapabilities, so answers to the application are fresh
// blocks and never these handles.
CapSlot g_capSlots[kCapSlotCount];

namespace {

struct SlotName {
  int slot;
  TW_UINT16 cap;
};

// Slot 0 is missing on purpose of the lookup: CapSlotIndex returns 0 for an unknown capability. A
// slot listed here is still refused unless BuildCapability has a case for it, as with slot 6.
constexpr SlotName kSlots[] = {
    {1, CAP_XFERCOUNT},          {2, ICAP_COMPRESSION},       {3, ICAP_PIXELTYPE},
    {4, ICAP_UNITS},             {5, ICAP_XFERMECH},          {6, CAP_AUTHOR},
    {7, CAP_CAPTION},            {8, CAP_FEEDERENABLED},      {9, CAP_FEEDERLOADED},
    {10, CAP_TIMEDATE},          {11, CAP_SUPPORTEDCAPS},     {12, CAP_EXTENDEDCAPS},
    {13, CAP_AUTOFEED},          {14, CAP_CLEARPAGE},         {15, CAP_FEEDPAGE},
    {16, CAP_REWINDPAGE},        {17, CAP_INDICATORS},        {18, ICAP_AUTOBRIGHT},
    {19, ICAP_BRIGHTNESS},       {20, ICAP_CONTRAST},         {21, ICAP_CUSTHALFTONE},
    {22, ICAP_EXPOSURETIME},     {23, ICAP_FILTER},           {24, ICAP_FLASHUSED},
    {25, ICAP_GAMMA},            {26, ICAP_HALFTONES},        {27, ICAP_HIGHLIGHT},
    {28, ICAP_IMAGEFILEFORMAT},  {29, ICAP_LAMPSTATE},        {30, ICAP_LIGHTSOURCE},
    {31, ICAP_ORIENTATION},      {32, ICAP_PHYSICALWIDTH},    {33, ICAP_PHYSICALHEIGHT},
    {34, ICAP_SHADOW},           {35, ICAP_FRAMES},           {36, ICAP_XNATIVERESOLUTION},
    {37, ICAP_YNATIVERESOLUTION}, {38, ICAP_XRESOLUTION},     {39, ICAP_YRESOLUTION},
    {40, ICAP_MAXFRAMES},        {41, ICAP_TILES},            {42, ICAP_BITORDER},
    {43, ICAP_CCITTKFACTOR},     {44, ICAP_LIGHTPATH},        {45, ICAP_PIXELFLAVOR},
    {46, ICAP_PLANARCHUNKY},     {47, ICAP_ROTATION},         {48, ICAP_SUPPORTEDSIZES},
    {49, ICAP_THRESHOLD},        {50, ICAP_XSCALING},         {51, ICAP_YSCALING},
    {52, ICAP_BITORDERCODES},    {53, ICAP_PIXELFLAVORCODES}, {54, ICAP_JPEGPIXELTYPE},
    {55, ICAP_TIMEFILL},         {56, ICAP_BITDEPTH},         {57, ICAP_BITDEPTHREDUCTION},
    {64, CAP_UICONTROLLABLE},    {65, CAP_DEVICEONLINE},
};

// Width and height, indexed by the paper size code. Row 0 is all zero, which GetPaperSize reports
// as no size.
constexpr float kPaperSizes[7][2] = {{0, 0}, {8.27f, 11.69f}, {7.17f, 10.12f}, {8.5f, 11}, {8.5f, 14}, {5.83f, 8.27f},
                                     {10.12f, 14.33f}};

constexpr size_t kOneValueSize = sizeof(TW_ONEVALUE);
constexpr size_t kRangeSize = sizeof(TW_RANGE);
// The items start at ItemList, whose declared length is just a placeholder, so sizes are counted
// from this offset and not from sizeof(TW_ENUMERATION).
constexpr size_t kEnumHeadSize = offsetof(TW_ENUMERATION, ItemList);

// Returns 0 for types that do not fit a 32-bit item, such as strings and frames. Callers use that
// 0 as the sign of a type they cannot handle.
size_t ItemSize(TW_UINT16 type) {
  switch (type) {
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32: return 4;
    default: return 0;
  }
}

bool IsNumeric(TW_UINT16 type) { return ItemSize(type) != 0; }

// The low bytes of a 32-bit item that an item type uses.
TW_UINT32 Masked(TW_UINT16 type, TW_UINT32 raw) {
  size_t n = ItemSize(type);
  return n == 1 ? raw & 0xFF : n == 2 ? raw & 0xFFFF : raw;
}

// Gives the signed types their sign back: the raw item 0xFFFF is -1 as TWTY_INT16 but 65535 as
// TWTY_UINT16. A Fix32 has to be decoded, because its raw bits do not sort in numeric order.
double Number(TW_UINT16 type, TW_UINT32 raw) {
  switch (type) {
    case TWTY_INT8: return static_cast<int8_t>(raw & 0xFF);
    case TWTY_INT16: return static_cast<int16_t>(raw & 0xFFFF);
    case TWTY_INT32: return static_cast<int32_t>(raw);
    case TWTY_FIX32: return Fix32ToFloat(raw);
    default: return Masked(type, raw);
  }
}

// The step through int64_t keeps negative values well defined: -1 becomes 0xFFFFFFFF and is then
// masked to 0xFFFF for a 16-bit type. Integer types lose the fraction.
TW_UINT32 FromNumber(TW_UINT16 type, double value) {
  if (type == TWTY_FIX32) return FloatToFix32(static_cast<float>(value));
  return Masked(type, static_cast<TW_UINT32>(static_cast<int64_t>(value)));
}

// Copies bytes because list items need not be aligned. The unused high bytes stay zero, and a type
// of size 0 yields 0. The caller must have checked that the item lies inside the block.
TW_UINT32 ReadItem(const BYTE* p, TW_UINT16 type) {
  TW_UINT32 v = 0;
  std::memcpy(&v, p, ItemSize(type));
  return v;
}

void WriteItem(BYTE* p, TW_UINT16 type, TW_UINT32 v) { std::memcpy(p, &v, ItemSize(type)); }

// A container's bytes, locked while the object lives.
using Locked = LockedBlock<BYTE>;

// Makes room for `size` bytes in the slot's container (the first time a new
// block, later the old one resized).
bool SlotBlock(CapSlot& s, size_t size) {
  // Runs before the setters take their lock, since the block may move when it is resized.
  if (s.container == nullptr) {
    s.container = GlobalAlloc(GHND, size);
    return s.container != nullptr;
  }
  if (GlobalSize(s.container) == size) return true;
  // When this fails the old block is still valid and still owned by the slot, so the handle is
  // replaced after the null check and not directly.
  HGLOBAL bigger = GlobalReAlloc(s.container, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (bigger == nullptr) return false;
  s.container = bigger;
  return true;
}

// The setters share one pattern: size the block, lock it, write it, and set conType last, so that
// conType changes only once the contents match it.
bool SetOneValue(CapSlot& s, TW_UINT16 type, TW_UINT32 value) {
  if (!SlotBlock(s, kOneValueSize)) return false;
  Locked c(s.container);
  if (!c.get()) return false;
  auto* one = c.as<TW_ONEVALUE>();
  one->ItemType = type;
  one->Item = Masked(type, value);
  s.conType = TWON_ONEVALUE;
  return true;
}

bool SetRange(CapSlot& s, TW_UINT16 type, TW_UINT32 min, TW_UINT32 max, TW_UINT32 step, TW_UINT32 def,
              TW_UINT32 current) {
  if (!SlotBlock(s, kRangeSize)) return false;
  Locked c(s.container);
  if (!c.get()) return false;
  auto* r = c.as<TW_RANGE>();
  *r = TW_RANGE{type, min, max, step, def, current};
  s.conType = TWON_RANGE;
  return true;
}

bool SetFixRange(CapSlot& s, float min, float max, float step, float def, float current) {
  return SetRange(s, TWTY_FIX32, FloatToFix32(min), FloatToFix32(max), FloatToFix32(step), FloatToFix32(def),
                  FloatToFix32(current));
}

// current and def are positions in items, not item values. With items {4, 0, 1, 2} a current of 1
// selects the value 0.
bool SetEnumeration(CapSlot& s, TW_UINT16 type, const std::vector<TW_UINT32>& items, TW_UINT32 current,
                    TW_UINT32 def) {
  if (!SlotBlock(s, kEnumHeadSize + items.size() * ItemSize(type))) return false;
  Locked c(s.container);
  if (!c.get()) return false;
  auto* e = c.as<TW_ENUMERATION>();
  e->ItemType = type;
  e->NumItems = static_cast<TW_UINT32>(items.size());
  e->CurrentIndex = current;
  e->DefaultIndex = def;
  for (size_t i = 0; i < items.size(); ++i) WriteItem(c.get() + kEnumHeadSize + i * ItemSize(type), type, items[i]);
  s.conType = TWON_ENUMERATION;
  return true;
}

const ScannerInfo& Info() { return g_store.info; }

BOOL FeederBit() { return (Info().caps.features & kFeatureFeederLoaded) ? TRUE : FALSE; }

// The word at byte 20 of the last device status: 1 when the feeder is empty.
bool FeederReportedEmpty() {
  DWORD word = 0;
  std::memcpy(&word, reinterpret_cast<const BYTE*>(&g_scannerStatus) + dll32::kStatusFeederEmptyOffset, sizeof word);
  return word == 1;
}

// The value of a one-value answer (also of a range's current or default).
TW_UINT32 OneValueAnswer(int slot, TW_UINT32 value) {
  // The rules below run in order and a later one overrides an earlier one. CAP_FEEDERLOADED comes
  // last, so it follows the device status even when HostAppCode is 15, where the other answers
  // become 0.
  CapSlot& s = g_capSlots[slot];
  if (slot == 8 || slot == 9 || slot == 13) {
    value = FeederBit();
    if (s.conType == TWON_ONEVALUE) {
      // The fresh feeder bit is also written back to the slot, so that a later CurrentNumber sees
      // the same state.
      Locked c(s.container);
      if (c.get()) c.as<TW_ONEVALUE>()->Item = value;
    }
    if (slot == 8) {
      ScanJob* job = CurrentJob();
      value = value && job != nullptr && job->settings.UOrg == kOriginalFeeder;
    }
  }
  if (g_session.HostAppCode == 15) {
    value = 0;
  } else if (s.cap == CAP_FEEDERENABLED || s.cap == CAP_AUTOFEED) {
    value = (Info().caps.features & kFeatureFeederOff) ? FALSE : TRUE;
  }
  if (s.cap == CAP_FEEDERLOADED) value = g_session.HostAppCode == 9 ? FALSE : !FeederReportedEmpty();
  return value;
}

// The returned block is a new one for the application, which frees it under TWAIN's rules. Null
// means that there was no memory and nothing is left allocated.
HGLOBAL NewOneValue(TW_UINT16 type, TW_UINT32 value) {
  HGLOBAL h = GlobalAlloc(GHND, kOneValueSize);
  if (h == nullptr) return nullptr;
  Locked c(h);
  if (!c.get()) {
    GlobalFree(h);
    return nullptr;
  }
  *c.as<TW_ONEVALUE>() = TW_ONEVALUE{type, Masked(type, value)};
  return h;
}

HGLOBAL CopyBlock(HGLOBAL from) {
  Locked source(from);
  if (!source.get()) return nullptr;
  HGLOBAL h = GlobalAlloc(GHND, source.size());
  if (h == nullptr) return nullptr;
  Locked c(h);
  if (!c.get()) {
    GlobalFree(h);
    return nullptr;
  }
  std::memcpy(c.get(), source.get(), source.size());
  return h;
}

// The answer of a get message; null when there is none.
HGLOBAL GetAnswer(int slot, TW_UINT16 message, TW_UINT16* conType) {
  CapSlot& s = g_capSlots[slot];
  // MSG_GET hands out the whole list or range as a copy. The other cases come down to one value:
  // the current one or, for MSG_GETDEFAULT, the default.
  if (message == MSG_GET && s.conType != TWON_ONEVALUE) {
    *conType = s.conType;
    return CopyBlock(s.container);
  }
  *conType = TWON_ONEVALUE;
  TW_UINT16 type;
  TW_UINT32 value;
  {
    Locked c(s.container);
    if (!c.get()) return nullptr;
    if (s.conType == TWON_ENUMERATION) {
      const auto* e = c.as<TW_ENUMERATION>();
      TW_UINT32 index = message == MSG_GETDEFAULT ? e->DefaultIndex : e->CurrentIndex;
      // An index outside the list, or an item that would end beyond the block, gives no answer
      // instead of a read past the end.
      if (index >= e->NumItems || kEnumHeadSize + (index + 1) * ItemSize(e->ItemType) > c.size()) return nullptr;
      // List values are returned as stored; OneValueAnswer's rules apply to one-value and range
      // slots.
      return NewOneValue(e->ItemType, ReadItem(c.get() + kEnumHeadSize + index * ItemSize(e->ItemType), e->ItemType));
    }
    if (s.conType == TWON_RANGE) {
      const auto* r = c.as<TW_RANGE>();
      type = r->ItemType;
      value = message == MSG_GETDEFAULT ? r->DefaultValue : r->CurrentValue;
    } else {
      type = c.as<TW_ONEVALUE>()->ItemType;
      value = c.as<TW_ONEVALUE>()->Item;
    }
  }
  return NewOneValue(type, OneValueAnswer(slot, value));
}

// Lets a caller store the condition and return in one statement. TWAIN applications see just the
// failure code here and ask for the condition in a separate call.
TW_UINT16 Fail(TW_UINT16 condition) {
  g_session.ConditionCode = condition;
  return TWRC_FAILURE;
}

// The nearest item of the slot's enumeration becomes current.
TW_UINT16 SetNearest(CapSlot& s, double requested) {
  Locked c(s.container);
  if (!c.get()) return Fail(TWCC_LOWMEMORY);
  auto* e = c.as<TW_ENUMERATION>();
  // With an empty list there is nothing to choose, so the request succeeds without any change.
  if (e->NumItems == 0) return TWRC_SUCCESS;
  if (!IsNumeric(e->ItemType)) return Fail(TWCC_BADVALUE);
  const bool fix = e->ItemType == TWTY_FIX32;
  // Fix32 lists are compared by whole numbers, so a request of 300.4 matches an item of 300
  // exactly and returns TWRC_SUCCESS.
  const double want = fix ? std::trunc(requested) : requested;
  TW_UINT32 best = 0;
  double bestDistance = 0;
  for (TW_UINT32 i = 0; i < e->NumItems; ++i) {
    double item = Number(e->ItemType, ReadItem(c.get() + kEnumHeadSize + i * ItemSize(e->ItemType), e->ItemType));
    double distance = std::fabs((fix ? std::trunc(item) : item) - want);
    // The strict comparison makes the earliest item win a tie. In {4, 0, 1, 2} a request for 3 is
    // 1 away from both 4 and 2, so index 0 is taken and the result is TWRC_CHECKSTATUS.
    if (i == 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  e->CurrentIndex = best;
  return bestDistance == 0 ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
}

TW_UINT16 SetOneValueSlot(CapSlot& s, TW_UINT16 type, TW_UINT32 raw) {
  Locked c(s.container);
  if (!c.get()) return Fail(TWCC_LOWMEMORY);
  c.as<TW_ONEVALUE>()->Item = Masked(type, raw);
  return TWRC_SUCCESS;
}

// The requested number clamped into the slot's range becomes current.
TW_UINT16 SetClamped(CapSlot& s, double requested) {
  Locked c(s.container);
  if (!c.get()) return Fail(TWCC_LOWMEMORY);
  auto* r = c.as<TW_RANGE>();
  // The limits come from the slot, which may hold a range the application has set. In a range of 0
  // to 1000 a request of 1200 stores 1000 and returns TWRC_CHECKSTATUS, telling the application to
  // read back what it got.
  const double min = Number(r->ItemType, r->MinValue), max = Number(r->ItemType, r->MaxValue);
  if (requested < min) {
    r->CurrentValue = r->MinValue;
  } else if (requested > max) {
    r->CurrentValue = r->MaxValue;
  } else {
    r->CurrentValue = FromNumber(r->ItemType, requested);
    return TWRC_SUCCESS;
  }
  return TWRC_CHECKSTATUS;
}

// Unsigned item types compare as unsigned 32-bit values.
double RangeNumber(TW_UINT16 type, TW_UINT32 raw) {
  // Unlike Number, this does not mask unsigned types: a TWTY_UINT16 item of 0x00010005 counts as
  // 65541 and so falls outside a small range, where masking would let it pass as 5.
  return type == TWTY_FIX32 || type == TWTY_INT8 || type == TWTY_INT16 || type == TWTY_INT32 ? Number(type, raw)
                                                                                              : double(raw);
}

TW_UINT16 SetFromOneValue(CapSlot& s, int slot, HGLOBAL container) {
  Locked app(container);
  if (!app.get() || app.size() < kOneValueSize) return Fail(TWCC_LOWMEMORY);
  const auto* one = app.as<TW_ONEVALUE>();
  TW_UINT16 slotType = 0;
  {
    Locked c(s.container);
    if (!c.get()) return Fail(TWCC_LOWMEMORY);
    // All three container types begin with ItemType, so the first word can be read before conType
    // is looked at.
    slotType = *c.as<TW_UINT16>();
  }
  switch (s.conType) {
    case TWON_ENUMERATION:
      // Types must match, because the same bits mean different numbers in different types.
      // ICAP_XFERMECH is exempt and is compared by value alone.
      if (one->ItemType != slotType && s.cap != ICAP_XFERMECH) return Fail(TWCC_LOWMEMORY);
      return SetNearest(s, Number(one->ItemType, one->Item));
    case TWON_ONEVALUE: return SetOneValueSlot(s, one->ItemType, one->Item);
    case TWON_RANGE:
      if (one->ItemType != slotType) return Fail(TWCC_LOWMEMORY);
      return SetClamped(s, RangeNumber(one->ItemType, one->Item));
    default: (void)slot; return Fail(TWCC_BADCAP);
  }
}

// Takes just the current item of the application's list; the rest of that list does not narrow the
// slot's own choices. The bounds test is done in 64 bits, so a huge index times the item size
// cannot wrap round and pass.
TW_UINT16 SetFromEnumeration(CapSlot& s, HGLOBAL container) {
  Locked app(container);
  if (!app.get() || app.size() < kEnumHeadSize) return Fail(TWCC_BADCAP);
  const auto* e = app.as<TW_ENUMERATION>();
  const size_t itemSize = ItemSize(e->ItemType);
  TW_UINT32 slotItems = 0;
  {
    Locked c(s.container);
    if (!c.get()) return Fail(TWCC_LOWMEMORY);
    if (s.conType == TWON_ENUMERATION) slotItems = c.as<TW_ENUMERATION>()->NumItems;
  }
  // The requested item must lie inside the application's own list.
  if (itemSize == 0 || e->CurrentIndex >= e->NumItems ||
      kEnumHeadSize + (uint64_t{e->CurrentIndex} + 1) * itemSize > app.size() ||
      (s.conType == TWON_ENUMERATION && e->CurrentIndex > slotItems)) {
    return Fail(TWCC_BADVALUE);
  }
  const TW_UINT32 raw = ReadItem(app.get() + kEnumHeadSize + e->CurrentIndex * itemSize, e->ItemType);
  switch (s.conType) {
    case TWON_ENUMERATION: return SetNearest(s, Number(e->ItemType, raw));
    case TWON_ONEVALUE: return SetOneValueSlot(s, e->ItemType, raw);
    case TWON_RANGE: return SetClamped(s, RangeNumber(e->ItemType, raw));
    default: return Fail(TWCC_BADCAP);
  }
}

TW_UINT16 SetFromRange(CapSlot& s, HGLOBAL container) {
  Locked app(container);
  if (!app.get() || app.size() < kRangeSize) return Fail(TWCC_BADCAP);
  // Copied out by value, so the tests and the later assignment work on the same data.
  const TW_RANGE in = *app.as<TW_RANGE>();
  Locked c(s.container);
  if (!c.get()) return Fail(TWCC_LOWMEMORY);
  if (in.ItemType != *c.as<TW_UINT16>()) return Fail(TWCC_BADCAP);
  switch (s.conType) {
    case TWON_ENUMERATION: {
      // SetNearest locks the container again; GlobalLock counts.
      return SetNearest(s, Number(in.ItemType, in.CurrentValue));
    }
    // For a list or one-value slot the request's limits and step are ignored and its current value
    // alone counts.
    case TWON_ONEVALUE: c.as<TW_ONEVALUE>()->Item = Masked(in.ItemType, in.CurrentValue); return TWRC_SUCCESS;
    case TWON_RANGE: {
      // A range must make sense before it replaces the source's own.
      const double min = RangeNumber(in.ItemType, in.MinValue), max = RangeNumber(in.ItemType, in.MaxValue);
      const double current = RangeNumber(in.ItemType, in.CurrentValue);
      // Equal limits are refused as well: ApplyCapability divides by max - min for several slots.
      if (!(min < max) || current < min || current > max) return Fail(TWCC_BADVALUE);
      *c.as<TW_RANGE>() = in;
      return TWRC_SUCCESS;
    }
    default: return Fail(TWCC_BADCAP);
  }
}

TW_UINT16 SetCapability(TW_CAPABILITY* capability, int slot) {
  CapSlot& s = g_capSlots[slot];
  // The slot's own cap is compared too, since it is filled in by BuildCapability; a slot that was
  // never built does not match.
  if (!s.supported || !s.settable || s.cap != capability->Cap) return Fail(TWCC_BADCAP);
  TW_UINT16 rc;
  switch (capability->ConType) {
    case TWON_ONEVALUE: rc = SetFromOneValue(s, slot, capability->hContainer); break;
    case TWON_ENUMERATION: rc = SetFromEnumeration(s, capability->hContainer); break;
    case TWON_RANGE: rc = SetFromRange(s, capability->hContainer); break;
    default: return Fail(TWCC_BADCAP);
  }
  if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS) return rc;
  // Set for TWRC_CHECKSTATUS as well, because a nearest or clamped value was still stored and has
  // to reach the job.
  s.changed = 1;
  // The feeder choice goes to the job at once, as its outcome depends on the device's state now.
  // Without a job ApplyCapability returns 1 and the choice waits for ApplyChangedCapabilities.
  if (s.cap == CAP_FEEDERENABLED && !ApplyCapability(slot, CurrentJob())) rc = TWRC_CHECKSTATUS;
  return rc;
}

// The current value of a slot as a number (enumeration: the current item).
double CurrentNumber(const CapSlot& s, double* min = nullptr, double* max = nullptr) {
  // min and max are written for a range alone, so callers must initialise them. A failed lock
  // gives 0 and an index outside the list gives -1, which slot 3 ignores in ApplyCapability.
  Locked c(s.container);
  if (!c.get()) return 0;
  switch (s.conType) {
    case TWON_ENUMERATION: {
      const auto* e = c.as<TW_ENUMERATION>();
      if (e->CurrentIndex >= e->NumItems) return -1;
      return Number(e->ItemType, ReadItem(c.get() + kEnumHeadSize + e->CurrentIndex * ItemSize(e->ItemType), e->ItemType));
    }
    case TWON_RANGE: {
      const auto* r = c.as<TW_RANGE>();
      if (min) *min = RangeNumber(r->ItemType, r->MinValue);
      if (max) *max = RangeNumber(r->ItemType, r->MaxValue);
      return RangeNumber(r->ItemType, r->CurrentValue);
    }
    case TWON_ONEVALUE: return Number(c.as<TW_ONEVALUE>()->ItemType, c.as<TW_ONEVALUE>()->Item);
    default: return 0;
  }
}

bool IsOneBitMode(LONG mode) { return mode == 2084 || (mode >= 2091 && mode <= 2094) || mode == 2097 || mode == 2098; }

// Filter and light source: the channel a grey or line-art scan takes.
void ApplyChannel(JobSettings& js, int channel) {
  const bool oneBit = IsOneBitMode(js.UScMd);
  // Channel 2 turns a one-bit mode into 2092 and any other mode into 2089. The one-bit results
  // 2091 to 2093 still count as one-bit, so a later call can change the channel without losing the
  // depth.
  if (channel >= 1 && channel <= 3) {
    js.UScMd = (oneBit ? 2090 : 2087) + channel;
  } else {
    // Channel 0 goes back to the plain mode: 2084 for one-bit, 2081 left alone, and 2083 for the
    // rest.
    js.UScMd = oneBit ? 2084 : js.UScMd == 2081 ? 2081 : 2083;
  }
}

}  // namespace

TW_UINT32 FloatToFix32(float value) {
  // Scales to 1/65536 steps and rounds a positive value: 2.5 gives 163840, which splits into Whole
  // 2 and Frac 32768. Whole lies first in memory, so the raw item is 0x80000002 and must not be
  // compared as an integer.
  const LONG v = static_cast<LONG>(value * 65536.0f + 0.5f);
  TW_FIX32 f{static_cast<TW_INT16>(v >> 16), static_cast<TW_UINT16>(v & 0xFFFF)};
  TW_UINT32 raw;
  std::memcpy(&raw, &f, sizeof raw);
  return raw;
}

float Fix32ToFloat(TW_UINT32 item) {
  TW_FIX32 f;
  std::memcpy(&f, &item, sizeof f);
  // Whole carries the sign and Frac always adds, so -1.5 is stored as Whole -2 and Frac 32768.
  return static_cast<float>(f.Whole) + static_cast<float>(f.Frac) / 65536.0f;
}

// Returns 0 when the capability is not in the table; DS_Capability turns that into TWCC_BADCAP.
int CapSlotIndex(TW_UINT16 cap) {
  for (const SlotName& n : kSlots) {
    if (n.cap == cap) return n.slot;
  }
  return 0;
}

int GetPaperSize(int code, float* width, float* height) {
  *width = *height = 0;
  if (code >= 1 && code <= 6) {
    *width = kPaperSizes[code][0];
    *height = kPaperSizes[code][1];
  }
  return *width != 0 && *height != 0;
}

int BuildCapability(const ScannerInfo* info, int slot, ScanJob* job) {
  if (slot < 0 || slot >= kCapSlotCount || info == nullptr) return 0;
  CapSlot& s = g_capSlots[slot];
  // Filled from the table before the switch, because OneValueAnswer and SetCapability decide by
  // cap as well as by slot.
  s.cap = 0;
  for (const SlotName& n : kSlots) {
    if (n.slot == slot) s.cap = n.cap;
  }
  const ScannerCapsBlock& caps = info->caps;
  static const JobSettings kNoJob{};
  // Without a job all settings read as zero. For brightness that gives (0 + 100) * 5 = 500, the
  // same as its default.
  const JobSettings& js = job ? job->settings : kNoJob;
  const bool grey = caps.colorFlags & kColorGray, colour = grey && (caps.colorFlags & kColorMask);
  const bool filters = caps.colorFlags & kColorMask;
  // Bed sizes are divided by this, so a missing resolution becomes 1 to avoid a division by zero.
  const float base = caps.baseResolution ? caps.baseResolution : 1.0f;
  bool readOnly = false, built;
  switch (slot) {
    case 1: built = SetOneValue(s, TWTY_INT16, static_cast<TW_UINT32>(-1)); break;
    case 2:
    case 4:
    case 28: built = SetEnumeration(s, TWTY_UINT16, {slot == 28 ? 2u : 0u}, 0, 0); break;
    case 3: {
      std::vector<TW_UINT32> items = {0};
      if (grey) items.push_back(1);
      if (colour) {
        for (TW_UINT32 item : {2u, 3u, 5u}) items.push_back(item);
      }
      // A position in items, not a pixel type: mode 2082 gives 4, which is the item 5.
      // ApplyCapability reads the item and maps 5 back to 2082.
      TW_UINT32 current = js.UScMd == 2081 ? 2 : js.UScMd == 2082 ? 4 : js.UScMd == 2083 ? 1 : js.UScMd == 2087 ? 3 : 0;
      // A scanner without colour has a shorter list. On a grey one, items are {0, 1}, so mode 2081
      // drops from position 2 to 1.
      if (current >= items.size()) current = static_cast<TW_UINT32>(items.size() - 1);
      // The item type matters for later sets, since SetFromOneValue refuses a one-value request of
      // another type for this list.
      built = SetEnumeration(s, g_session.HostAppCode == 30 ? TWTY_INT16 : TWTY_UINT16, items, current, current);
      break;
    }
    case 5: built = SetEnumeration(s, TWTY_UINT16, {0, 1, 2}, 2, 2); break;
    case 8:
    case 9:
    case 13: built = SetOneValue(s, TWTY_BOOL, FeederBit()); break;
    case 18: built = SetOneValue(s, TWTY_BOOL, js.UAAdj != 0); break;
    // Maps the job's -100 to 100 onto 0 to 1000: a brightness of 20 shows as 600, and
    // ApplyCapability turns 600 back into 20.
    case 19: built = SetFixRange(s, 0, 1000, 10, 500, (js.UBrt + 100) * 5.0f); break;
    case 23:
      built = SetEnumeration(s, TWTY_UINT16, filters ? std::vector<TW_UINT32>{3, 5, 6, 7} : std::vector<TW_UINT32>{3},
                             0, 0);
      break;
    case 25: built = SetFixRange(s, 0.1f, 10, 0.1f, 1, js.UG.v[0] * 0.01f); break;
    case 27: built = SetFixRange(s, 0, 255, 1, 255, static_cast<float>(js.UH.v[0])); break;
    case 30:
      built = SetEnumeration(s, TWTY_UINT16, filters ? std::vector<TW_UINT32>{4, 0, 1, 2} : std::vector<TW_UINT32>{4},
                             0, 0);
      break;
    case 32:
    case 33:
      readOnly = true;
      built = SetOneValue(s, TWTY_FIX32, FloatToFix32((slot == 32 ? caps.bedWidth : caps.bedHeight) / base));
      break;
    case 34: built = SetFixRange(s, 0, 255, 1, 0, static_cast<float>(js.US.v[0])); break;
    case 36:
    case 37:
      readOnly = true;
      built = SetOneValue(s, TWTY_FIX32, FloatToFix32(caps.maxResolution));
      break;
    case 38:
    case 39:
      built = SetFixRange(s, 1, caps.maxResolution, 1, 300, static_cast<float>(job ? GetJobResolution(job) : 300));
      break;
    case 41: built = SetOneValue(s, TWTY_BOOL, TRUE); break;
    case 42: built = SetEnumeration(s, TWTY_UINT16, {1}, 0, 0); break;
    case 44: {
      const bool adapter = caps.features & kFeatureTransparencyAdapter;
      // The second item is offered, and can be current, just when the adapter is present, so the
      // index stays inside the list.
      built = SetEnumeration(s, TWTY_UINT16, adapter ? std::vector<TW_UINT32>{0, 1} : std::vector<TW_UINT32>{0},
                             adapter && js.UOrg == 2102 ? 1 : 0, 0);
      break;
    }
    case 45: built = SetOneValue(s, TWTY_UINT16, 0); break;
    case 48: {
      std::vector<TW_UINT32> items = {0};
      for (int code = 1; code <= 7; ++code) {
        float w, h;
        // Offers a paper size when both sides fit the bed; codes without a size are skipped. Item
        // 0 stays in the list whatever the bed.
        if (GetPaperSize(code, &w, &h) && caps.bedWidth / base >= w && caps.bedHeight / base >= h) {
          items.push_back(code);
        }
      }
      built = SetEnumeration(s, TWTY_UINT16, items, 0, 0);
      break;
    }
    case 49: built = SetFixRange(s, 0, 255, 1, 128, static_cast<float>(js.UBrt)); break;
    case 50:
    case 51: built = SetFixRange(s, 0.1f, 4, 0.1f, 1, 1); break;
    case 64:
    case 65:
      readOnly = true;
      built = SetOneValue(s, TWTY_BOOL, TRUE);
      break;
    default: s.supported = 0; return 0;
  }
  // A rebuild that fails keeps the old flags and conType, so the previous value can still be used.
  if (!built) return 0;  // the slot stays as it was
  s.supported = 1;
  s.settable = readOnly ? 0 : 1;
  // The slot now mirrors the job again, so a reset also withdraws an earlier set that was not yet
  // applied.
  s.changed = 0;
  return 1;
}

void BuildAllCapabilities(const ScannerInfo* info, ScanJob* job) {
  for (int slot = 0; slot < kCapSlotCount; ++slot) BuildCapability(info, slot, job);
}

void FreeCapabilities() {
  for (CapSlot& s : g_capSlots) {
    if (s.container) GlobalFree(s.container);
    // Clearing the slot drops the freed handle, so a second call frees nothing twice and a later
    // build allocates a new block.
    s = CapSlot{};
  }
}

int ApplyCapability(int slot, ScanJob* job) {
  if (slot < 0 || slot >= kCapSlotCount) return 0;
  // Having no job is not a failure; the value stays in the slot.
  if (job == nullptr) return 1;
  const CapSlot& s = g_capSlots[slot];
  JobSettings& js = job->settings;
  double min = 0, max = 0;
  const double current = CurrentNumber(s, &min, &max);
  switch (slot) {
    case 3: {
      static const LONG kModes[6] = {2084, 2083, 2081, 2087, 0, 2082};
      int item = static_cast<int>(current);
      // Item 4 has no mode, and an item outside 0 to 5 is ignored; both leave the job's mode as it
      // was.
      if (item >= 0 && item <= 5 && kModes[item] != 0) js.UScMd = kModes[item];
      break;
    }
    case 8: {
      // Asks the device instead of trusting the request. If the feeder is not ready the job falls
      // back to the flatbed origin, and the 0 becomes TWRC_CHECKSTATUS in SetCapability.
      if (current != 0 && IsFeederReady(GetAttrInt(ATTR_DEVICE_HANDLE), &g_scannerStatus)) {
        js.UOrg = kOriginalFeeder;
        return 1;
      }
      js.UOrg = kOriginalReflective;
      return 0;
    }
    case 19: {
      // Uses the slot's live limits, because the application may have replaced the range: in 0 to
      // 100 a value of 75 gives 50. An empty range gives 0 instead of a division by zero.
      double v = max > min ? (current - min) / (max - min) * 200 - 100 : 0;
      js.UBrt = std::max<LONG>(-100, std::min<LONG>(100, static_cast<LONG>(v)));
      break;
    }
    case 23: ApplyChannel(js, current == 5 ? 1 : current == 6 ? 2 : current == 7 ? 3 : 0); break;
    case 25: {
      LONG g = static_cast<LONG>(current * 100);
      // Gamma is kept in hundredths and never below 1. Values from 997 up snap to 1000, so 9.98 is
      // stored as 1000.
      if (g <= 0) g = 1;
      if (g >= 997 && g != 1000) g = 1000;
      js.UG.v[0] = g;
      break;
    }
    case 27: {
      LONG h = max > min ? static_cast<LONG>((current - min) * 255 / (max - min) + 0.5) : 255;
      // Highlight must stay at least one above shadow: with a shadow of 40, a request of 30
      // becomes 41. The cap at 255 comes after this and has the last word.
      if (h < js.US.v[0] + 1) h = js.US.v[0] + 1;
      if (h > 255) h = 255;
      js.UH.v[0] = h;
      break;
    }
    case 30: ApplyChannel(js, current == 0 ? 1 : current == 1 ? 2 : current == 2 ? 3 : 0); break;
    case 34: {
      LONG sh = max > min ? static_cast<LONG>((current - min) * 255 / (max - min) + 0.5) : 0;
      if (sh < 0) sh = 0;
      // The mirror rule for shadow: with a highlight of 200, a request of 230 becomes 199.
      if (sh > js.UH.v[0] - 1) sh = js.UH.v[0] - 1;
      js.US.v[0] = sh;
      break;
    }
    case 38:
    case 39:
      // Both axes write the same resolution, so when both were changed the Y value, applied
      // second, is the one that stays. Scale returns to 100% here, and slots 50 and 51 must
      // therefore be applied afterwards.
      js.URes[0] = kResCustomDpi1;
      js.UCustomRes[0] = static_cast<LONG>(current);
      js.UScaleId = kScale100;
      break;
    case 44: js.UOrg = current == 1 ? 2102 : kOriginalReflective; break;
    case 50:
    case 51: {
      // Clamped again to the slot's limits and then stored as a percentage, so 1.5 becomes 150.
      const float v = static_cast<float>(std::max(min, std::min(max, current)));
      const bool wide = slot == 50;
      (wide ? js.UWidthUnitId : js.UHeightUnitId) = 6;
      js.ULock = 0;
      (wide ? js.UXScale : js.UYScale) = v * 100;
      // The first axis to switch the job to custom scaling puts the other at 100%. When the second
      // axis follows, the scale is already custom and the first axis keeps its value.
      if (js.UScaleId != kScaleCustom) {
        (wide ? js.UHeightUnitId : js.UWidthUnitId) = 6;
        (wide ? js.UYScale : js.UXScale) = 100;
      }
      js.UScaleId = kScaleCustom;
      break;
    }
    default: break;
  }
  return 1;
}

void ApplyChangedCapabilities(ScanJob* job) {
  // Rising slot order matters: pixel type (3) sets the mode before filter (23) and light source
  // (30) pick a channel from it, and resolution (38, 39) resets the scale before 50 and 51 set it.
  // The changed flags are left set, so another call applies the same slots again.
  for (int slot = 0; slot < kCapSlotCount; ++slot) {
    const CapSlot& s = g_capSlots[slot];
    if (s.supported && s.settable && s.changed) ApplyCapability(slot, job);
  }
}

TW_UINT16 DS_Capability(TW_CAPABILITY* capability, TW_UINT16 message) {
  if (capability == nullptr) return Fail(TWCC_BADVALUE);
  // Capabilities are negotiated with an open source only.
  if (g_session.DSState < STATE4 || g_session.DSState > STATE7) return Fail(TWCC_SEQERROR);
  const int slot = CapSlotIndex(capability->Cap);
  switch (message) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
      const CapSlot& s = g_capSlots[slot];
      if (slot == 0 || !s.supported ||
          (s.conType != TWON_ENUMERATION && s.conType != TWON_ONEVALUE && s.conType != TWON_RANGE)) {
        return Fail(TWCC_BADCAP);
      }
      TW_UINT16 conType = 0;
      HGLOBAL answer = GetAnswer(slot, message, &conType);
      if (answer == nullptr) return Fail(TWCC_BADCAP);
      // The application's structure is filled in after the answer exists, so a failed get leaves
      // it untouched.
      capability->ConType = conType;
      capability->hContainer = answer;
      return TWRC_SUCCESS;
    }
    case MSG_SET:
      if (slot == 0) return Fail(TWCC_BADCAP);
      return SetCapability(capability, slot);
    case MSG_RESET:
      // Rebuilds this one slot from the scanner's data and the current job, so the value returns
      // to what the job holds now.
      if (slot == 0 || !BuildCapability(&g_store.info, slot, CurrentJob())) return Fail(TWCC_BADCAP);
      return TWRC_SUCCESS;
    default: return Fail(TWCC_BADPROTOCOL);
  }
}
