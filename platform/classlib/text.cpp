// CString storage (one heap block: header, characters, NUL), its operations,
// the %1/%2 formatters and the replaceable message box.
#include "platform/classlib/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/classlib/module_state.h"
#include "platform/classlib/wnd.h"

namespace {

// Every empty string shares this block until it is written to.
struct EmptyBlock {
  // The two ints must keep the layout of CString::Header: Data() steps back one Header from the
  // characters, so on an empty string it lands here and GetLength() reads 0 with no special case.
  int length = 0;
  int capacity = 0;
  char text[1] = {0};
};
EmptyBlock g_empty;

char* EmptyText() { return g_empty.text; }

// Compares the address, not the content: a string can be empty and still own a block, for instance
// after TrimRight on nothing but blanks.
bool IsShared(const char* p) { return p == g_empty.text; }

}  // namespace

CString::CString() : m_pchData(EmptyText()) {}

CString::CString(const CString& other) : m_pchData(EmptyText()) {
  Assign(other.m_pchData, other.GetLength());
}

CString::CString(LPCSTR text) : m_pchData(EmptyText()) {
  if (text && HIWORD(reinterpret_cast<ULONG_PTR>(text)) == 0) {
    // An id in the pointer's place, as MAKEINTRESOURCE makes it: 101 loads string 101, and a
    // failed load leaves the string empty.
    LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(text)));
  } else if (text) {
    Assign(text, (int)strlen(text));
  }
}

CString::CString(LPCSTR text, int length) : m_pchData(EmptyText()) {
  if (text && length > 0) Assign(text, length);
}

CString::CString(char ch, int repeat) : m_pchData(EmptyText()) {
  if (repeat <= 0) return;
  Reserve(repeat, false);
  memset(m_pchData, ch, repeat);
  m_pchData[repeat] = 0;
  Data()->length = repeat;
}

CString::~CString() {
  if (!IsShared(m_pchData)) free(Data());
}

void CString::Reserve(int capacity, bool keep) {
  // The shared block never passes this test, even for capacity 0, so a successful Reserve leaves a
  // block that may be written to. With keep false and enough room the old characters stay, and the
  // caller must overwrite them.
  if (capacity <= Data()->capacity && !IsShared(m_pchData)) return;
  int length = keep ? GetLength() : 0;
  if (capacity < length) capacity = length;
  // The extra byte holds the NUL and is not counted in capacity, so index capacity is still a
  // valid place to write.
  auto* block = static_cast<Header*>(malloc(sizeof(Header) + capacity + 1));
  if (!block) return;  // the string keeps its old block; callers check capacity
  block->length = length;
  block->capacity = capacity;
  char* text = reinterpret_cast<char*>(block + 1);
  if (length) memcpy(text, m_pchData, length);
  text[length] = 0;
  if (!IsShared(m_pchData)) free(Data());
  m_pchData = text;
}

void CString::Assign(LPCSTR text, int length) {
  if (length <= 0) {
    Empty();
    return;
  }
  // Reserve could free the block that text points into before memcpy reads it, so the piece first
  // goes into a block of its own.
  if (text >= m_pchData && text <= m_pchData + GetLength()) {  // a piece of itself
    CString copy(text, length);
    *this = copy;
    return;
  }
  Reserve(length, false);
  // Reserve reports failure only by leaving capacity too small; the old text then stays as it was.
  if (Data()->capacity < length) return;
  memcpy(m_pchData, text, length);
  m_pchData[length] = 0;
  Data()->length = length;
}

void CString::Empty() {
  // The block is given back, not just marked empty, so pointers taken earlier from this string are
  // no longer valid.
  if (!IsShared(m_pchData)) free(Data());
  m_pchData = EmptyText();
}

CString& CString::operator=(const CString& other) {
  if (this != &other) Assign(other.m_pchData, other.GetLength());
  return *this;
}

CString& CString::operator=(LPCSTR text) {
  if (!text) {
    Empty();
  } else {
    Assign(text, (int)strlen(text));
  }
  return *this;
}

CString& CString::operator=(char ch) {
  char text[2] = {ch, 0};
  return *this = text;
}

CString& CString::operator+=(LPCSTR text) {
  if (!text || !*text) return *this;
  // Growing may free the block that text points into; the temporary lies elsewhere, so this
  // happens only once per append.
  if (text >= m_pchData && text <= m_pchData + GetLength()) return *this += CString(text);
  int add = (int)strlen(text);
  int length = GetLength();
  // Asks for half as much again, so a run of short appends seldom reallocates: adding 10
  // characters to 30 reserves 60.
  if (length + add > Data()->capacity || IsShared(m_pchData)) Reserve((length + add) * 3 / 2, true);
  if (Data()->capacity < length + add) return *this;
  memcpy(m_pchData + length, text, add + 1);
  Data()->length = length + add;
  return *this;
}

