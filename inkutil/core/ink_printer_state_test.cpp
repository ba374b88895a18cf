/*
 * Checks InkPrinterState against a fake spooler whose printers each carry stored values and a
 * simulated device. A test adds a printer, builds a state from its name, then compares three
 * places: the state's own getters, the values stored with the printer, and the commands and
 * updates the device logged. The order of setup matters: stored ids written before construction
 * are what the constructor sees, while those written afterwards reach the slot types only through
 * a later sync. The last test instead runs a separate probe program once per Windows version.
 */
#include "inkutil/core/ink_printer_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/testing/wine_version.h"
#include "inkutil/core/monitor_interface.h"
#include "inkutil/core/testing/fake_spooler.h"

namespace {

// GoogleTest builds a new fixture object for each test, so printers, stored values and device logs
// never carry over from one test to the next.
class InkPrinterStateTest : public ::testing::Test {
 protected:
  // The device mode must be in place before a state is built, because the constructor takes the
  // engine id from it. Tests that name no engine get Z8, which is row 8 and so cannot be confused
  // with the fallback row 0.
  FakePrinter& Add(const std::string& name, const char engine[2] = "Z8") {
    FakePrinter& p = spooler_.Add(name);
    p.devMode = NtDevModeWithEngine(engine);
    return p;
  }
  // Construction already reads the printer, so set up whatever that read should see before calling
  // this. The name getters return pointers into the state; with a temporary state they are valid
  // only within the same full expression.
  std::unique_ptr<InkPrinterState> State(const std::string& name) {
    return std::make_unique<InkPrinterState>(name.c_str());
  }
  static int Count(const FakeDevice& d, const char* command) {
    return static_cast<int>(std::count(d.commands.begin(), d.commands.end(), command));
  }

