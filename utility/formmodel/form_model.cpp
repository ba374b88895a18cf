// The fax form model's construction, clearing and archive formats.
#include "utility/formmodel/form_model.h"

#include <set>

namespace formmodel {

namespace {

// Holds the form keywords and the emptying and archiving of a fax form. Clear returns a layout to
// the state that IsEmpty tests, and the destructor relies on it. Objects reached through m_records
// or m_ownedLists belong to the layout, while m_referenceLists owns just its lists.
// CFaxFormProcessor pairs a layout with a tracker made for it.
class KeywordTable {
 public:
  KeywordTable() {
    // A keyword's position is its index, COPY being 1 and FAXSEND 23, so inserting one shifts
    // those after it.
    static const char* const kKeywords[kKeywordCount] = {
        "",       "COPY",     "SCAN",     "FAX",     "FAXRES",   "SCANMODE", "CONTRAST", "COPIES",
        "SCALE",  "SCANTO",   "FAXTO",    "LINE",    "TEXT",     "BOX",      "BITMAP",   "FAXCOVER",
        "FAXFROM", "BARCODE", "SCANFILE", "FAXNOTE", "COLLATE",  "LANDMARK", "FAXTYPE",  "FAXSEND"};
    for (const char* keyword : kKeywords) m_keywords.Add(keyword);
  }
  CStringArray m_keywords;
};

// Made when the program starts, gone when it ends.
const KeywordTable g_keywordTable;

}  // namespace

const CStringArray& FormKeywords() { return g_keywordTable.m_keywords; }

}  // namespace formmodel

IMPLEMENT_SERIAL(CFormRecord, CObject, 1)
IMPLEMENT_SERIAL(CFormFaxEntry, CObject, 0)

void CFormRecord::Serialize(CArchive&) {}

void CFormFaxEntry::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_nValue;
    ar.WriteString(m_strText);
    // The newline ends the text for ReadString; without it the read would run on into the data
    // that follows.
    ar.WriteString("\n");
  } else {
    ar >> m_nValue;
    ar.ReadString(m_strText);
  }
}

CFaxFormLayout::CFaxFormLayout() : m_tracker(this) {
  m_valueMap.InitHashTable(formmodel::kHashSize);
  for (CFormListMap& map : m_ownedLists) map.InitHashTable(formmodel::kHashSize);
  m_referenceLists.InitHashTable(formmodel::kHashSize);
}

CFaxFormLayout::~CFaxFormLayout() { Clear(); }

// Deletes the lists but never their objects: these are collected in the set for the caller, or
// left alone when it is null.
void CFaxFormLayout::DeleteLists(CFormListMap& map, std::set<CObject*>* objects) {
  POSITION at = map.GetStartPosition();
  while (at) {
    DWORD key = 0;
    CObList* list = nullptr;
    map.GetNextAssoc(at, key, list);
    if (list && objects) {
      for (POSITION p = list->GetHeadPosition(); p;) objects->insert(list->GetNext(p));
    }
    delete list;
  }
  map.RemoveAll();
  map.InitHashTable(formmodel::kHashSize);
}

void CFaxFormLayout::Clear() {
  m_values.RemoveAll();
  m_values2.RemoveAll();
  for (CFormValueList& list : m_keywordLists) list.RemoveAll();
  // An object may stand in several places of a form (the archive stores it
  // once and refers to it by its index after that): each is deleted once.
  std::set<CObject*> owned;
  for (POSITION p = m_records.GetHeadPosition(); p;) owned.insert(m_records.GetNext(p));
  m_records.RemoveAll();
  m_valueMap.RemoveAll();
  m_valueMap.InitHashTable(formmodel::kHashSize);
  for (CFormListMap& map : m_ownedLists) DeleteLists(map, &owned);
  DeleteLists(m_referenceLists, nullptr);
  // Deletion waits until the containers are emptied, so none is left pointing at a deleted object.
  // One found in m_records and in both owned maps is in the set once.
  for (CObject* object : owned) delete object;
  m_nValueCount = m_nReferenceCount = 0;
  m_nOwnedCount[0] = m_nOwnedCount[1] = 0;
  m_nExtra[0] = m_nExtra[1] = 0;
}

bool CFaxFormLayout::IsEmpty() const {
  bool empty = m_records.IsEmpty() && m_values.IsEmpty() && m_values2.IsEmpty() && m_valueMap.IsEmpty() &&
               m_ownedLists[0].IsEmpty() && m_ownedLists[1].IsEmpty() && m_referenceLists.IsEmpty();
  for (const CFormValueList& list : m_keywordLists) empty = empty && list.IsEmpty();
  // A leftover count makes the layout non-empty even when its lists hold nothing.
  return empty && !m_nValueCount && !m_nOwnedCount[0] && !m_nOwnedCount[1] && !m_nReferenceCount &&
         !m_nExtra[0] && !m_nExtra[1];
}

CFaxFormProcessor::CFaxFormProcessor() : m_pTracker(new CFormTracker(&m_layout)) {}

CFaxFormProcessor::~CFaxFormProcessor() {
  // Empties the layout while the tracker still exists; the layout's own destructor then clears an
  // empty one.
  m_layout.Clear();
  delete m_pTracker;
}