CString& CString::operator+=(const CString& other) {
  if (this == &other) return *this += CString(other);
  return *this += other.m_pchData;
}

CString& CString::operator+=(char ch) {
  char text[2] = {ch, 0};
  return *this += text;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, LPCSTR b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(LPCSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}

int CString::Compare(LPCSTR text) const { return strcmp(m_pchData, text ? text : ""); }

int CString::CompareNoCase(LPCSTR text) const {
  // CompareStringA answers 1, 2 or 3 for less, equal or greater; taking 2 away gives -1, 0 or 1,
  // with the signs of strcmp.
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, m_pchData, -1, text ? text : "", -1) - 2;
}

CString CString::Left(int count) const {
  if (count < 0) count = 0;
  if (count > GetLength()) count = GetLength();
  return CString(m_pchData, count);
}

CString CString::Right(int count) const {
  if (count < 0) count = 0;
  if (count > GetLength()) count = GetLength();
  return CString(m_pchData + GetLength() - count, count);
}

// A first beyond the end gives a negative count, which the other Mid turns into an empty string.
CString CString::Mid(int first) const { return Mid(first, GetLength() - first); }

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (first > GetLength()) first = GetLength();
  if (count < 0) count = 0;
  // Relies on first being clamped already: Mid(4, 10) of "abcdef" gets count 2 and returns "ef".
  if (first + count > GetLength()) count = GetLength() - first;
  return CString(m_pchData + first, count);
}

int CString::Find(char ch) const {
  for (const char* p = m_pchData; *p; p = CharNextA(p)) {
    if (*p == ch) return (int)(p - m_pchData);
  }
  return -1;
}

int CString::Find(LPCSTR sub) const { return Find(sub, 0); }

int CString::Find(LPCSTR sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t n = strlen(sub);
  // Step by characters, so a match never starts on the second byte of one.
  for (const char* p = m_pchData; *p || (n == 0 && p == m_pchData + GetLength()); p = CharNextA(p)) {
    // The walk begins at the front even for a later start, because character boundaries can only
    // be told from there; start just rules out earlier hits. An empty sub matches even at the end:
    // Find("", 3) on "abc" gives 3.
    if (p - m_pchData >= start && strncmp(p, sub, n) == 0) return (int)(p - m_pchData);
    if (!*p) break;
  }
  return -1;
}

int CString::ReverseFind(char ch) const {
  // Goes forward and keeps the last hit, since from the back a character's second byte cannot be
  // told from a single-byte character.
  int found = -1;
  for (const char* p = m_pchData; *p; p = CharNextA(p)) {
    if (*p == ch) found = (int)(p - m_pchData);
  }
  return found;
}

void CString::MakeLower() {
  if (!IsEmpty()) CharLowerBuffA(m_pchData, GetLength());
}

