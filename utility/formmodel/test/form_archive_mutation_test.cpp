// A seeded run over the fax form model's archive: a form's value lists,
// value map, records and fax entries as the class library stores them,
// damaged (cut at every field, counts and tags set to 0, -1 and huge, class
// names and lines broken, bytes and bits changed) and loaded into a form
// layout, which is then cleared. Every case must load what holds together
// or stop with a broken archive, in bounded time, and the layout must let
// go of everything it was given exactly once.
#include <gtest/gtest.h>

#include <cstring>

#include "common/testing/mutation.h"
#include "common/testing/mutation_cases.h"
#include "utility/formmodel/form_model.h"

namespace {

constexpr uint32_t kSeed = 0xC06F0A11;

// The sound form and where its fields begin.
struct SoundForm {
  MutationBytes bytes;
  MutationLayout layout;
};

SoundForm StoreSoundForm() {
  CMemFile file;
  SoundForm form;
  auto mark = [&](size_t width = 0) {
    size_t at = file.GetLength();
    form.layout.boundaries.push_back(at);
    if (width) form.layout.numbers.push_back({at, width, false});
  };
  {
    CArchive ar(&file, CArchive::store);
    CFormValueList values;
    for (DWORD v : {11u, 22u, 33u}) values.AddTail(v);
    mark(2);
    values.Serialize(ar);
    CFormValueMap map;
    map[7] = FORMVALUE{{1, 2, 3}};
    map[8] = FORMVALUE{{4, 5, 6}};
    mark(2);
    map.Serialize(ar);

    // Records and fax entries; the first entry stands twice in its list.
    CFormRecord record;
    CFormFaxEntry first, second;
    first.m_nValue = 1;
    first.m_strText = "555-0100 Office";
    second.m_nValue = 2;
    second.m_strText = "555-0199";
    const CObject* records[] = {&record, &record};
    const CObject* entries[] = {&first, &second, &first, nullptr};
    for (auto& list : {std::vector<const CObject*>(records, records + 2), std::vector<const CObject*>(entries, entries + 4)}) {
      mark(2);
      ar.WriteCount(static_cast<DWORD>(list.size()));
      for (const CObject* object : list) {
        size_t at = file.GetLength();
        mark(2);  // the tag
        ar.WriteObject(object);
        if (file.GetLength() - at > 6) {
          form.layout.numbers.push_back({at + 2, 2, false});  // schema
          form.layout.numbers.push_back({at + 4, 2, false});  // name length
          form.layout.boundaries.push_back(at + 6);
        }
      }
    }
    CFormFaxEntry last;
    last.m_nValue = 3;
    last.m_strText = "last line";
    mark(4);
    last.Serialize(ar);
  }
  form.bytes = file.bytes();
  form.layout.boundaries.push_back(form.bytes.size());
  return form;
}

// Everything the archive holds, loaded into the layout's own containers:
// records, the value lists and map, one owned list and one referenced list.
void LoadForm(const MutationBytes& bytes, CFaxFormLayout& layout, CFormFaxEntry& last) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  layout.m_values.Serialize(ar);
  layout.m_valueMap.Serialize(ar);
  layout.m_records.Serialize(ar);
  auto* owned = new CObList;
  owned->Serialize(ar);
  layout.m_ownedLists[0][1] = owned;
  last.Serialize(ar);
}

// Catches: a count or length taken from a damaged form that runs away (an
// allocation of gigabytes, a loop over numbers the file never held), an
// object made from a class name that is no form class, and an object that
// stands twice in the form (an index tag) deleted twice when the layout is
// cleared.
TEST(FormArchiveMutation, DamagedFormsLoadWhatHoldsTogetherAndAreLetGoOnce) {
  const SoundForm sound = StoreSoundForm();
  {
    CFaxFormProcessor processor;
    CFormFaxEntry last;
    LoadForm(sound.bytes, processor.m_layout, last);
    ASSERT_EQ(processor.m_layout.m_values.GetCount(), 3);
    ASSERT_EQ(processor.m_layout.m_valueMap.GetCount(), 2);
    ASSERT_EQ(processor.m_layout.m_records.GetCount(), 2);
    CObList* owned = nullptr;
    ASSERT_TRUE(processor.m_layout.m_ownedLists[0].Lookup(1, owned));
    ASSERT_EQ(owned->GetCount(), 4);
    EXPECT_EQ(owned->GetHead(), owned->GetAt(owned->FindIndex(2))) << "the entry that stands twice";
    EXPECT_STREQ(last.m_strText, "last line");
  }
  MutationRun run(sound.bytes, sound.layout, kSeed);
  CFaxFormProcessor processor;  // one layout, cleared after each case as the program would
  CFaxFormLayout& layout = processor.m_layout;
  ForEachMutationCase(run, MutationCaseCount(1500, 60), [&](const MutationCase& c) {
    CFormFaxEntry last;
    LoadForm(c.bytes, layout, last);
    EXPECT_LE(layout.m_values.GetCount() * 4, static_cast<INT_PTR>(c.bytes.size()));
    EXPECT_LE(layout.m_valueMap.GetCount() * 16, static_cast<INT_PTR>(c.bytes.size()));
    for (POSITION p = layout.m_records.GetHeadPosition(); p;) {
      CObject* object = layout.m_records.GetNext(p);
      EXPECT_TRUE(!object || object->IsKindOf(RUNTIME_CLASS(CFormRecord)) ||
                  object->IsKindOf(RUNTIME_CLASS(CFormFaxEntry)));
    }
    EXPECT_LE(last.m_strText.GetLength(), static_cast<int>(c.bytes.size()));
    layout.Clear();
    EXPECT_TRUE(layout.IsEmpty());
  });
}

}  // namespace
