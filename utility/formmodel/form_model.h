// The fax form model: a form made of records (lines, texts, boxes, bitmaps,
// bar codes and fields) grouped by the form keywords. The program keeps one
// processor from start-up to exit; nothing reads, fills or draws a form, so
// the model has its shape, its archive formats and its lifecycle only.
#pragma once

#include <set>

#include "platform/classlib/archive.h"
#include "platform/classlib/classlib.h"
#include "platform/classlib/rect_tracker.h"

namespace formmodel {
inline constexpr int kKeywordCount = 24;
inline constexpr UINT kBlockSize = 10;
inline constexpr UINT kHashSize = 17;
// The form keywords, "" first; built when the program starts.
const CStringArray& FormKeywords();
}  // namespace formmodel

// One record of a form.
class CFormRecord : public CObject {
  DECLARE_SERIAL(CFormRecord)

 public:
  CFormRecord() = default;
  void Serialize(CArchive& ar) override;  // writes and reads nothing

  DWORD m_nKind = 0;
  CFont m_font;
  DWORD m_nValue = 0;
  CString m_strText[3];
};

// A fax entry of a form: a number and a line of text.
class CFormFaxEntry : public CObject {
  DECLARE_SERIAL(CFormFaxEntry)

 public:
  CFormFaxEntry() = default;
  // The number (4 bytes), then the text and "\n"; read back without the line end.
  void Serialize(CArchive& ar) override;

  LONG m_nValue = -1;
  CString m_strText;
};

// The 12-byte value of the layout's value map.
struct FORMVALUE {
  DWORD value[3] = {};
  bool operator==(const FORMVALUE& other) const {
    return value[0] == other.value[0] && value[1] == other.value[1] && value[2] == other.value[2];
  }
};
static_assert(sizeof(FORMVALUE) == 12);

typedef CList<DWORD, DWORD> CFormValueList;
typedef CMap<DWORD, DWORD, FORMVALUE, const FORMVALUE&> CFormValueMap;
typedef CMap<DWORD, DWORD, CObList*, CObList*> CFormListMap;

class CFaxFormLayout;

// The layout's tracker: sized from outside with a hatched border.
class CFormTracker : public CRectTracker {
 public:
  explicit CFormTracker(CFaxFormLayout* layout)
      : CRectTracker(nullptr, resizeOutside | hatchedBorder), m_pLayout(layout) {}
  BYTE m_byValue = 255;
  CFaxFormLayout* m_pLayout;
};

class CFaxFormLayout {
 public:
  CFaxFormLayout();
  ~CFaxFormLayout();
  CFaxFormLayout(const CFaxFormLayout&) = delete;
  CFaxFormLayout& operator=(const CFaxFormLayout&) = delete;

  // Empties every list and map, deleting the records and the objects the
  // layout owns, each once however often it stands in them; every count is
  // 0 afterwards.
  void Clear();
  // True when every list and map is empty and every count is 0.
  bool IsEmpty() const;

  CObList m_records;  // owned CFormRecord objects
  CFormValueList m_values;
  CFormTracker m_tracker;
  CFormValueList m_values2;
  CFormValueList m_keywordLists[formmodel::kKeywordCount];
  CString m_strText[3];
  CFormValueMap m_valueMap;
  CFormListMap m_ownedLists[2];  // lists and their objects owned
  CFormListMap m_referenceLists;  // lists owned, their objects not
  DWORD m_nValueCount = 0;
  DWORD m_nOwnedCount[2] = {};
  DWORD m_nReferenceCount = 0;
  DWORD m_nExtra[2] = {};

 private:
  // Deletes the lists of `map`, gathering their objects into `objects` when given.
  static void DeleteLists(CFormListMap& map, std::set<CObject*>* objects);
};

class CFaxFormProcessor {
 public:
  CFaxFormProcessor();
  virtual ~CFaxFormProcessor();
  CFaxFormProcessor(const CFaxFormProcessor&) = delete;
  CFaxFormProcessor& operator=(const CFaxFormProcessor&) = delete;

  CFaxFormLayout m_layout;
  CRectTracker* m_pTracker;
  CString m_strText;
  DWORD m_nValue[3] = {};
};
