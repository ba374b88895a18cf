// Files and archives: CFile over a Windows file handle, CMemFile over a
// growing block of memory, and CArchive, which stores and loads numbers,
// strings, element counts and whole objects (with their class names and
// schema numbers) through a file. Integers are little-endian; a count takes
// 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
#pragma once

#include <vector>

#include "platform/classlib/object.h"
#include "platform/classlib/text.h"

class CLASSLIB_API CFile : public CObject {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyWrite = 0x0020,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  ~CFile() override;  // closes a handle it opened

  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags);
  virtual UINT Read(void* lpBuf, UINT nCount);  // bytes read; 0 at the end or on failure
  virtual BOOL Write(const void* lpBuf, UINT nCount);
  virtual LONG Seek(LONG lOff, UINT nFrom);  // the new position, -1 on failure
  virtual DWORD GetLength() const;
  virtual void Close();
  LONG SeekToBegin() { return Seek(0, begin); }

  HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

class CLASSLIB_API CMemFile : public CFile {
 public:
  CMemFile() = default;
  // Reads from a copy of the bytes.
  CMemFile(const BYTE* data, UINT size) : m_data(data, data + size) {}

  BOOL Open(LPCSTR, UINT) override { return FALSE; }
  UINT Read(void* lpBuf, UINT nCount) override;
  BOOL Write(const void* lpBuf, UINT nCount) override;
  LONG Seek(LONG lOff, UINT nFrom) override;
  DWORD GetLength() const override { return (DWORD)m_data.size(); }
  void Close() override {}
  const std::vector<BYTE>& bytes() const { return m_data; }

 private:
  std::vector<BYTE> m_data;
  size_t m_position = 0;
};

class CLASSLIB_API CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* pFile, UINT nMode);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsStoring() const { return m_nMode == store; }
  BOOL IsLoading() const { return m_nMode == load; }
  CFile* GetFile() const { return m_pFile; }
  // True once a load ran past the end of the file (the values read are 0).
  BOOL IsBroken() const { return m_bBroken; }

  void Write(const void* lpBuf, UINT nMax);
  UINT Read(void* lpBuf, UINT nMax);  // zero-fills what the file lacks
  // The text as raw characters, no terminator.
  void WriteString(LPCSTR lpsz);
  // One line without its line end ("\n" or "\r\n"); FALSE at the end.
  BOOL ReadString(CString& rString);
  void WriteCount(DWORD dwCount);
  DWORD ReadCount();

  // Objects: a class tag (new class: 0xFFFF, schema, name length, name;
  // known class: 0x8000 + its index), then the object's own Serialize; an
  // object stored before is written as its index, a null pointer as 0.
  void WriteObject(const CObject* pOb);
  // The object, made through its class record (registered with
  // IMPLEMENT_SERIAL); null for a null tag, an unknown class or a broken file.
  CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
  UINT GetObjectSchema() const { return m_nObjectSchema; }

  void Flush() {}
  void Close() { Flush(); }

  CArchive& operator<<(BYTE by) { Write(&by, sizeof by); return *this; }
  CArchive& operator<<(WORD w) { Write(&w, sizeof w); return *this; }
  CArchive& operator<<(LONG l) { Write(&l, sizeof l); return *this; }
  CArchive& operator<<(DWORD dw) { Write(&dw, sizeof dw); return *this; }
  CArchive& operator<<(int i) { return *this << (LONG)i; }
  CArchive& operator<<(UINT u) { return *this << (DWORD)u; }
  CArchive& operator<<(const CString& s);  // length (8, 16 or 32 bits), then the characters
  CArchive& operator>>(BYTE& by) { Read(&by, sizeof by); return *this; }
  CArchive& operator>>(WORD& w) { Read(&w, sizeof w); return *this; }
  CArchive& operator>>(LONG& l) { Read(&l, sizeof l); return *this; }
  CArchive& operator>>(DWORD& dw) { Read(&dw, sizeof dw); return *this; }
  CArchive& operator>>(int& i) { return *this >> (LONG&)i; }
  CArchive& operator>>(UINT& u) { return *this >> (DWORD&)u; }
  CArchive& operator>>(CString& s);

 private:
  CFile* m_pFile;
  UINT m_nMode;
  BOOL m_bBroken = FALSE;
  UINT m_nObjectSchema = (UINT)-1;
  // Stored: objects and classes by index (index 0 is the null object).
  std::vector<const void*> m_stored;
  // Loaded: what each index stands for, and whether it is a class.
  struct Loaded {
    void* what;
    bool isClass;
  };
  std::vector<Loaded> m_loaded;
};

// The class records that IMPLEMENT_SERIAL registers, found by name when an
// archive loads an object.
CLASSLIB_API void AfxRegisterSerialClass(CRuntimeClass* pClass);
CLASSLIB_API CRuntimeClass* AfxFindSerialClass(LPCSTR lpszClassName);

// Elements of lists and maps go as their raw bytes; strings as strings.
template <class TYPE>
inline void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount) {
  if (ar.IsStoring()) {
    ar.Write(pElements, (UINT)(nCount * sizeof(TYPE)));
  } else {
    ar.Read(pElements, (UINT)(nCount * sizeof(TYPE)));
  }
}
template <>
inline void SerializeElements<CString>(CArchive& ar, CString* pElements, INT_PTR nCount) {
  for (INT_PTR i = 0; i < nCount; ++i) {
    if (ar.IsStoring()) ar << pElements[i]; else ar >> pElements[i];
  }
}
