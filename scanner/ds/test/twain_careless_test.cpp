// Requests of a careless application, sent through the source manager to the
// installed Fotivo32.ds as an application sends them: capability containers
// of the wrong kind, item type, count or index, null and freed handles,
// frames that are negative or reversed, memory transfers with buffers too
// small or missing, and triplets in states that do not take them. Each is
// refused with its condition code (or answered as the source's rules say),
// never faults, and the session scans the chart afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/testing/mutation_cases.h"
#include "scanner/ds/test/careless_fixture.h"
#include "tools/twainscan/box_answerer.h"

namespace {

constexpr uint32_t kSeed = 0x7A1C0DE5;
constexpr TW_UINT16 kAccepted = 0xFFFF;  // a row's answer: success or check-status

// Every capability a TWAIN 1.x application may ask about, the source's own
// and others.
constexpr TW_UINT16 kCapabilities[] = {
    CAP_XFERCOUNT, ICAP_COMPRESSION, ICAP_PIXELTYPE, ICAP_UNITS, ICAP_XFERMECH, CAP_AUTHOR, CAP_CAPTION,
    CAP_FEEDERENABLED, CAP_FEEDERLOADED, CAP_TIMEDATE, CAP_SUPPORTEDCAPS, CAP_EXTENDEDCAPS, CAP_AUTOFEED,
    CAP_CLEARPAGE, CAP_FEEDPAGE, CAP_REWINDPAGE, CAP_INDICATORS, CAP_UICONTROLLABLE, CAP_DEVICEONLINE,
    ICAP_AUTOBRIGHT, ICAP_BRIGHTNESS, ICAP_CONTRAST, ICAP_CUSTHALFTONE, ICAP_EXPOSURETIME, ICAP_FILTER,
    ICAP_FLASHUSED, ICAP_GAMMA, ICAP_HALFTONES, ICAP_HIGHLIGHT, ICAP_IMAGEFILEFORMAT, ICAP_LAMPSTATE,
    ICAP_LIGHTSOURCE, ICAP_ORIENTATION, ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT, ICAP_SHADOW, ICAP_FRAMES,
    ICAP_XNATIVERESOLUTION, ICAP_YNATIVERESOLUTION, ICAP_XRESOLUTION, ICAP_YRESOLUTION, ICAP_MAXFRAMES, ICAP_TILES,
    ICAP_BITORDER, ICAP_CCITTKFACTOR, ICAP_LIGHTPATH, ICAP_PIXELFLAVOR, ICAP_PLANARCHUNKY, ICAP_ROTATION,
    ICAP_SUPPORTEDSIZES, ICAP_THRESHOLD, ICAP_XSCALING, ICAP_YSCALING, ICAP_BITORDERCODES, ICAP_PIXELFLAVORCODES,
    ICAP_JPEGPIXELTYPE, ICAP_TIMEFILL, ICAP_BITDEPTH, ICAP_BITDEPTHREDUCTION, 0x0000, 0x8001, 0xFFFF,
};
// The ones no application may change.
constexpr TW_UINT16 kReadOnly[] = {ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT, ICAP_XNATIVERESOLUTION,
                                   ICAP_YNATIVERESOLUTION, CAP_UICONTROLLABLE, CAP_DEVICEONLINE};

constexpr size_t kEnumHead = offsetof(TW_ENUMERATION, ItemList);

// A capability as the source answers MSG_GET: its container's bytes.
struct Answer {
  TW_UINT16 cap = 0;
  TW_UINT16 conType = 0;
  MutationBytes bytes;
  TW_UINT16 itemType() const { return bytes.size() >= 2 ? TW_UINT16(bytes[0] | bytes[1] << 8) : 0; }
  bool readOnly() const { return std::find(std::begin(kReadOnly), std::end(kReadOnly), cap) != std::end(kReadOnly); }
};

HGLOBAL Container(const MutationBytes& bytes) {
  HGLOBAL h = GlobalAlloc(GHND, std::max<size_t>(bytes.size(), 1));
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
  }
  return h;
}

MutationBytes Bytes(const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return MutationBytes(b, b + n);
}

// Sound containers of each kind for an answer's item type.
MutationBytes OneValue(TW_UINT16 type, TW_UINT32 item) {
  TW_ONEVALUE one = {type, item};
  return Bytes(&one, sizeof one);
}
MutationBytes Enumeration(TW_UINT16 type, TW_UINT32 count, TW_UINT32 current, size_t itemsHeld, TW_UINT32 item = 0) {
  MutationBytes b(kEnumHead + itemsHeld * 4, 0);
  TW_ENUMERATION head = {type, count, current, 0, {}};
  std::memcpy(b.data(), &head, kEnumHead);
  for (size_t i = 0; i < itemsHeld; ++i) std::memcpy(b.data() + kEnumHead + i * 4, &item, 4);
  return b;
}
MutationBytes Range(TW_UINT16 type, TW_UINT32 min, TW_UINT32 max, TW_UINT32 current) {
  TW_RANGE r = {type, min, max, 1, min, current};
  return Bytes(&r, sizeof r);
}

