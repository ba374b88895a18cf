// Arrays, lists and maps by value, with the library's position-based walks.
// Header only: every module instantiates what it uses.
#pragma once

#include <cstring>
#include <vector>

#include "platform/classlib/archive.h"
#include "platform/classlib/object.h"
#include "platform/classlib/text.h"

// Holds elements by value in three shapes: a vector-backed array, a doubly linked list and a
// chained hash map, each with typed variants. Lists and maps are walked with an opaque POSITION,
// which is really a node pointer; null means the end, and each step moves it on before handing
// back the element. Both can save and load themselves through CArchive as a count followed by the
// elements, and loading adds to what is already there. Containers of pointers own their nodes but
// not the objects pointed to. Element access does not check indexes or positions, so callers must
// pass valid ones.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  INT_PTR GetSize() const { return (INT_PTR)m_items.size(); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_items.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // A negative size empties the array; the second argument, a growth step, is ignored.
  void SetSize(INT_PTR nNewSize, INT_PTR = -1) { m_items.resize(nNewSize < 0 ? 0 : (size_t)nNewSize); }
  void RemoveAll() { m_items.clear(); }
  void FreeExtra() { m_items.shrink_to_fit(); }
  const TYPE& GetAt(INT_PTR i) const { return m_items[(size_t)i]; }
  TYPE& GetAt(INT_PTR i) { return m_items[(size_t)i]; }
  void SetAt(INT_PTR i, ARG_TYPE v) { m_items[(size_t)i] = v; }
  TYPE& ElementAt(INT_PTR i) { return m_items[(size_t)i]; }
  const TYPE& operator[](INT_PTR i) const { return m_items[(size_t)i]; }
  TYPE& operator[](INT_PTR i) { return m_items[(size_t)i]; }
  const TYPE* GetData() const { return m_items.data(); }
  TYPE* GetData() { return m_items.data(); }
  void SetAtGrow(INT_PTR i, ARG_TYPE v) {
    // Elements between the old end and i are value-initialized: with 2 elements, setting index 4
    // gives 5, and 2 and 3 are zero or empty.
    if (i >= GetSize()) m_items.resize((size_t)i + 1);
    m_items[(size_t)i] = v;
  }
  INT_PTR Add(ARG_TYPE v) {
    m_items.push_back(v);
    return GetSize() - 1;
  }
  INT_PTR Append(const CArray& src) {
    // The old size is the index of the first appended element.
    INT_PTR at = GetSize();
    m_items.insert(m_items.end(), src.m_items.begin(), src.m_items.end());
    return at;
  }
  void Copy(const CArray& src) { m_items = src.m_items; }
  void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1) {
    // Inserting past the end first fills the gap, so the new element really lands at i.
    if (i > GetSize()) m_items.resize((size_t)i);
    m_items.insert(m_items.begin() + i, (size_t)count, TYPE(v));
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    if (i < 0 || i >= GetSize() || count <= 0) return;
    // Cuts the count to what exists: with 5 elements, RemoveAt(3, 10) removes 2.
    if (i + count > GetSize()) count = GetSize() - i;
    m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
  }

 private:
  std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, LPCSTR> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
// Removing an entry drops only the pointer; what it points to stays the caller's to free.
class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};

