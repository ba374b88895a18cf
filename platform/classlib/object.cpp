// Run-time class records: derivation by record or, across modules, by name.
#include "platform/classlib/object.h"

#include "platform/classlib/archive.h"

#include <cstring>
#include <new>

// Gives null for a class made with IMPLEMENT_DYNAMIC, which has no creator. Otherwise the object
// comes from plain new and belongs to the caller.
CObject* CRuntimeClass::CreateObject() const {
  if (!m_pfnCreateObject) return nullptr;
  return m_pfnCreateObject();
}

// Walks from this record up to CObject, whose null base getter ends the loop. A class counts as
// derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  if (!pBaseClass) return FALSE;
  for (const CRuntimeClass* p = this; p; p = p->GetBaseClass()) {
    if (p == pBaseClass) return TRUE;
    // The same class compiled into another module: same name, same record shape.
    if (p->m_lpszClassName && pBaseClass->m_lpszClassName &&
        strcmp(p->m_lpszClassName, pBaseClass->m_lpszClassName) == 0 &&
        p->m_wSchema == pBaseClass->m_wSchema) {
      return TRUE;
    }
  }
  return FALSE;
}

CObject::~CObject() = default;

void CObject::Serialize(CArchive&) {}

// IMPLEMENT_SERIAL defines a file-level object of this type, so registration runs while the module
// initialises its statics.
AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) { AfxRegisterSerialClass(pNewClass); }

CRuntimeClass* CObject::GetThisClass() {
  // Local static, so the record is ready even when another file's initialiser asks first.
  static CRuntimeClass record = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr};
  return &record;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return CObject::GetThisClass(); }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}