// A number field of a container's layout, for the seeded runs.
MutationLayout ContainerLayout(TW_UINT16 conType) {
  MutationLayout layout;
  layout.numbers.push_back({0, 2});
  if (conType == TWON_ONEVALUE) {
    layout.numbers.push_back({2, 4});
  } else if (conType == TWON_ENUMERATION) {
    for (size_t at : {2u, 6u, 10u}) layout.numbers.push_back({at, 4});
  } else {
    for (size_t at : {2u, 6u, 10u, 14u, 18u}) layout.numbers.push_back({at, 4});
  }
  for (const MutationField& f : layout.numbers) layout.boundaries.push_back(f.offset);
  return layout;
}

class CapabilityTest : public CarelessAppTest {
 protected:
  // Every capability the source answers, with the container it answers.
  std::vector<Answer> SupportedCapabilities() {
    std::vector<Answer> answers;
    for (TW_UINT16 cap : kCapabilities) {
      TW_CAPABILITY c = {cap, 0, nullptr};
      if (session_.Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c) != TWRC_SUCCESS) {
        EXPECT_EQ(session_.Condition(), TWCC_BADCAP) << std::hex << cap;
        continue;
      }
      Answer a;
      a.cap = cap;
      a.conType = c.ConType;
      const HGLOBAL h = static_cast<HGLOBAL>(c.hContainer);
      a.bytes = Bytes(GlobalLock(h), GlobalSize(h));
      GlobalUnlock(h);
      GlobalFree(h);
      answers.push_back(a);
    }
    return answers;
  }

  // The capability still answers its current value and goes back to the
  // source's own.
  void ExpectCapabilitySound(const Answer& a) {
    TW_CAPABILITY c = {a.cap, 0, nullptr};
    ASSERT_EQ(session_.Call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &c), TWRC_SUCCESS);
    EXPECT_EQ(c.ConType, TWON_ONEVALUE);
    GlobalFree(static_cast<HGLOBAL>(c.hContainer));
    c = {a.cap, 0, nullptr};
    ASSERT_EQ(session_.Call(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &c), TWRC_SUCCESS);
  }

  // A set with a container of these bytes (or `handle` as it is); the answer,
  // and the condition code of a failure.
  TW_UINT16 Set(TW_UINT16 cap, TW_UINT16 conType, HGLOBAL handle, TW_UINT16* condition) {
    TW_CAPABILITY c = {cap, conType, handle};
    const TW_UINT16 rc = session_.Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    *condition = rc == TWRC_FAILURE ? session_.Condition() : TW_UINT16(TWCC_SUCCESS);
    return rc;
  }

};

// A handle that was freed before it was handed over.
HGLOBAL FreedHandle() {
  HGLOBAL h = GlobalAlloc(GHND, 64);
  GlobalFree(h);
  return h;
}

// What one broken container does: built from the capability's own answer;
// the expected answer for a capability holding a one-value, an enumeration
// or a range (kAccepted: success or check-status; else the condition of
// the failure).
struct ContainerRow {
  const char* what;
  std::function<TW_UINT16(const Answer&)> conType;
  std::function<HGLOBAL(const Answer&)> handle;
  TW_UINT16 onOneValue, onEnumeration, onRange;
  bool itemTypeOnly = false;  // wrong only by its item type (the transfer mechanism takes any)
};

TW_UINT16 OtherType(TW_UINT16 type) { return type == TWTY_FIX32 ? TWTY_UINT16 : TWTY_FIX32; }