// Doubly linked list; a POSITION is a node.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct Node {
    Node* next;
    Node* prev;
    TYPE data;
  };

 public:
  CList() = default;
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  // The list must not be empty here, nor in GetTail, RemoveHead and RemoveTail, as the end node is
  // used without a test.
  TYPE& GetHead() { return m_head->data; }
  const TYPE& GetHead() const { return m_head->data; }
  TYPE& GetTail() { return m_tail->data; }
  const TYPE& GetTail() const { return m_tail->data; }
  POSITION GetHeadPosition() const { return Pos(m_head); }
  POSITION GetTailPosition() const { return Pos(m_tail); }
  // Returns the element at pos and moves pos to the next node, or to null after the last. As pos
  // has already moved on, a caller that kept the old position may remove that node and continue
  // the walk.
  TYPE& GetNext(POSITION& pos) {
    Node* n = N(pos);
    pos = Pos(n->next);
    return n->data;
  }
  const TYPE& GetNext(POSITION& pos) const {
    Node* n = N(pos);
    pos = Pos(n->next);
    return n->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    Node* n = N(pos);
    pos = Pos(n->prev);
    return n->data;
  }
  TYPE& GetAt(POSITION pos) { return N(pos)->data; }
  const TYPE& GetAt(POSITION pos) const { return N(pos)->data; }
  void SetAt(POSITION pos, ARG_TYPE v) { N(pos)->data = v; }

  POSITION AddHead(ARG_TYPE v) { return InsertBefore(GetHeadPosition(), v); }
  POSITION AddTail(ARG_TYPE v) { return InsertAfter(GetTailPosition(), v); }
  void AddTail(const CList* other) {
    for (Node* n = other->m_head; n; n = n->next) AddTail(n->data);
  }
  // Links a new node ahead of pos; a null pos appends at the end, which also covers the empty
  // list. Other nodes do not move, so existing positions stay valid.
  POSITION InsertBefore(POSITION pos, ARG_TYPE v) {
    Node* at = N(pos);
    Node* n = new Node{at, at ? at->prev : m_tail, TYPE(v)};
    if (!at) {
      // an empty list or the end: append
      n->prev = m_tail;
      if (m_tail) m_tail->next = n;
      m_tail = n;
      if (!m_head) m_head = n;
    } else {
      // A node without a predecessor was the head, so the head pointer moves to the new node.
      if (at->prev) at->prev->next = n; else m_head = n;
      at->prev = n;
    }
    ++m_count;
    return Pos(n);
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE v) {
    Node* at = N(pos);
    // A null pos inserts at the front. For AddTail this happens only on an empty list, where the
    // head is null too and InsertBefore makes the node both head and tail.
    if (!at) return InsertBefore(Pos(m_head), v);
    Node* n = new Node{at->next, at, TYPE(v)};
    if (at->next) at->next->prev = n; else m_tail = n;
    at->next = n;
    ++m_count;
    return Pos(n);
  }
  TYPE RemoveHead() {
    // Copied out first, because RemoveAt deletes the node that holds it.
    TYPE v = m_head->data;
    RemoveAt(Pos(m_head));
    return v;
  }
  TYPE RemoveTail() {
    TYPE v = m_tail->data;
    RemoveAt(Pos(m_tail));
    return v;
  }
  // Unlinks and deletes one node; null is ignored. A missing neighbour means the node was at that
  // end, so the head or tail pointer is moved instead. The position is invalid afterwards.
  void RemoveAt(POSITION pos) {
    Node* n = N(pos);
    if (!n) return;
    if (n->prev) n->prev->next = n->next; else m_head = n->next;
    if (n->next) n->next->prev = n->prev; else m_tail = n->prev;
    delete n;
    --m_count;
  }
  void RemoveAll() {
    while (m_head) {
      // The link must be read before its node is deleted.
      Node* next = m_head->next;
      delete m_head;
      m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
  }
  // The search begins after startAfter, not at it, so passing back the last result finds the next
  // duplicate. The element type needs an equality operator.
  POSITION Find(ARG_TYPE v, POSITION startAfter = nullptr) const {
    for (Node* n = startAfter ? N(startAfter)->next : m_head; n; n = n->next) {
      if (n->data == v) return Pos(n);
    }
    return nullptr;
  }
  // Walks from the head, so the cost grows with the index; a negative index or one at or past the
  // count gives null.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0) return nullptr;
    Node* n = m_head;
    while (n && index--) n = n->next;
    return Pos(n);
  }

  // The count, then each element (SerializeElements); a load appends.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)m_count);
      for (Node* n = m_head; n; n = n->next) SerializeElements<TYPE>(ar, &n->data, 1);
      return;
    }
    // Stops at the first failed read, so a wrong count cannot keep the loop running past the end
    // of the file.
    for (DWORD left = ar.ReadCount(); left && !ar.IsBroken(); --left) {
      TYPE value{};
      SerializeElements<TYPE>(ar, &value, 1);
      // An element that was only partly read has been zero-filled, and is dropped rather than
      // added.
      if (!ar.IsBroken()) AddTail(value);
    }
  }

 private:
  static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
  static POSITION Pos(Node* n) { return reinterpret_cast<POSITION>(n); }
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  INT_PTR m_count = 0;
};

// A list of objects goes as its count, then each object with its class.
class CObList : public CList<CObject*, CObject*> {
 public:
  // Replaces the raw-byte form of the base class, since a saved pointer value would mean nothing
  // when loaded.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)GetCount());
      for (POSITION p = GetHeadPosition(); p;) ar.WriteObject(GetNext(p));
      return;
    }
    for (DWORD left = ar.ReadCount(); left && !ar.IsBroken(); --left) {
      CObject* object = ar.ReadObject(nullptr);
      // A null result is still appended while the archive is intact, so a stored null pointer
      // keeps its place. The loaded objects belong to the caller.
      if (!ar.IsBroken()) AddTail(object);
    }
  }
};
class CPtrList : public CList<void*, void*> {};
class CStringList : public CList<CString, LPCSTR> {};

template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  // Drops the low four bits, which alignment often makes equal in pointers. Small integer keys
  // therefore share hashes: 0 to 15 give 0 and 16 to 31 give 1, and the key comparison tells them
  // apart.
  return (UINT)(((ULONG_PTR)key) >> 4);
}
template <>
inline UINT HashKey<LPCSTR>(LPCSTR key) {
  // Each step is h * 33 + byte. "AB" gives 65, then 65 * 33 + 66 = 2211, which is bucket 1 of 17.
  // A null key hashes like an empty string.
  UINT h = 0;
  while (key && *key) h = (h << 5) + h + (BYTE)*key++;
  return h;
}
template <>
inline UINT HashKey<const CString&>(const CString& key) {
  // Goes through the character pointer so that both key forms of the same text get the same hash.
  return HashKey<LPCSTR>(key);
}

