// The registry store's classes on the real (Wine) registry, below the test
// program's own settings key.
#include "utility/services/registry_store.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>

namespace utility {
namespace {

// Each test gets an empty settings key: SetUp deletes whatever an earlier run left and TearDown
// removes what the test wrote. Lists are driven in the order the classes need: Open, AddNew, the
// Set calls, Update, then moves and reads. Most list expectations turn on one fact: a cursor is
// the record's index in registry enumeration, which sorts names as text, and not the number in the
// record's name.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
    path_ = CSettingsKey::ListPath("TestList");
  }
  void TearDown() override { SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str()); }
  // Makes a bare record key without going through the list, so a test can leave gaps in the
  // numbering. RegCreateKeyExA also creates missing parent keys, so this works before the list was
  // ever opened. A failed ASSERT here ends only the helper, not the calling test.
  void CreateRecordKey(const std::string& name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (path_ + "\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  std::string path_;
};

TEST_F(RegistryStoreTest, ListOpenCloseAndWalkCodes) {
  CRegRecordList list;
  EXPECT_EQ(list.Open(""), kListEmptyName);
  // The refused Open must leave the list closed, and closing a closed list gives the same code as
  // opening an open one.
  EXPECT_EQ(list.Close(), kListOpenState);
  ASSERT_EQ(list.Open(path_), 0);
  EXPECT_EQ(list.Open(path_), kListOpenState);
  EXPECT_EQ(list.GetRecordCount(), 0);
  list.MoveFirst();
  EXPECT_TRUE(list.IsEOF()) << "an empty list has no first record";
  EXPECT_EQ(list.MoveNext(), kListPastEnd);
  EXPECT_TRUE(list.IsEOF());
  EXPECT_EQ(list.FindValue("Anything"), kListNotFound);
  EXPECT_EQ(list.Close(), 0);
}

TEST_F(RegistryStoreTest, AddNewTakesTheLowestFreeNumberAndStandsOnIt) {
  CreateRecordKey("Record0");
  CreateRecordKey("Record2");
  CRegRecordList list;
  ASSERT_EQ(list.Open(path_), 0);
  ASSERT_EQ(list.GetRecordCount(), 2);
  // Record0 and Record2 exist, so 1 is the lowest free number.
  EXPECT_EQ(list.AddNew(), 1);
  EXPECT_EQ(list.currentName(), "Record1");
  EXPECT_EQ(list.GetRecordCount(), 3);

  // From ten records on, the registry enumerates Record10 before Record2:
  // the cursor must be where the new record really is, or a delete through
  // it removes another record.
  for (int i = 3; i < 12; ++i) {
    int cursor = list.AddNew();
    ASSERT_GE(cursor, 0);
    // The returned cursor is looked up again by enumeration, so an index that merely counted the
    // records would fail here once Record10 exists.
    EXPECT_EQ(list.GetRecordName(cursor), list.currentName()) << "record " << i;
    ASSERT_TRUE(list.SetDWord("Number", static_cast<DWORD>(i)));
    list.Update();
  }
  EXPECT_EQ(list.currentName(), "Record11");
  EXPECT_EQ(list.cursor(), 3);  // Record0, Record1, Record10, Record11, Record2, ...
  ASSERT_TRUE(list.Delete(list.cursor()));
  // Three records plus the nine of the loop make 12, less the deleted one.
  EXPECT_EQ(list.GetRecordCount(), 11);
  CRegistryKey probe;
  EXPECT_FALSE(probe.Exists(HKEY_LOCAL_MACHINE, path_ + "\\Record11"));
  EXPECT_TRUE(probe.Exists(HKEY_LOCAL_MACHINE, path_ + "\\Record2"));
}

TEST_F(RegistryStoreTest, FindRecordStandsOnTheRecordWithTheNumberByEnumerationIndex) {
  CRegRecordList list;
  ASSERT_EQ(list.Open(path_), 0);
  EXPECT_EQ(list.FindRecord("Number", 0), kListNotFound) << "empty list";
  for (int i = 0; i < 12; ++i) {
    ASSERT_GE(list.AddNew(), 0);
    ASSERT_TRUE(list.SetDWord("Number", static_cast<DWORD>(i)));
    list.Update();
  }
  EXPECT_EQ(list.FindRecord("Number", 10), 2);  // Record0, Record1, Record10, ...
  EXPECT_EQ(list.currentName(), "Record10");
  EXPECT_EQ(list.FindRecord("Number", 12), kListNotFound);
  EXPECT_EQ(list.FindRecord("Other", 10), kListNotFound) << "only the named value counts";
}

TEST_F(RegistryStoreTest, ValuesAreCreatedOnlyOnANewRecordAndTextsCarry260Bytes) {
  CRegRecordList list;
  ASSERT_EQ(list.Open(path_), 0);
  ASSERT_GE(list.AddNew(), 0);
  EXPECT_TRUE(list.SetString("DisplayName", std::string(300, 'x')));
  EXPECT_TRUE(list.SetDWord("Mode", 3));
  BYTE members[4] = {1, 2, 3, 4};
  EXPECT_TRUE(list.SetBinary("GroupMembers", members, sizeof members));
  list.Update();

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (path_ + "\\Record0").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With no data buffer the query gives just the stored size, which counts the terminating zero:
  // 259 characters and the zero, although 300 were passed.
  ASSERT_EQ(RegQueryValueExA(key, "DisplayName", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(size, kRecordTextSize);

  list.MoveFirst();
  struct Case {
    const char* what;
    bool written;
  } cases[] = {
      {"existing number", list.SetDWord("Mode", 4)},
      {"missing value", list.SetDWord("Contrast", 2)},
      {"existing value of another type", list.SetString("Mode", "4")},
  };
  EXPECT_TRUE(cases[0].written) << cases[0].what;
  EXPECT_FALSE(cases[1].written) << cases[1].what;
  EXPECT_FALSE(cases[2].written) << cases[2].what;

  std::string text;
  DWORD number = 0;
  // The 9s show that GetBinary also clears the part of the buffer beyond the four stored bytes.
  BYTE read[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_TRUE(list.GetString("DisplayName", text));
  EXPECT_EQ(text, std::string(259, 'x'));
  EXPECT_TRUE(list.GetDWord("Mode", number));
  EXPECT_EQ(number, 4u);
  EXPECT_FALSE(list.GetDWord("DisplayName", number));
  EXPECT_TRUE(list.GetBinary("GroupMembers", read, sizeof read));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 6), std::string("\1\2\3\4\0\0", 6));
  EXPECT_EQ(list.FindValue("mode"), kListNotFound) << "names compare exactly";
}

TEST_F(RegistryStoreTest, SettingsKeyCreatesItsSubkeyAndReadsBytesAndFlags) {
  CSettingsKey key;
  ASSERT_TRUE(key.Open("Fax"));
  EXPECT_EQ(key.path(), CSettingsKey::GetKeyPath() + "\\Fax");
  // The value starts nonzero so that a failed read is seen to set it to 0; the flag below starts
  // true for the same reason.
  BYTE value = 7;
  EXPECT_FALSE(key.GetByte("Missing", value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(key.SetDWord("Wide", 0x1234));
  EXPECT_TRUE(key.GetByte("Wide", value));
  // Only the low byte of 0x1234 is kept, and the read still counts as a success.
  EXPECT_EQ(value, 0x34);
  ASSERT_TRUE(key.SetString("Text", "abc"));
  EXPECT_FALSE(key.GetByte("Text", value)) << "a text is no number";
  bool flag = true;
  EXPECT_FALSE(key.GetBool("Missing", flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(key.SetBool("Flag", true));
  EXPECT_TRUE(key.GetBool("Flag", flag));
  EXPECT_TRUE(flag);
  std::string text;
  EXPECT_TRUE(key.GetString("Text", text));
  EXPECT_EQ(text, "abc");
}

}  // namespace
}  // namespace utility
