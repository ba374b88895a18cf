// Files, memory files and the archive's number, string, count and object
// formats.
#include "platform/classlib/archive.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Moves bytes between callers and a disk file or memory block, and layers a tagged binary format
// for numbers, strings, counts and object graphs on top. CArchive passes every transfer to the
// CFile it was given, so the same code works over CMemFile. The writing and the loading side each
// keep a table of classes and objects, and both must add entries in the same order, because the
// stream refers to earlier entries by index. Loading also needs each class registered by name
// beforehand. A failed transfer sets a broken flag that stays set, and loaders test it instead of
// handling errors at each read.
constexpr WORD kNullTag = 0;
// An object tag is one word: 0 for null, a plain index for a known object, 0x8000 plus an index
// for a known class, and 0xFFFF for a class that follows by name.
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// Index 0x7FFF is left out because 0x8000 | 0x7FFF would equal the new-class tag 0xFFFF.
constexpr WORD kMaxIndex = 0x7FFE;
constexpr WORD kBigCount = 0xFFFF;
// Sizes the name buffer in ReadObject and bounds the length read from the file.
constexpr UINT kMaxClassName = 64;

// A function-local static is built on the first call, so a class record can register during static
// initialization whatever the order of the source files.
std::vector<CRuntimeClass*>& SerialClasses() {
  static std::vector<CRuntimeClass*> classes;
  return classes;
}

}  // namespace

// Null and an already listed record are ignored, so repeated registration is harmless.
void AfxRegisterSerialClass(CRuntimeClass* pClass) {
  if (pClass && std::find(SerialClasses().begin(), SerialClasses().end(), pClass) == SerialClasses().end()) {
    SerialClasses().push_back(pClass);
  }
}

CRuntimeClass* AfxFindSerialClass(LPCSTR lpszClassName) {
  for (CRuntimeClass* c : SerialClasses()) {
    if (lpszClassName && std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  }
  return nullptr;
}

// ---- CFile

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags) {
  // Lets one object be reused: a handle from an earlier Open is released first, even if the new
  // open then fails.
  Close();
  DWORD access = GENERIC_READ;
  // The access mode is a two-bit value, not a set of flags; modeRead is 0 and so is the default.
  if ((nOpenFlags & 3) == modeWrite) access = GENERIC_WRITE;
  if ((nOpenFlags & 3) == modeReadWrite) access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (nOpenFlags & shareDenyWrite) share = FILE_SHARE_READ;
  // modeCreate empties an existing file; without it a missing file makes Open fail.
  DWORD creation = (nOpenFlags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
  m_hFile = CreateFileA(lpszFileName, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  return m_hFile != INVALID_HANDLE_VALUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  DWORD read = 0;
  if (m_hFile == INVALID_HANDLE_VALUE || !ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) return 0;
  return read;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount) {
  DWORD written = 0;
  // A partial write counts as a failure.
  return m_hFile != INVALID_HANDLE_VALUE && WriteFile(m_hFile, lpBuf, nCount, &written, nullptr) && written == nCount;
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  if (m_hFile == INVALID_HANDLE_VALUE) return -1;
  // SeekPosition has the same values as FILE_BEGIN, FILE_CURRENT and FILE_END, so nFrom passes
  // straight through.
  DWORD at = SetFilePointer(m_hFile, lOff, nullptr, nFrom);
  return at == INVALID_SET_FILE_POINTER ? -1 : (LONG)at;
}

DWORD CFile::GetLength() const {
  return m_hFile == INVALID_HANDLE_VALUE ? 0 : GetFileSize(m_hFile, nullptr);
}

void CFile::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  // Resetting the handle makes a second Close, such as the destructor's, do nothing.
  m_hFile = INVALID_HANDLE_VALUE;
}

// ---- CMemFile

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
  // Seek may leave the position past the end; the test keeps the unsigned subtraction from
  // wrapping.
  size_t left = m_position < m_data.size() ? m_data.size() - m_position : 0;
  UINT n = (UINT)std::min<size_t>(left, nCount);
  if (n) std::memcpy(lpBuf, m_data.data() + m_position, n);
  m_position += n;
  return n;
}

BOOL CMemFile::Write(const void* lpBuf, UINT nCount) {
  // Grows only when the write passes the end. With 4 bytes held and the position at 6, writing 2
  // gives 8 bytes, and bytes 4 and 5 are zero.
  if (m_position + nCount > m_data.size()) m_data.resize(m_position + nCount);
  if (nCount) std::memcpy(m_data.data() + m_position, lpBuf, nCount);
  m_position += nCount;
  return TRUE;
}

LONG CMemFile::Seek(LONG lOff, UINT nFrom) {
  // Any origin other than begin or current counts from the end: with 10 bytes, Seek(-3, end) gives
  // 7.
  LONG base = nFrom == begin ? 0 : nFrom == current ? (LONG)m_position : (LONG)m_data.size();
  if (base + lOff < 0) return -1;
  m_position = (size_t)(base + lOff);
  return (LONG)m_position;
}

// ---- CArchive

CArchive::CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {
  // Fills index 0 in both tables, since tag 0 means null; real entries start at 1.
  m_stored.push_back(nullptr);
  m_loaded.push_back({nullptr, false});
}

// The file is neither closed nor deleted here; it stays the caller's.
CArchive::~CArchive() { Close(); }

void CArchive::Write(const void* lpBuf, UINT nMax) {
  if (!m_pFile || !nMax) return;
  if (!m_pFile->Write(lpBuf, nMax)) m_bBroken = TRUE;
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
  UINT n = m_pFile ? m_pFile->Read(lpBuf, nMax) : 0;
  // A short read still gives defined values: the rest of the buffer is zeroed, and a count read
  // this way is 0, so element loops do not run.
  if (n < nMax) {
    std::memset(static_cast<BYTE*>(lpBuf) + n, 0, nMax - n);
    m_bBroken = TRUE;
  }
  return n;
}

