// The fax form model's archive formats, byte for byte, and clearing the
// layout with everything it holds.
#include <gtest/gtest.h>

#include <vector>

#include "utility/formmodel/form_model.h"

namespace {

using Bytes = std::vector<BYTE>;

// Pins down the bytes that lists, maps and fax entries write to an archive, then loads the same
// bytes and compares the result, so a change of format fails here even if a round trip would still
// work. Stored and Loaded run an object's Serialize over a memory file, and Le32 builds the
// expected numbers low byte first: 0x0102 becomes 02 01 00 00. The last test needs no archive: it
// fills a form layout by hand and checks that Clear leaves it empty.
Bytes Le32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }

template <class Object>
Bytes Stored(Object& object) {
  CMemFile file;
  {
    // The inner scope destroys the archive before the file's bytes are taken, so whatever it does
    // on closing is in the result.
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
  }
  return file.bytes();
}

// Damage shows in the archive's broken state, not as an exception, so false can still leave the
// object partly filled.
template <class Object>
bool Loaded(const Bytes& bytes, Object& object) {
  CMemFile file(bytes.data(), (UINT)bytes.size());
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
  return !ar.IsBroken();
}

TEST(FormArchiveTest, ValueListsCarryTheirCountInSixteenOrFortyEightBits) {
  // A count up to 0xFFFE takes two bytes. From 0xFFFF on, FF FF is an escape and the count follows
  // in four bytes: 70000 is 0x11170, stored as 70 11 01 00.
  struct Case {
    DWORD count;
    Bytes head;  // the count's bytes
  } cases[] = {{0, {0x00, 0x00}}, {3, {0x03, 0x00}}, {0xFFFE, {0xFE, 0xFF}},
               {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}}, {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}};
  for (const Case& c : cases) {
    CFormValueList list;
    // Each value differs from its neighbours, so the checks on the first stored value and the
    // loaded tail would notice a shift or a lost element.
    for (DWORD i = 0; i < c.count; ++i) list.AddTail(0x01020300 + i);
    Bytes bytes = Stored(list);
    ASSERT_EQ(bytes.size(), c.head.size() + 4 * c.count) << c.count;
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.head.size()), c.head) << c.count;
    if (c.count) {
      EXPECT_EQ(Bytes(bytes.begin() + c.head.size(), bytes.begin() + c.head.size() + 4), Le32(0x01020300));
    }
    CFormValueList back;
    ASSERT_TRUE(Loaded(bytes, back)) << c.count;
    ASSERT_EQ(back.GetCount(), (INT_PTR)c.count);
    if (c.count) {
      EXPECT_EQ(back.GetTail(), 0x01020300 + c.count - 1);
    }
  }
}

TEST(FormArchiveTest, ValueMapEntriesAreKeyAndTwelveBytesAndALoadedKeyTakesTheNewValue) {
  CFormValueMap map;
  map.InitHashTable(formmodel::kHashSize);
  // One entry keeps the expected bytes independent of hash order: two for the count and sixteen
  // for the entry. The hash size set above is not part of them.
  map[7] = FORMVALUE{{1, 2, 3}};
  Bytes bytes = Stored(map);
  Bytes expected = {0x01, 0x00};
  for (DWORD v : {7u, 1u, 2u, 3u}) {
    Bytes le = Le32(v);
    expected.insert(expected.end(), le.begin(), le.end());
  }
  EXPECT_EQ(bytes, expected);

  // Loading merges into what the map already holds: key 7 is overwritten, key 8 stays, and the
  // count remains 2.
  CFormValueMap target;
  target[7] = FORMVALUE{{9, 9, 9}};
  target[8] = FORMVALUE{{5, 5, 5}};
  ASSERT_TRUE(Loaded(bytes, target));
  EXPECT_EQ(target.GetCount(), 2);
  FORMVALUE got;
  ASSERT_TRUE(target.Lookup(7, got));
  EXPECT_EQ(got, (FORMVALUE{{1, 2, 3}}));

  // A count beyond the bytes there are leaves a broken archive, not a hang.
  CFormValueMap broken;
  // After the escape the count reads 0x7FFFFFFF, while only two bytes are left, less than one key.
  EXPECT_FALSE(Loaded(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, broken));
}

