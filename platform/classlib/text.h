// CString, the library's ANSI string (multi-byte aware where it compares,
// searches and trims), the %1/%2 formatters and the message box.
// CString holds one pointer, but a CString passed through "..." (Format,
// wsprintf) must still be cast to LPCSTR.
#pragma once

#include "platform/classlib/classlib_api.h"

class CLASSLIB_API CString {
 public:
  CString();
  CString(const CString& other);
  CString(LPCSTR text);
  CString(LPCSTR text, int length);
  CString(char ch, int repeat = 1);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(LPCSTR text);
  CString& operator=(char ch);
  CString& operator+=(const CString& other);
  CString& operator+=(LPCSTR text);
  CString& operator+=(char ch);

  int GetLength() const { return Data()->length; }
  BOOL IsEmpty() const { return GetLength() == 0; }
  void Empty();
  operator LPCSTR() const { return m_pchData; }
  char GetAt(int index) const { return m_pchData[index]; }
  char operator[](int index) const { return m_pchData[index]; }
  void SetAt(int index, char ch) { m_pchData[index] = ch; }

  int Compare(LPCSTR text) const;
  int CompareNoCase(LPCSTR text) const;  // by the user's locale, multi-byte aware

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  int Find(char ch) const;
  int Find(LPCSTR sub) const;
  int Find(LPCSTR sub, int start) const;
  int ReverseFind(char ch) const;
  void MakeLower();
  void MakeUpper();
  void TrimLeft();
  void TrimRight();
  int Replace(LPCSTR oldText, LPCSTR newText);

  BOOL LoadString(UINT id);  // searched as AfxFindResourceHandle searches
  void Format(LPCSTR format, ...);
  void Format(UINT formatId, ...);
  void FormatV(LPCSTR format, va_list args);

  // A writable buffer of at least minLength characters; ReleaseBuffer(-1)
  // takes the length up to the first NUL.
  LPSTR GetBuffer(int minLength);
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

 private:
  struct Header {
    int length;
    int capacity;
  };
  Header* Data() const { return reinterpret_cast<Header*>(m_pchData) - 1; }
  void Assign(LPCSTR text, int length);
  void Reserve(int capacity, bool keep);

  char* m_pchData;
};

CLASSLIB_API CString operator+(const CString& a, const CString& b);
CLASSLIB_API CString operator+(const CString& a, LPCSTR b);
CLASSLIB_API CString operator+(LPCSTR a, const CString& b);
CLASSLIB_API CString operator+(const CString& a, char b);
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

// Replaces %1 (and %2) of the string resource formatId.
CLASSLIB_API void AfxFormatString1(CString& out, UINT formatId, LPCSTR arg1);
CLASSLIB_API void AfxFormatString2(CString& out, UINT formatId, LPCSTR arg1, LPCSTR arg2);
// The same replacement on a format text of the caller's.
CLASSLIB_API void AfxFormatStrings(CString& out, LPCSTR format, LPCSTR const* args, int count);

// Message box owned by the active top-level window, captioned with the
// application name. Tests install a handler that records text and flags and
// answers without a box; it gets the resolved text.
typedef int (*AfxMessageBoxHandler)(LPCSTR text, UINT type, UINT helpId);
CLASSLIB_API AfxMessageBoxHandler AfxSetMessageBoxHandler(AfxMessageBoxHandler handler);
CLASSLIB_API int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
CLASSLIB_API int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = (UINT)-1);