void CArchive::WriteString(LPCSTR lpsz) {
  if (lpsz) Write(lpsz, (UINT)std::strlen(lpsz));
}

BOOL CArchive::ReadString(CString& rString) {
  std::string line;
  char ch = 0;
  bool any = false;
  // Reads from the file directly, so reaching the end here does not mark the archive broken.
  while (m_pFile && m_pFile->Read(&ch, 1) == 1) {
    any = true;
    if (ch == '\n') break;
    line += ch;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  rString = line.c_str();
  // An empty line still returns TRUE, because its line end was read.
  return any;
}

void CArchive::WriteCount(DWORD dwCount) {
  // 0xFFFE takes two bytes; 0xFFFF is the escape value, so that count takes six.
  if (dwCount < kBigCount) {
    *this << (WORD)dwCount;
  } else {
    *this << kBigCount << dwCount;
  }
}

DWORD CArchive::ReadCount() {
  WORD small = 0;
  *this >> small;
  if (small != kBigCount) return small;
  DWORD big = 0;
  *this >> big;
  return big;
}

CArchive& CArchive::operator<<(const CString& s) {
  DWORD length = (DWORD)s.GetLength();
  // A length of 254 is one byte, 255 is 0xFF and a word, and from 0xFFFE on it is 0xFF, 0xFFFF and
  // 32 bits.
  if (length < 0xFF) {
    *this << (BYTE)length;
  } else if (length < 0xFFFE) {
    *this << (BYTE)0xFF << (WORD)length;
  } else {
    *this << (BYTE)0xFF << (WORD)0xFFFF << length;
  }
  Write((LPCSTR)s, length);
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  BYTE small = 0;
  *this >> small;
  DWORD length = small;
  if (small == 0xFF) {
    WORD middle = 0;
    *this >> middle;
    length = middle;
    if (middle == 0xFFFF) *this >> length;
  }
  // A length beyond what the file holds is a broken file, not an allocation.
  DWORD left = m_pFile ? m_pFile->GetLength() : 0;
  if (length > left) {
    m_bBroken = TRUE;
    s.Empty();
    return *this;
  }
  std::string text(length, '\0');
  // The check above uses the whole file's length, so a text running past the end from the current
  // position is caught here, by Read.
  Read(text.data(), length);
  s = text.c_str();
  return *this;
}

void CArchive::WriteObject(const CObject* pOb) {
  if (!pOb) {
    *this << kNullTag;
    return;
  }
  // Identity is the address, so a stored object must stay alive and in place until the archive is
  // done.
  auto known = std::find(m_stored.begin(), m_stored.end(), static_cast<const void*>(pOb));
  if (known != m_stored.end()) {
    *this << (WORD)(known - m_stored.begin());
    return;
  }
  CRuntimeClass* cls = pOb->GetRuntimeClass();
  auto knownClass = std::find(m_stored.begin(), m_stored.end(), static_cast<const void*>(cls));
  if (knownClass != m_stored.end()) {
    *this << (WORD)(kClassTag | (WORD)(knownClass - m_stored.begin()));
  } else {
    WORD nameLength = (WORD)std::strlen(cls->m_lpszClassName);
    *this << kNewClassTag << (WORD)cls->m_wSchema << nameLength;
    Write(cls->m_lpszClassName, nameLength);
    // The class takes its index before its object. The first object of a class gives class 1 and
    // object 2; a second one writes tag 0x8001 and becomes 3.
    if (m_stored.size() <= kMaxIndex) m_stored.push_back(cls);
  }
  // Entered before Serialize, so an object that refers back to itself is written as an index
  // instead of recursing without end.
  if (m_stored.size() <= kMaxIndex) m_stored.push_back(pOb);
  const_cast<CObject*>(pOb)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  WORD tag = 0;
  *this >> tag;
  if (m_bBroken || tag == kNullTag) return nullptr;
  CRuntimeClass* cls = nullptr;
  if (tag == kNewClassTag) {
    WORD schema = 0, nameLength = 0;
    *this >> schema >> nameLength;
    if (nameLength == 0 || nameLength > kMaxClassName) {
      m_bBroken = TRUE;
      return nullptr;
    }
    // One byte more than the longest name, and zeroed, so the name is always terminated.
    char name[kMaxClassName + 1] = {};
    Read(name, nameLength);
    cls = AfxFindSerialClass(name);
    if (!cls || cls->m_wSchema != schema) {
      m_bBroken = TRUE;  // the object's bytes cannot be skipped
      return nullptr;
    }
    m_loaded.push_back({cls, true});
  } else if (tag & kClassTag) {
    WORD index = (WORD)(tag & ~kClassTag);
    if (index >= m_loaded.size() || !m_loaded[index].isClass) return nullptr;
    cls = static_cast<CRuntimeClass*>(m_loaded[index].what);
  } else {
    if (tag >= m_loaded.size() || m_loaded[tag].isClass) return nullptr;
    return static_cast<CObject*>(m_loaded[tag].what);
  }
  if (pClassRefRequested && !cls->IsDerivedFrom(pClassRefRequested)) return nullptr;
  CObject* object = cls->CreateObject();
  if (!object) return nullptr;
  // Entered before Serialize, matching WriteObject, so references back to this object resolve
  // while it is still loading. The table does not own the object; the caller does.
  m_loaded.push_back({object, false});
  // Set for the object's Serialize to query; a nested ReadObject that creates an object replaces
  // it, so read it before loading members.
  m_nObjectSchema = cls->m_wSchema;
  object->Serialize(*this);
  return object;
}