  // Belongs to the fixture, so it outlives the states that are local to a test body and their
  // destructors still find a spooler.
  FakeSpooler spooler_;
};

// Covers the sources of the engine id in turn: the printer's own device mode, then the default
// one, then row 0 when neither yields an id.
TEST_F(InkPrinterStateTest, ReadsThePrinterAndChoosesTheEngineRow) {
  struct Case {
    const char* engine;
    int row;
  } cases[] = {{"Z8", 8}, {"Q3", 2}, {"J6", 1}, {"??", 0}};
  for (const auto& c : cases) {
    std::string name = std::string("Engine ") + c.engine;
    Add(name, c.engine);
    auto state = State(name);
    EXPECT_STREQ(state->DriverName(), "Corvane K940");
    EXPECT_EQ(state->EngineIndex(), c.row) << c.engine;
    EXPECT_FALSE(state->IsShared());
  }
  // No device mode in the printer information: the default one is asked for.
  FakePrinter& fetched = Add("Engine fetched");
  // Add() has already filled in Z8, so it must be cleared to force the fallback. X5 is row 6,
  // which tells the fetched mode apart from both Z8 (8) and no mode (0).
  fetched.devMode.clear();
  fetched.defaultDevMode = NtDevModeWithEngine("X5");
  EXPECT_EQ(State("Engine fetched")->EngineIndex(), 6);
  // No device mode at all, or one too short to hold the id: the first row.
  FakePrinter& none = Add("Engine none");
  none.devMode.clear();
  EXPECT_EQ(State("Engine none")->EngineIndex(), 0);
  FakePrinter& shortMode = Add("Engine short");
  shortMode.devMode.resize(4);
  EXPECT_EQ(State("Engine short")->EngineIndex(), 0);
  FakePrinter& shortDefault = Add("Engine short default");
  shortDefault.devMode.clear();
  // Six bytes do not even cover the 32-byte device name that opens a DEVMODEA, so the length has
  // to be checked before the id is looked for.
  shortDefault.defaultDevMode.assign(6, 0xFF);
  EXPECT_EQ(State("Engine short default")->EngineIndex(), 0);
  // The handle is closed after reading.
  EXPECT_EQ(spooler_.openHandles, 0);
}

TEST_F(InkPrinterStateTest, UnknownEngineBehavesAsTheFirstRow) {
  Add("Unknown engine", "AB");
  auto state = State("Unknown engine");
  EXPECT_EQ(state->GetSlotCount(), 2);
  EXPECT_EQ(state->GetSlotType(0), INKCART_TYPE_COLOR);
  EXPECT_EQ(state->GetSlotType(1), INKCART_TYPE_BLACK);
  EXPECT_TRUE(state->IsTypeSupportedInSlot(INKCART_TYPE_PHOTO, 1));
  EXPECT_FALSE(state->IsTypeSupportedInSlot(INKCART_TYPE_BLACK_B, 1));
}

// A constructor has no return value, so callers recognise a failed read by the empty driver name.
TEST_F(InkPrinterStateTest, PrinterThatCannotBeOpenedLeavesTheDriverNameEmpty) {
  auto state = State("No such printer");
  EXPECT_STREQ(state->DriverName(), "");
}

// Each slot falls back on its own: only the left id is stored, so slot 0 takes it while slot 1
// keeps the row's default. One stored id is enough for HasStoredCartridgeIds().
TEST_F(InkPrinterStateTest, SlotTypesComeFromStoredValuesOrTheRowDefaults) {
  FakePrinter& p = Add("Stored ids");
  p.SetDword(kLeftCartridgeId, INKCART_TYPE_COLOR_B);
  auto state = State("Stored ids");
  EXPECT_EQ(state->GetSlotType(0), INKCART_TYPE_COLOR_B);
  EXPECT_EQ(state->GetSlotType(1), INKCART_TYPE_BLACK);
  EXPECT_TRUE(state->HasStoredCartridgeIds());
  // Slot numbers outside the array give "none" instead of reading past it.
  EXPECT_EQ(state->GetSlotType(2), INKCART_TYPE_NONE);
  EXPECT_EQ(state->GetSlotType(-1), INKCART_TYPE_NONE);
}

// A name of exactly 31 characters may have been cut to fit a 32-byte field, so it is also tried as
// a prefix. The first 31 characters of both twins are "Corvane K940 Series Printer on ", while the
// copy room name already differs from them at its 14th character.
TEST_F(InkPrinterStateTest, CutNamesResolveOnlyToOnePrinter) {
  const std::string unique = "Corvane K940 in the second-floor copy room";  // 42 characters
  const std::string twinA = "Corvane K940 Series Printer on USB port one";
  const std::string twinB = "Corvane K940 Series Printer on USB port two";
  // No printer at all (an empty list): the cut name is kept as given.
  EXPECT_STREQ(State(unique.substr(0, 31))->PrinterName(), unique.substr(0, 31).c_str());
  Add(unique);
  Add(twinA);
  Add(twinB);
  auto state = State(unique.substr(0, 31));
  EXPECT_STREQ(state->PrinterName(), unique.c_str());
  EXPECT_STREQ(state->DriverName(), "Corvane K940");
  // The full name, in other letter case, is an exact match.
  std::string upper = twinA;
  // The match ignores case, but the state keeps the spooler's spelling, not the caller's.
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_STREQ(State(upper)->PrinterName(), twinA.c_str());
  // Two printers begin with the cut name: neither is taken.
  auto ambiguous = State(twinA.substr(0, 31));
  EXPECT_STREQ(ambiguous->DriverName(), "");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  // Names shorter than 31 characters are used as given.
  EXPECT_STREQ(State("Corvane K940 in the")->DriverName(), "");
  // A name longer than 99 characters is cut to 99.
  std::string longName(120, 'x');
  // The terminator takes the last byte of the 100-byte name buffer.
  EXPECT_EQ(std::strlen(State(longName)->PrinterName()), 99u);
}

// The list grows after its size was asked for, so the lookup has to cope with a buffer that is now
// too small. The added name does not begin with the cut text, so the match stays unique.
TEST_F(InkPrinterStateTest, CutNameResolvesWhenAPrinterIsAddedDuringTheLookup) {
  const std::string unique = "Corvane K940 in the second-floor copy room";
  Add(unique);
  // Another program adds a printer between the size query and the fetch.
  spooler_.beforeEnumFetch = [this] { Add("A printer added meanwhile by another program"); };
  auto state = State(unique.substr(0, 31));
  EXPECT_STREQ(state->PrinterName(), unique.c_str());
  EXPECT_STREQ(state->DriverName(), "Corvane K940");
}

// The port reads \\printhost\Corvane: the first part becomes the server and the second the share.
// IsShared() only tests whether the server name is filled.
TEST_F(InkPrinterStateTest, SharedPrinterNamesItsServerAndShare) {
  FakePrinter& p = Add("Shared");
  p.port = "\\\\printhost\\Corvane";
  auto state = State("Shared");
  EXPECT_TRUE(state->IsShared());
  EXPECT_STREQ(state->ServerName(), "printhost");
  EXPECT_STREQ(state->ShareName(), "Corvane");
}

TEST_F(InkPrinterStateTest, ValuesAndTheirRanges) {
  Add("Values");
  auto state = State("Values");
  // The sets run in order on one printer, and a refused value must leave the earlier one alone.
  // Property 16 takes 30, then refuses 31 and MAXDWORD, so 30 is read back below. Capacities
  // (9-15) and highest values (26-35) cannot be set.
  struct Set {
    int property;
    DWORD value;
    bool stored;
  } sets[] = {
      {17, 16, false}, {17, 15, true},  {17, 0, true},  {16, 30, true}, {16, 31, false},
      {16, MAXDWORD, false}, {2, 123456, true}, {8, 7, true}, {9, 1, false}, {15, 1, false},
      {26, 1, false}, {35, 1, false}, {36, 1, false}, {-1, 1, false},
  };
  for (const auto& s : sets) EXPECT_EQ(!!state->SetValue(s.property, s.value), s.stored) << s.property << "=" << s.value;
  // Properties that were never set show their defaults: dot count 3 reads 0 and alignment 18 reads
  // 15.
  struct Get {
    int property;
    DWORD value;
  } gets[] = {
      {0, INKCART_TYPE_COLOR}, {1, INKCART_TYPE_BLACK}, {2, 123456}, {3, 0}, {8, 7},
      {9, 600000000}, {10, 1000000000}, {11, 0}, {12, 610000000}, {13, 1100000000}, {15, 231000000},
      {16, 30}, {17, 0}, {18, 15}, {27, 15}, {26, 30},
  };
  for (const auto& g : gets) {
    // Starts at a value that is in no row of the table, so a call that succeeds without writing
    // its result fails the comparison.
    DWORD value = 0xDEAD;
    ASSERT_TRUE(state->GetValue(g.property, &value)) << g.property;
    EXPECT_EQ(value, g.value) << g.property;
  }
  DWORD value;
  EXPECT_FALSE(state->GetValue(36, &value));
  FakePrinter& p = spooler_.Printer("Values");
  EXPECT_EQ(p.Dword("Vertical Align"), 0u);
  EXPECT_EQ(p.Dword("Cyan Dot Count"), 123456u);
  // Slot properties write the stored id only.
  EXPECT_TRUE(state->SetValue(kPropSlot1Type, INKCART_TYPE_PHOTO));
  EXPECT_EQ(p.Dword(kRightCartridgeId), static_cast<DWORD>(INKCART_TYPE_PHOTO));
  // The slot type in memory moves only with a sync or an install, so it can differ from the stored
  // id until then.
  EXPECT_EQ(state->GetSlotType(1), INKCART_TYPE_BLACK);
}

// The ids are stored after the state was built, so the sync must read them again to pass. Device
// id 0x20 is a decoy: the count of zero id queries shows that it was never asked for.
TEST_F(InkPrinterStateTest, ChangeQueryWithoutBytesTakesTheStoredTypes) {
  FakePrinter& p = Add("No change bytes");
  auto state = State("No change bytes");
  p.SetDword(kLeftCartridgeId, INKCART_TYPE_COLOR_B);
  p.SetDword(kRightCartridgeId, INKCART_TYPE_PHOTO);
  p.device.changeAnswersNothing = true;
  p.device.ids[0] = 0x20;
  EXPECT_TRUE(state->SyncHostInkCarts());
  EXPECT_EQ(state->GetSlotType(0), INKCART_TYPE_COLOR_B);
  EXPECT_EQ(state->GetSlotType(1), INKCART_TYPE_PHOTO);
  EXPECT_EQ(Count(p.device, kCmdCartridgeIdQuery), 0);
}

TEST_F(InkPrinterStateTest, ReportedChangeReadsTheIdsFromTheDevice) {
  FakePrinter& p = Add("Changed");
  p.SetDword(kLeftCartridgeId, INKCART_TYPE_COLOR);
  auto state = State("Changed");
  // Only slot 1 reports a change, yet both ids are read: slot 0 also moves, from colour to colour
  // B (0x60).
  p.device.changed[1] = 1;
  p.device.ids[0] = 0x60;
  p.device.ids[1] = 0x70;
  EXPECT_TRUE(state->SyncHostInkCarts());
  EXPECT_FALSE(state->IsSlotChanged(0));
  EXPECT_TRUE(state->IsSlotChanged(1));
  EXPECT_EQ(state->GetSlotType(0), INKCART_TYPE_COLOR_B);
  EXPECT_EQ(state->GetSlotType(1), INKCART_TYPE_PHOTO);
  // Ids were stored before, so the device's ids are stored.
  EXPECT_EQ(p.Dword(kLeftCartridgeId), static_cast<DWORD>(INKCART_TYPE_COLOR_B));
  EXPECT_EQ(p.Dword(kRightCartridgeId), static_cast<DWORD>(INKCART_TYPE_PHOTO));
  const auto& binary = p.data[kCmdCartridgeIdQuery];
  EXPECT_EQ(binary.first, static_cast<DWORD>(REG_BINARY));
  // The types are also kept as two little-endian DWORDs, slot 0 first: 5 is colour B and 3 is
  // photo.
  EXPECT_EQ(binary.second, (std::vector<BYTE>{5, 0, 0, 0, 3, 0, 0, 0}));

  // A monitor that does not know the change query: the ids are read.
  FakePrinter& q = Add("No change query");
  auto other = State("No change query");
  q.device.failures[kCmdCartridgeChangeQuery] = ERROR_NOT_SUPPORTED;
  q.device.ids[1] = 0x40;
  EXPECT_TRUE(other->SyncHostInkCarts());
  EXPECT_EQ(other->GetSlotType(1), INKCART_TYPE_BLACK_B);
  // No ids were stored: none are stored now.
  EXPECT_EQ(q.Dword(kRightCartridgeId), MAXDWORD);
}

// A skipped exchange is not a failure for the sync methods: they return TRUE and leave the stored
// values alone. QueryCartridgeChange() and WritePassthrough() return FALSE, since they have
// nothing to give without the device.
TEST_F(InkPrinterStateTest, SkippedDeviceReadsLeaveTheValuesAsTheyWere) {
  FakePrinter& p = Add("Not bidi");
  p.attributes = 0;
  p.SetDword("Cyan Dot Count", 77);
  p.SetDword("Vertical Align", 3);
  auto state = State("Not bidi");
  p.SetDword(kLeftCartridgeId, INKCART_TYPE_COLOR_C);
  p.device.dots[0] = 5;
  EXPECT_TRUE(state->SyncHostInkCarts());
  EXPECT_EQ(state->GetSlotType(0), INKCART_TYPE_COLOR_C);
  EXPECT_TRUE(state->SyncHostDotCounts());
  EXPECT_TRUE(state->SyncHostAlignment());
  EXPECT_TRUE(state->SyncPrinterDotCounts());
  EXPECT_TRUE(state->SyncPrinterInkCarts());
  EXPECT_TRUE(p.device.commands.empty());
  EXPECT_EQ(p.Dword("Cyan Dot Count"), 77u);
  EXPECT_EQ(p.Dword("Vertical Align"), 3u);
  EXPECT_FALSE(state->QueryCartridgeChange());
  EXPECT_FALSE(state->WritePassthrough("x", 1));

  // The change query is not supported and the id read cannot run either
  // (the printer went away): the types stay.
  FakePrinter& q = Add("Gone");
  q.device.failures[kCmdCartridgeChangeQuery] = ERROR_NOT_SUPPORTED;
  q.device.ids[0] = q.device.ids[1] = 0x70;
  auto gone = State("Gone");
  // Set after construction, so the one permitted open goes to the change query and the id read
  // that follows finds the printer closed to it.
  q.opensAllowed = 1;
  EXPECT_TRUE(gone->SyncHostInkCarts());
  EXPECT_EQ(Count(q.device, kCmdCartridgeChangeQuery), 1);
  EXPECT_EQ(Count(q.device, kCmdCartridgeIdQuery), 0);
  EXPECT_EQ(gone->GetSlotType(0), INKCART_TYPE_COLOR);
  EXPECT_EQ(gone->GetSlotType(1), INKCART_TYPE_BLACK);
}

// Follows a slot's mismatch flag from being set by a write, through a sync that respects it, to a
// reported change that clears it.
TEST_F(InkPrinterStateTest, WritingIdsMarksSlotsTheDeviceDisagreesWith) {
  FakePrinter& p = Add("Mismatch");
  auto state = State("Mismatch");
  ASSERT_TRUE(state->SyncPrinterInkCarts());
  ASSERT_EQ(p.device.updates.size(), 1u);
  EXPECT_EQ(p.device.updates[0].second, (std::vector<BYTE>{0x50, 0x30}));
  EXPECT_EQ(p.data[kCmdCartridgeIdUpdate].second, (std::vector<BYTE>{2, 0, 0, 0, 1, 0, 0, 0}));
  ASSERT_TRUE(state->InstallInkCart(1, INKCART_TYPE_BLACK_C, FALSE));
  // Black C goes out as 0x30 and reads back as black: a mismatch in slot 1,
  // so the device's reading no longer replaces the host's type there.
  p.device.changed[0] = 1;
  // The device now holds 0x60 and 0x30. Slot 0 has no mismatch and becomes colour B; slot 1 would
  // read as black, but its flag keeps black C.
  p.device.ids[0] = 0x60;
  ASSERT_TRUE(state->SyncHostInkCarts());
  EXPECT_EQ(state->GetSlotType(0), INKCART_TYPE_COLOR_B);
  EXPECT_EQ(state->GetSlotType(1), INKCART_TYPE_BLACK_C);
  // A change reported in the slot clears its mismatch.
  p.device.changed[0] = 0;
  p.device.changed[1] = 1;
  ASSERT_TRUE(state->SyncHostInkCarts());
  EXPECT_EQ(state->GetSlotType(1), INKCART_TYPE_BLACK);
}

TEST_F(InkPrinterStateTest, NewColourCartridgeStartsItsColoursAgain) {
  FakePrinter& p = Add("New cartridge");
  auto state = State("New cartridge");
  // These counts exist only in the device. Black ends up stored as 1003, so the install must read
  // the device first, then zero the new cartridge's colours, then send all counts back; zeroing
  // before the read would bring the old counts back.
  for (DWORD i = 0; i < 7; ++i) p.device.dots[i] = 1000 + i;
  ASSERT_TRUE(state->InstallInkCart(0, INKCART_TYPE_COLOR_B, TRUE));
  EXPECT_EQ(state->GetSlotType(0), INKCART_TYPE_COLOR_B);
  EXPECT_TRUE(state->IsSlotReplaced(0));
  EXPECT_EQ(p.Dword(kLeftCartridgeId), static_cast<DWORD>(INKCART_TYPE_COLOR_B));
  const char* zeroed[] = {"Cyan Dot Count", "Magenta Dot Count", "Yellow Dot Count"};
  for (const char* name : zeroed) EXPECT_EQ(p.Dword(name), 0u) << name;
  EXPECT_EQ(p.Dword("Black Dot Count"), 1003u);
  EXPECT_EQ(p.Dword("Photo Black Dot Count"), 1006u);
  // The device got the new counts and the new id.
  EXPECT_EQ(p.device.dots[0], 0u);
  EXPECT_EQ(p.device.dots[3], 1003u);
  EXPECT_EQ(p.device.ids[0], 0x60);

  // Photo and black cartridges start their own colours again.
  ASSERT_TRUE(state->InstallInkCart(1, INKCART_TYPE_PHOTO, TRUE));
  EXPECT_EQ(p.Dword("Photo Cyan Dot Count"), 0u);
  EXPECT_EQ(p.Dword("Photo Black Dot Count"), 0u);
  EXPECT_EQ(p.Dword("Black Dot Count"), 1003u);
  ASSERT_TRUE(state->InstallInkCart(1, INKCART_TYPE_BLACK, TRUE));
  EXPECT_EQ(p.Dword("Black Dot Count"), 0u);
  // A cartridge that is not new keeps the counts; a slot out of range is refused.
  p.device.dots[3] = 50;
  // The stored black count is 0 by now, so the 50 survives only if the stored count is not simply
  // written over the device's.
  ASSERT_TRUE(state->InstallInkCart(1, INKCART_TYPE_BLACK, FALSE));
  EXPECT_EQ(p.device.dots[3], 50u);
  EXPECT_FALSE(state->InstallInkCart(2, INKCART_TYPE_BLACK, TRUE));
  EXPECT_FALSE(state->InstallInkCart(-1, INKCART_TYPE_BLACK, TRUE));
}

// For a printer on a server the new cartridge still zeroes the stored counts, but nothing is sent
// to the device.
TEST_F(InkPrinterStateTest, SharedPrinterRecordsCartridgesWithoutTheDevice) {
  FakePrinter& p = Add("Shared install");
  p.port = "\\\\printhost\\k940";
  auto state = State("Shared install");
  p.SetDword("Cyan Dot Count", 40);
  ASSERT_TRUE(state->InstallInkCart(0, INKCART_TYPE_COLOR, TRUE));
  EXPECT_TRUE(p.device.commands.empty());
  EXPECT_EQ(p.Dword("Cyan Dot Count"), 0u);
}

// The engine and the ordered pair of types choose the table. A pair without a table makes the call
// fail (-1 here), while an empty table succeeds with a count of 0. On Z8, types 2 and 3 give four
// settings, but 3 in slot 0 with 1 in slot 1 gives no table.
TEST_F(InkPrinterStateTest, AlignmentSettingsOfTheInstalledPair) {
  struct Case {
    const char* engine;
    int32_t slot0, slot1;
    int count;  // -1: no table
  } cases[] = {
      {"Z8", 2, 3, 4}, {"Z8", 2, 1, 6}, {"Z8", 0, 1, 2}, {"Q3", 2, 3, 0}, {"Q3", 0, 2, 1},
      {"W8", 2, 3, 2}, {"Z2", 5, 3, 0}, {"Z8", 3, 1, -1}, {"J2", 3, 0, -1}, {"Q9", 1, 0, 0},
  };
  for (const auto& c : cases) {
    // The pair is part of the name because several cases share an engine, and their stored ids
    // must not mix.
    std::string name = std::string("Settings ") + c.engine + char('0' + c.slot0) + char('0' + c.slot1);
    FakePrinter& p = Add(name, c.engine);
    p.SetDword(kLeftCartridgeId, c.slot0);
    p.SetDword(kRightCartridgeId, c.slot1);
    auto state = State(name);
    // A null array asks for the number of settings only. 99 matches no case, so a count left
    // unwritten is noticed.
    int count = 99;
    EXPECT_EQ(!!state->GetAlignmentSettingsTable(nullptr, &count), c.count >= 0) << name;
    if (c.count >= 0) {
      EXPECT_EQ(count, c.count) << name;
    }
  }
}

TEST_F(InkPrinterStateTest, AlignmentSettingsCarryTheCurrentValues) {
  FakePrinter& p = Add("Settings values");
  p.SetDword(kLeftCartridgeId, INKCART_TYPE_COLOR);
  p.SetDword(kRightCartridgeId, INKCART_TYPE_PHOTO);
  auto state = State("Settings values");
  // The device's values are read first; one out of range is not stored.
  BYTE device[10] = {1, 2, 3, 4, 20, 16, 7, 8, 9, 10};
  // Bytes are in alignment-kind order: the 20 is Horizontal Kcm and the 16 is Vertical Kcm.
  std::memcpy(p.device.alignment, device, 10);
  _SDInkCartAlignmentSetting settings[6];
  std::memset(settings, 0xEE, sizeof settings);
  // On input this is the room in the array, on output the size of the table: two records are
  // copied, yet 4 comes back.
  int count = 2;
  ASSERT_TRUE(state->GetAlignmentSettingsTable(settings, &count));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(settings[0].nKind, kAlignHorizontalKcm);
  EXPECT_STREQ(settings[0].szLabel, "A");
  EXPECT_EQ(settings[0].bValue, 20);
  EXPECT_EQ(settings[1].nKind, kAlignVerticalKcm);
  EXPECT_EQ(settings[1].bValue, 8);  // 16 is above the highest (15): the default stays
  EXPECT_EQ(settings[2].nKind, static_cast<int32_t>(0xEEEEEEEE));  // only two were asked for

  // Storing settings writes their values and sends all ten to the device.
  settings[0].bValue = 25;
  settings[1].bValue = 99;  // out of range: skipped
  _SDInkCartAlignmentSetting ended{};
  ended.nKind = kAlignmentTableEnd;
  settings[2] = ended;
  ASSERT_TRUE(state->StoreAlignmentSettings(settings, 3));
  EXPECT_EQ(p.Dword("Horizontal Kcm Align"), 25u);
  // Still absent from the store: the 8 seen earlier was a default, and the 99 was refused.
  EXPECT_EQ(p.Dword("Vertical Kcm Align"), MAXDWORD);
  EXPECT_EQ(p.device.updates.back().first, kCmdAlignmentUpdate);
  // All ten values go out together: 25 as just stored, 8 as the default for the missing one, and
  // the rest as read from the device.
  EXPECT_EQ(p.device.updates.back().second, (std::vector<BYTE>{1, 2, 3, 4, 25, 8, 7, 8, 9, 10}));
}

TEST_F(InkPrinterStateTest, PassthroughNeedsFullAccess) {
  FakePrinter& p = Add("Passthrough");
  auto state = State("Passthrough");
  EXPECT_TRUE(state->WritePassthrough("page", 4));
  EXPECT_EQ(p.device.updates.back().second, (std::vector<BYTE>{'p', 'a', 'g', 'e'}));
  FakePrinter& user = Add("User access");
  // With full access refused, the state opens the printer with use access instead. That is enough
  // to read it, but passthrough is then turned down before any command is sent.
  user.refuseAllAccess = true;
  auto limited = State("User access");
  EXPECT_STREQ(limited->DriverName(), "Corvane K940");
  EXPECT_EQ(limited->Access(), static_cast<DWORD>(PRINTER_ACCESS_USE));
  EXPECT_FALSE(limited->WritePassthrough("page", 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(user.device.commands.empty());
}

TEST_F(InkPrinterStateTest, TearDownWritesRecordedCartridgesBackUnlessTheProcessEnds) {
  FakePrinter& p = Add("Tear down");
  g_pInkState = new InkPrinterState("Tear down");
  ASSERT_TRUE(g_pInkState->InstallInkCart(0, INKCART_TYPE_COLOR_C, FALSE));
  // Drops the install's own updates, so the single one counted below is the write-back during
  // tear-down. The device's id is then altered to show that the recorded type, sent as 0x50,
  // replaces it.
  p.device.updates.clear();
  p.device.ids[0] = 0x20;
  bool disconnected = false;
  // TearDownInkState() takes a plain function pointer, so the lambda cannot capture anything; it
  // reaches the local flag through this static pointer.
  static bool* flag;
  flag = &disconnected;
  TearDownInkState(InkTearDown::kNormal, [] { *flag = true; });
  EXPECT_EQ(g_pInkState, nullptr);
  EXPECT_TRUE(disconnected);
  ASSERT_EQ(p.device.updates.size(), 1u);
  EXPECT_EQ(p.device.ids[0], 0x50);
  EXPECT_EQ(spooler_.openHandles, 0);

  // At process termination: memory only, even with a handle open.
  g_pInkState = new InkPrinterState("Tear down");
  ASSERT_TRUE(g_pInkState->InstallInkCart(0, INKCART_TYPE_COLOR_C, FALSE));
  // Opens a handle on purpose, so an ordinary destructor would have one to close. The counts are
  // reset after this, so any spooler call counted comes from the tear-down.
  ASSERT_NE(g_pInkState->GetPrinterHandle(), nullptr);
  spooler_.ResetCounts();
  disconnected = false;
  TearDownInkState(InkTearDown::kProcessTerminating, [] { *flag = true; });
  EXPECT_EQ(g_pInkState, nullptr);
  EXPECT_EQ(spooler_.calls, 0);
  EXPECT_FALSE(disconnected);
  TearDownInkState();  // nothing selected: nothing to do
}

// Uses no fixture, because the work happens in another process: the Windows version is set for the
// probe by its file name, and the same version is passed to it as an argument.
TEST(InkPrinterStateVersions, Windows9xKeepsValuesInARegistryKeyPerDevice) {
  const std::string probe = ProgramFolder() + "ink_state_probe.exe";
  struct Case {
    const char* version;
    DWORD expected;
  } cases[] = {{"win98", 0}, {"nt40", 0}, {"win2k", 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetProgramWindowsVersion("ink_state_probe.exe", c.version));
    // Starts as a failure code, so an exit code that is never filled in does not pass for success.
    DWORD code = 1;
    ASSERT_TRUE(RunProgram("\"" + probe + "\" " + c.version, 30000, &code));
    EXPECT_EQ(code, c.expected) << c.version;
  }
  EXPECT_TRUE(SetProgramWindowsVersion("ink_state_probe.exe", ""));
}

}  // namespace