void CString::MakeUpper() {
  if (!IsEmpty()) CharUpperBuffA(m_pchData, GetLength());
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

void CString::TrimLeft() {
  const char* p = m_pchData;
  while (*p && IsBlank(*p)) ++p;  // blanks are single bytes in every code page
  if (p != m_pchData) *this = CString(p);
}

void CString::TrimRight() {
  const char* end = nullptr;  // first blank of the trailing run
  for (const char* p = m_pchData; *p; p = CharNextA(p)) {
    if (IsBlank(*p)) {
      if (!end) end = p;
    } else {
      end = nullptr;
    }
  }
  if (end) {
    // A blank was found, so the block is the string's own and can be cut in place: "ab" and two
    // blanks go from length 4 to 2.
    Data()->length = (int)(end - m_pchData);
    m_pchData[Data()->length] = 0;
  }
}

int CString::Replace(LPCSTR oldText, LPCSTR newText) {
  if (!oldText || !*oldText) return 0;
  if (!newText) newText = "";
  CString out;
  int count = 0;
  int n = (int)strlen(oldText);
  int from = 0;
  // The search goes on behind each match in the unchanged original, so inserted text is not
  // searched again: "a" to "aa" in "aba" gives "aabaa" and count 2.
  for (int at = Find(oldText, 0); at >= 0; at = Find(oldText, at + n)) {
    out += Mid(from, at - from);
    out += newText;
    from = at + n;
    ++count;
  }
  if (count) {
    out += Mid(from);
    *this = out;
  }
  return count;
}

BOOL CString::LoadString(UINT id) {
  // Loads into a temporary, so a failed lookup leaves the string unchanged.
  CString text;
  if (!AfxLoadStringFromResources(id, text)) return FALSE;
  *this = text;
  return TRUE;
}

void CString::FormatV(LPCSTR format, va_list args) {
  va_list copy;
  // A va_list can be walked only once, so the measuring pass takes a copy and the writing pass the
  // original.
  va_copy(copy, args);
  int need = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (need < 0) {
    Empty();
    return;
  }
  // Written apart from the old text, so an argument may be this string's own text, as in
  // s.Format("%s!", (LPCSTR)s).
  CString out;
  char* buffer = out.GetBuffer(need);
  if (!buffer) return;
  vsnprintf(buffer, need + 1, format, args);
  out.ReleaseBuffer(need);
  *this = out;
}

void CString::Format(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::Format(UINT formatId, ...) {
  CString format;
  if (!format.LoadString(formatId)) {
    Empty();
    return;
  }
  va_list args;
  va_start(args, formatId);
  FormatV(format, args);
  va_end(args);
}

LPSTR CString::GetBuffer(int minLength) {
  if (minLength < GetLength()) minLength = GetLength();
  if (minLength == 0) minLength = 1;  // a writable block, never the shared one
  Reserve(minLength, true);
  return IsShared(m_pchData) ? nullptr : m_pchData;
}

LPSTR CString::GetBufferSetLength(int length) {
  LPSTR p = GetBuffer(length);
  if (p) ReleaseBuffer(length);
  return p;
}

void CString::ReleaseBuffer(int newLength) {
  if (IsShared(m_pchData)) return;
  // The search for the NUL is bounded by capacity, so a buffer filled to the brim gets length
  // capacity.
  if (newLength < 0) newLength = (int)strnlen(m_pchData, Data()->capacity);
  if (newLength > Data()->capacity) newLength = Data()->capacity;
  m_pchData[newLength] = 0;
  Data()->length = newLength;
}

void AfxFormatStrings(CString& out, LPCSTR format, LPCSTR const* args, int count) {
  // Emptied before anything is read, so neither the format nor an argument may point into out.
  out.Empty();
  if (!format) return;
  for (const char* p = format; *p;) {
    // "%2 of %1" with "10" and "3" gives "3 of 10". There is no escape: a % without a digit from 1
    // to 9 behind it is copied as it is.
    if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
      int i = p[1] - '1';
      if (i < count && args[i]) {
        out += args[i];
      } else {
        out += '?';
      }
      p += 2;
      continue;
    }
    const char* next = CharNextA(p);
    out += CString(p, (int)(next - p));
    p = next;
  }
}

void AfxFormatString1(CString& out, UINT formatId, LPCSTR arg1) {
  CString format;
  format.LoadString(formatId);
  LPCSTR args[] = {arg1};
  AfxFormatStrings(out, format, args, 1);
}

void AfxFormatString2(CString& out, UINT formatId, LPCSTR arg1, LPCSTR arg2) {
  CString format;
  format.LoadString(formatId);
  LPCSTR args[] = {arg1, arg2};
  AfxFormatStrings(out, format, args, 2);
}

namespace {
AfxMessageBoxHandler g_messageBoxHandler = nullptr;
}  // namespace

AfxMessageBoxHandler AfxSetMessageBoxHandler(AfxMessageBoxHandler handler) {
  // The swap returns the handler that was there, so a caller can put it back later; nullptr brings
  // the real box back.
  return reinterpret_cast<AfxMessageBoxHandler>(
      InterlockedExchangePointer(reinterpret_cast<void**>(&g_messageBoxHandler), reinterpret_cast<void*>(handler)));
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  // The handler sees the caller's type, before an icon is added below.
  if (AfxMessageBoxHandler handler = g_messageBoxHandler) return handler(text ? text : "", type, helpId);
  HWND owner = GetActiveWindow();
  if (owner) {
    for (HWND parent; (parent = GetParent(owner)) != nullptr;) owner = parent;
  } else if (CWnd* main = AfxGetMainWnd()) {
    owner = main->GetSafeHwnd();
  }
  // Without an icon from the caller, a box that offers a choice gets the question mark, and
  // others, such as MB_OK, the exclamation mark.
  if (!(type & MB_ICONMASK)) {
    UINT buttons = type & MB_TYPEMASK;
    type |= (buttons == MB_OKCANCEL || buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? MB_ICONQUESTION
                                                                                          : MB_ICONEXCLAMATION;
  }
  return MessageBoxA(owner, text ? text : "", AfxGetAppName(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId);
  // The default helpId of -1 makes the text's own id the help id.
  return AfxMessageBox(text, type, helpId == (UINT)-1 ? textId : helpId);
}