const std::vector<ContainerRow>& ContainerRows() {
  auto same = [](const Answer& a) { return a.conType == TWON_ONEVALUE ? TWON_ONEVALUE : a.conType; };
  auto fixed = [](TW_UINT16 t) { return [t](const Answer&) { return t; }; };
  auto oneOfOwnType = [](const Answer& a) { return Container(OneValue(a.itemType(), 0)); };
  static const std::vector<ContainerRow> rows = {
      {"an array container", fixed(TWON_ARRAY), oneOfOwnType, TWCC_BADCAP, TWCC_BADCAP, TWCC_BADCAP},
      {"container type 0", fixed(0), oneOfOwnType, TWCC_BADCAP, TWCC_BADCAP, TWCC_BADCAP},
      {"container type 0xFFFF", fixed(0xFFFF), oneOfOwnType, TWCC_BADCAP, TWCC_BADCAP, TWCC_BADCAP},
      {"a one-value without a handle", fixed(TWON_ONEVALUE), [](const Answer&) { return HGLOBAL(nullptr); },
       TWCC_LOWMEMORY, TWCC_LOWMEMORY, TWCC_LOWMEMORY},
      {"an enumeration without a handle", fixed(TWON_ENUMERATION), [](const Answer&) { return HGLOBAL(nullptr); },
       TWCC_BADCAP, TWCC_BADCAP, TWCC_BADCAP},
      {"a range without a handle", fixed(TWON_RANGE), [](const Answer&) { return HGLOBAL(nullptr); }, TWCC_BADCAP,
       TWCC_BADCAP, TWCC_BADCAP},
      {"a freed one-value", fixed(TWON_ONEVALUE), [](const Answer&) { return FreedHandle(); }, TWCC_LOWMEMORY,
       TWCC_LOWMEMORY, TWCC_LOWMEMORY},
      {"a freed enumeration", fixed(TWON_ENUMERATION), [](const Answer&) { return FreedHandle(); }, TWCC_BADCAP,
       TWCC_BADCAP, TWCC_BADCAP},
      {"a freed range", fixed(TWON_RANGE), [](const Answer&) { return FreedHandle(); }, TWCC_BADCAP, TWCC_BADCAP,
       TWCC_BADCAP},
      {"a one-value of two bytes", fixed(TWON_ONEVALUE), [](const Answer&) { return Container(MutationBytes(2, 7)); },
       TWCC_LOWMEMORY, TWCC_LOWMEMORY, TWCC_LOWMEMORY},
      {"a one-value of another item type", fixed(TWON_ONEVALUE),
       [](const Answer& a) { return Container(OneValue(OtherType(a.itemType()), 1)); }, kAccepted, TWCC_LOWMEMORY,
       TWCC_LOWMEMORY, true},
      {"a one-value of text items", fixed(TWON_ONEVALUE), [](const Answer&) { return Container(OneValue(TWTY_STR255, 1)); },
       kAccepted, TWCC_LOWMEMORY, TWCC_LOWMEMORY, true},
      {"an enumeration of 0 items", fixed(TWON_ENUMERATION),
       [](const Answer& a) { return Container(Enumeration(a.itemType(), 0, 0, 0)); }, TWCC_BADVALUE, TWCC_BADVALUE,
       TWCC_BADVALUE},
      {"an enumeration of 65535 items holding one, index 0", fixed(TWON_ENUMERATION),
       [](const Answer& a) { return Container(Enumeration(a.itemType(), 65535, 0, 1)); }, kAccepted, kAccepted,
       kAccepted},
      {"an enumeration of 65535 items holding one, index 65534", fixed(TWON_ENUMERATION),
       [](const Answer& a) { return Container(Enumeration(a.itemType(), 65535, 65534, 1)); }, TWCC_BADVALUE,
       TWCC_BADVALUE, TWCC_BADVALUE},
      {"an enumeration whose index is its count", fixed(TWON_ENUMERATION),
       [](const Answer& a) { return Container(Enumeration(a.itemType(), 2, 2, 2)); }, TWCC_BADVALUE, TWCC_BADVALUE,
       TWCC_BADVALUE},
      {"an enumeration whose index is 0xFFFFFFFF", fixed(TWON_ENUMERATION),
       [](const Answer& a) { return Container(Enumeration(a.itemType(), 0xFFFFFFFF, 0xFFFFFFFF, 2)); }, TWCC_BADVALUE,
       TWCC_BADVALUE, TWCC_BADVALUE},
      {"an enumeration of text items", fixed(TWON_ENUMERATION),
       [](const Answer&) { return Container(Enumeration(TWTY_STR32, 1, 0, 9)); }, TWCC_BADVALUE, TWCC_BADVALUE,
       TWCC_BADVALUE},
      {"an enumeration cut inside its head", fixed(TWON_ENUMERATION),
       [](const Answer& a) {
         MutationBytes e = Enumeration(a.itemType(), 1, 0, 1);
         return Container(MutationBytes(e.begin(), e.begin() + 8));
       },
       TWCC_BADCAP, TWCC_BADCAP, TWCC_BADCAP},
      {"a range of another item type", fixed(TWON_RANGE),
       [](const Answer& a) { return Container(Range(OtherType(a.itemType()), 0, 2, 1)); }, TWCC_BADCAP, TWCC_BADCAP,
       TWCC_BADCAP},
      {"a range cut after its minimum", fixed(TWON_RANGE),
       [](const Answer& a) {
         MutationBytes r = Range(a.itemType(), 0, 2, 1);
         return Container(MutationBytes(r.begin(), r.begin() + 6));
       },
       TWCC_BADCAP, TWCC_BADCAP, TWCC_BADCAP},
      {"the source's own container, as it answered it", same, [](const Answer& a) { return Container(a.bytes); },
       kAccepted, kAccepted, kAccepted},
  };
  return rows;
}

