// The root object and run-time class records: class names, bases, schema
// numbers and creation by class record. A class compiled into two modules has
// two records; IsKindOf then matches them by name, so objects keep their kind
// when they cross from a plug-in into the program.
#pragma once

#include "platform/classlib/classlib_api.h"

class CArchive;

struct CLASSLIB_API CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                        // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();       // NULL: not creatable by record
  CRuntimeClass* (*m_pfnGetBaseClass)();  // NULL for CObject

  CObject* CreateObject() const;  // NULL when the class cannot be created
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }
};

class CLASSLIB_API CObject {
 public:
  virtual ~CObject();
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  virtual void AssertValid() const {}
  // Stores or loads the object's state; nothing for the root.
  virtual void Serialize(CArchive& ar);

  static CRuntimeClass* GetThisClass();

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                \
 public:                                           \
  static CRuntimeClass* GetThisClass();            \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define K940_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, creator)          \
  CRuntimeClass* class_name::GetThisClass() {                                             \
    static CRuntimeClass record = {#class_name, (int)sizeof(class_name), (UINT)(schema),   \
                                   creator, &base_class_name::GetThisClass};               \
    return &record;                                                                        \
  }                                                                                        \
  CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  K940_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                      \
  CObject* class_name::CreateObject() { return new class_name; }             \
  K940_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, &class_name::CreateObject)

// Registers a serialisable class, so an archive can find it by name.
struct CLASSLIB_API AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                 \
  CObject* class_name::CreateObject() { return new class_name; }             \
  K940_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, &class_name::CreateObject) \
  static const AFX_CLASSINIT k940_init_##class_name(RUNTIME_CLASS(class_name));