TEST(FormArchiveTest, FaxEntryIsANumberAndOneLine) {
  CFormFaxEntry entry;
  EXPECT_EQ(entry.m_nValue, -1);
  entry.m_nValue = 0x0102;
  entry.m_strText = "555-0100 Office";
  Bytes bytes = Stored(entry);
  Bytes expected = Le32(0x0102);
  for (char ch : std::string("555-0100 Office\n")) expected.push_back((BYTE)ch);
  EXPECT_EQ(bytes, expected);

  CFormFaxEntry back;
  Bytes two = bytes;
  // The length must be given because the number holds zero bytes that would end the string early:
  // 4 for the number, 6 for the word, 2 for the line end.
  for (char ch : std::string("\x07\x00\x00\x00second\r\n", 12)) two.push_back((BYTE)ch);
  CMemFile file(two.data(), (UINT)two.size());
  // Both entries come from one archive, so the second read also proves that the first stopped
  // right after its line end. The second line ends in "\r\n", and neither character may stay in
  // the text.
  CArchive ar(&file, CArchive::load);
  back.Serialize(ar);
  EXPECT_EQ(back.m_nValue, 0x0102);
  EXPECT_STREQ(back.m_strText, "555-0100 Office");
  back.Serialize(ar);
  EXPECT_EQ(back.m_nValue, 7);
  EXPECT_STREQ(back.m_strText, "second");
}

TEST(FormArchiveTest, ObjectsGoWithTheirClassOnceAndComeBackByName) {
  CObList list;
  auto* first = new CFormFaxEntry;
  first->m_nValue = 1;
  first->m_strText = "a";
  auto* second = new CFormFaxEntry;
  second->m_nValue = 2;
  list.AddTail(first);
  list.AddTail(second);
  list.AddTail(first);  // the same object again: its index
  list.AddTail(static_cast<CObject*>(nullptr));
  Bytes bytes = Stored(list);
  // The count is 4 although only two objects exist, since the repeat and the null each take a
  // place. The name's 13 letters give 0x0D and fill bytes 8 to 20.
  Bytes head = {0x04, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x0D, 0x00};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head) << "count, new class tag, schema 0, name length";
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 21), "CFormFaxEntry");

  CObList back;
  ASSERT_TRUE(Loaded(bytes, back));
  ASSERT_EQ(back.GetCount(), 4);
  POSITION p = back.GetHeadPosition();
  auto* a = static_cast<CFormFaxEntry*>(back.GetNext(p));
  auto* b = static_cast<CFormFaxEntry*>(back.GetNext(p));
  CObject* again = back.GetNext(p);
  EXPECT_EQ(back.GetNext(p), nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->IsKindOf(RUNTIME_CLASS(CFormFaxEntry)));
  EXPECT_EQ(a->m_nValue, 1);
  EXPECT_EQ(b->m_nValue, 2);
  // The repeat must come back as the same pointer, not as a copy.
  EXPECT_EQ(again, a);
  // A plain CObList does not own its objects. Each is deleted once here, and not through `again`,
  // which is the same object as `a`.
  delete a;
  delete b;
  delete first;
  delete second;
}

TEST(FaxFormModelTest, ClearEmptiesEveryListAndMapAndTheKeywordsStand) {
  const CStringArray& keywords = formmodel::FormKeywords();
  ASSERT_EQ(keywords.GetSize(), formmodel::kKeywordCount);
  EXPECT_STREQ(keywords[0], "");
  EXPECT_STREQ(keywords[10], "FAXTO");
  EXPECT_STREQ(keywords[23], "FAXSEND");

  CFaxFormProcessor processor;
  CFaxFormLayout& layout = processor.m_layout;
  EXPECT_TRUE(layout.IsEmpty());
  // 20 is resizeOutside (16) plus hatchedBorder (4).
  EXPECT_EQ(layout.m_tracker.m_nStyle, 20u);
  EXPECT_EQ(layout.m_tracker.m_byValue, 255);
  EXPECT_EQ(layout.m_tracker.m_pLayout, &layout);
  EXPECT_TRUE(layout.m_tracker.m_rect.IsRectNull());

  layout.m_records.AddTail(new CFormRecord);
  layout.m_values.AddTail(1);
  layout.m_values2.AddTail(2);
  for (CFormValueList& list : layout.m_keywordLists) list.AddTail(3);
  layout.m_valueMap[4] = FORMVALUE{};
  for (CFormListMap* map : {&layout.m_ownedLists[0], &layout.m_ownedLists[1], &layout.m_referenceLists}) {
    auto* list = new CObList;
    // Clear deletes the reference map's lists but not the objects in them, so an entry added there
    // would be left for the test to delete.
    if (map != &layout.m_referenceLists) list->AddTail(new CFormFaxEntry);
    (*map)[5] = list;
  }
  // IsEmpty looks at the counts as well as the containers, so they are set to show that Clear
  // resets them too.
  layout.m_nValueCount = layout.m_nReferenceCount = 1;
  layout.m_nOwnedCount[0] = layout.m_nOwnedCount[1] = layout.m_nExtra[0] = layout.m_nExtra[1] = 1;
  EXPECT_FALSE(layout.IsEmpty());
  layout.Clear();
  EXPECT_TRUE(layout.IsEmpty());
}

}  // namespace