// Every capability the source supports, set with each broken container:
// refused with the condition its rules give (the unknown and read-only ones
// always with TWCC_BADCAP), answered again afterwards and reset.
TEST_F(CapabilityTest, EveryCapabilitySetWithBrokenContainersIsRefusedWithItsCondition) {
  BoxAnswerer answerer("ok", false);
  const std::vector<Answer> answers = SupportedCapabilities();
  ASSERT_GE(answers.size(), 30u);
  for (const Answer& a : answers) {
    for (const ContainerRow& row : ContainerRows()) {
      SCOPED_TRACE(::testing::Message() << "capability 0x" << std::hex << a.cap << ": " << row.what);
      const HGLOBAL handle = row.handle(a);
      const bool live = handle && GlobalSize(handle) != 0;
      TW_UINT16 condition = 0;
      DWORD fault = 0;
      TW_UINT16 rc = TWRC_FAILURE;
      ASSERT_TRUE(SehGuard([&] { rc = Set(a.cap, row.conType(a), handle, &condition); }, &fault))
          << "exception 0x" << std::hex << fault;
      const TW_UINT16 want = a.readOnly()                               ? TWCC_BADCAP
                             : row.itemTypeOnly && a.cap == ICAP_XFERMECH ? kAccepted
                             : a.conType == TWON_ONEVALUE                 ? row.onOneValue
                             : a.conType == TWON_ENUMERATION              ? row.onEnumeration
                                                                          : row.onRange;
      if (want == kAccepted) {
        EXPECT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS) << "rc " << rc << ", condition " << condition;
      } else {
        EXPECT_EQ(rc, TWRC_FAILURE);
        EXPECT_EQ(condition, want);
      }
      if (live) GlobalFree(handle);
      ExpectCapabilitySound(a);
    }
  }
  // The capabilities the source does not know fail every message alike.
  for (TW_UINT16 cap : {ICAP_CONTRAST, CAP_SUPPORTEDCAPS, TW_UINT16(0xFFFF)}) {
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_SET, MSG_RESET}) {
      TW_CAPABILITY c = {cap, TWON_ONEVALUE, Container(OneValue(TWTY_UINT16, 1))};
      const HGLOBAL mine = static_cast<HGLOBAL>(c.hContainer);
      EXPECT_EQ(session_.Call(DG_CONTROL, DAT_CAPABILITY, msg, &c), TWRC_FAILURE) << std::hex << cap << " " << msg;
      EXPECT_EQ(session_.Condition(), TWCC_BADCAP) << std::hex << cap << " " << msg;
      GlobalFree(mine);
    }
  }
  TW_CAPABILITY c = {ICAP_XRESOLUTION, 0, nullptr};
  for (TW_UINT16 msg : {MSG_QUERYSUPPORT, MSG_GETFIRST, TW_UINT16(0xFFFF)}) {
    EXPECT_EQ(session_.Call(DG_CONTROL, DAT_CAPABILITY, msg, &c), TWRC_FAILURE) << msg;
    EXPECT_EQ(session_.Condition(), TWCC_BADPROTOCOL) << msg;
  }
  EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0];
  ExpectAGoodScan();
}

// Seeded damage of each capability's own container (item type, counts,
// indexes, values set to 0, -1, huge; cut at every field; grown): every
// set ends with an answer, a failure says why, and the capability stays
// sound.
TEST_F(CapabilityTest, SeededDamagedContainersOfEveryCapability) {
  BoxAnswerer answerer("ok", false);
  const std::vector<Answer> answers = SupportedCapabilities();
  ASSERT_FALSE(answers.empty());
  const size_t perCapability = MutationCaseCount(2400, 60) / answers.size() + 1;
  for (const Answer& a : answers) {
    SCOPED_TRACE(::testing::Message() << "capability 0x" << std::hex << a.cap);
    const MutationRun run(a.bytes, ContainerLayout(a.conType), kSeed + a.cap);
    ForEachMutationCase(run, perCapability, [&](const MutationCase& c) {
      const HGLOBAL handle = Container(c.bytes);
      TW_UINT16 condition = 0;
      const TW_UINT16 rc = Set(a.cap, a.conType, handle, &condition);
      GlobalFree(handle);
      if (a.readOnly()) {
        EXPECT_EQ(condition, TWCC_BADCAP);
      } else if (rc == TWRC_FAILURE) {
        EXPECT_TRUE(condition == TWCC_BADCAP || condition == TWCC_BADVALUE || condition == TWCC_LOWMEMORY)
            << "condition " << condition;
      } else {
        EXPECT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS) << "rc " << rc;
      }
      ExpectCapabilitySound(a);
    });
  }
  EXPECT_TRUE(answerer.boxes().empty()) << answerer.boxes()[0];
  ExpectAGoodScan();
}

}  // namespace