// Hash map with chained buckets; the table is made at the first insert.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
  struct Assoc {
    Assoc* next;
    // The full hash is kept so that GetNextAssoc can find the node's bucket without hashing the
    // key again.
    UINT hash;
    KEY key;
    VALUE value;
  };

 public:
  CMap() = default;
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  UINT GetHashTableSize() const { return m_hashSize; }

  // Sets the bucket count; only while the map is empty, as the buckets are
  // laid out by it.
  void InitHashTable(UINT hashSize, BOOL = TRUE) {
    // A filled map or a size of 0 leaves the table as it is, without notice to the caller.
    if (m_count || hashSize == 0) return;
    m_buckets.assign(hashSize, nullptr);
    m_hashSize = hashSize;
  }

  // Leaves rValue untouched when the key is missing, and unlike the index operator never adds an
  // entry.
  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    Assoc* a = Find(key);
    if (!a) return FALSE;
    rValue = a->value;
    return TRUE;
  }
  // Finds the value or adds a value-initialized one, so even reading a missing key inserts it.
  // Nodes never move, so the reference holds until the entry is removed.
  VALUE& operator[](ARG_KEY key) {
    if (Assoc* a = Find(key)) return a->value;
    if (m_buckets.empty()) m_buckets.assign(m_hashSize, nullptr);
    UINT h = HashKey<ARG_KEY>(key);
    // The new node goes to the front of its chain, so within a bucket the latest key comes first.
    Assoc* a = new Assoc{m_buckets[h % m_hashSize], h, KEY(key), VALUE()};
    m_buckets[h % m_hashSize] = a;
    ++m_count;
    return a->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
  BOOL RemoveKey(ARG_KEY key) {
    if (m_buckets.empty()) return FALSE;
    UINT h = HashKey<ARG_KEY>(key);
    // Follows the address of each link instead of the node, so removing the first node of a chain
    // needs no special case.
    for (Assoc** link = &m_buckets[h % m_hashSize]; *link; link = &(*link)->next) {
      if ((*link)->key == key) {
        Assoc* dead = *link;
        *link = dead->next;
        delete dead;
        --m_count;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    for (Assoc*& head : m_buckets) {
      while (head) {
        Assoc* next = head->next;
        delete head;
        head = next;
      }
    }
    // The buckets go but m_hashSize stays, so the next insert builds a table of the same size.
    m_buckets.clear();
    m_count = 0;
  }
  POSITION GetStartPosition() const {
    // The first node of the first used bucket; null for an empty map.
    for (Assoc* a : m_buckets) {
      if (a) return reinterpret_cast<POSITION>(a);
    }
    return nullptr;
  }
  // The count, then each key and value (SerializeElements); a loaded key
  // that exists takes the loaded value.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)m_count);
      for (Assoc* head : m_buckets) {
        for (Assoc* a = head; a; a = a->next) {
          SerializeElements<KEY>(ar, &a->key, 1);
          SerializeElements<VALUE>(ar, &a->value, 1);
        }
      }
      return;
    }
    for (DWORD left = ar.ReadCount(); left && !ar.IsBroken(); --left) {
      KEY key{};
      VALUE value{};
      SerializeElements<KEY>(ar, &key, 1);
      SerializeElements<VALUE>(ar, &value, 1);
      // Nothing is cleared before a load, so entries already in the map stay unless the same key
      // is loaded.
      if (!ar.IsBroken()) (*this)[key] = value;
    }
  }

  // Copies out the entry at pos, which must not be null, and moves on. The order follows buckets
  // and chains, not insertion, and adding keys during a walk may leave them unseen.
  void GetNextAssoc(POSITION& pos, KEY& rKey, VALUE& rValue) const {
    Assoc* a = reinterpret_cast<Assoc*>(pos);
    rKey = a->key;
    rValue = a->value;
    Assoc* next = a->next;
    // At the end of a chain, looks for the next used bucket: a node with hash 2211 and 17 buckets
    // sits in bucket 1, so the search starts at 2.
    for (UINT b = a->hash % m_hashSize + 1; !next && b < m_hashSize; ++b) next = m_buckets[b];
    pos = reinterpret_cast<POSITION>(next);
  }

 private:
  Assoc* Find(ARG_KEY key) const {
    // Before the first insert there may be no buckets, and indexing the empty vector would be
    // invalid.
    if (m_buckets.empty()) return nullptr;
    UINT h = HashKey<ARG_KEY>(key);
    for (Assoc* a = m_buckets[h % m_hashSize]; a; a = a->next) {
      if (a->key == key) return a;
    }
    return nullptr;
  }
  // Each bucket heads a chain of nodes that the map owns. When not empty, the vector has exactly
  // m_hashSize entries, which the modulo indexing relies on.
  std::vector<Assoc*> m_buckets;
  UINT m_hashSize = 17;
  INT_PTR m_count = 0;
};

class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {};
// Keys and values are stored as CString copies, though both are passed in as character pointers.
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {};
