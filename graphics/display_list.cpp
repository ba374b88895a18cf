// The display-list stream: the growing buffers it is built in, the record
// (head, body, tails and a streamed part, all out in one go) and the writer's
// own records: pages and device modes, the object, page and device-mode
// tables, the glyph and page-flag records and the document's trailer.
#include "graphics/display_list.h"

#include "graphics/device.h"
#include "graphics/grx_runtime.h"

// ---------------------------------------------------------------- buffers

void GrxBuffer::Free() {
  GrxFree(data);
  Init();
}

// Growth moves the block, so a pointer into data goes stale after a successful call. On failure
// the old block and its contents stay as they were.
bool GrxBuffer::Reserve(DWORD cbMore, DWORD cbStep) {
  // The cap keeps cbUsed + cbMore below 2 GB, so the sums that follow cannot wrap a DWORD.
  if (cbMore > 0x7FFFFFFF - cbUsed) return false;
  if (cbUsed + cbMore <= cbAlloc) return true;
  // With cbAlloc 4096, cbUsed 4090, cbMore 10 and cbStep 4096, wanted becomes 8192; a larger
  // request than one step raises it to the exact need.
  DWORD wanted = cbAlloc + (cbStep ? cbStep : 4096);
  if (wanted < cbUsed + cbMore) wanted = cbUsed + cbMore;
  BYTE* grown = static_cast<BYTE*>(GrxAlloc(wanted));
  if (!grown) return false;
  if (cbUsed) GrxCopy(grown, data, cbUsed);
  GrxFree(data);
  data = grown;
  cbAlloc = (wanted + 4095) & ~4095u;
  return true;
}

bool GrxBuffer::Append(const void* p, DWORD cb, DWORD cbStep) {
  if (!Reserve(cb, cbStep)) return false;
  GrxCopy(data + cbUsed, p, cb);
  cbUsed += cb;
  return true;
}

bool OffsetTable::Append(DWORD offset) {
  // A full table refuses the entry, so the writer has to put the table out and empty it first:
  // AddObject does so on demand, EndPage between pages.
  if (Full()) return false;
  // The table grows by at most 1,024 entries at a time.
  return buffer.Append(&offset, 4, 4096);
}

// ---------------------------------------------------------------- records

void CDDisplayRecord::PutBytes(const void* p, DWORD cb) {
  if (m_Body.cbUsed == 0 && !m_Failed) {
    // Room for the record head in front of the body, so that both go out in
    // one write.
    BYTE head[kRecordHeadSize] = {};
    if (!m_Body.Append(head, sizeof(head), 4096)) m_Failed = true;
  }
  // Failure is sticky: later puts do nothing and Write returns FALSE, so callers can chain puts
  // without checking each one.
  if (m_Failed || cb == 0) return;
  if (!m_Body.Append(p, cb, 4096)) m_Failed = true;
}

void CDDisplayRecord::PutNested(const CDDisplayRecord& inner) {
  // Only the inner body is copied here, so an inner record with tails or a stream would announce
  // more bytes than it delivers.
  if (inner.m_Failed || inner.m_cTail || inner.m_cbStream) {
    m_Failed = true;
    return;
  }
  DWORD size = inner.Size();
  PutBytes(&size, 4);
  PutBytes(&inner.m_Type, 1);
  if (inner.BodySize()) PutBytes(inner.Body(), inner.BodySize());
}

// Only the pointer is kept, so the bytes must stay valid and unchanged until Write has returned.
void CDDisplayRecord::AddTail(const void* p, DWORD cb) {
  if (m_cTail >= 4) {
    m_Failed = true;
    return;
  }
  m_Tail[m_cTail++] = {p, cb};
}

DWORD CDDisplayRecord::Size() const {
  // The head counts itself: a 12-byte body with one 16-byte tail gives 5 + 12 + 16 = 33.
  DWORD size = kRecordHeadSize + BodySize() + m_cbStream;
  for (DWORD i = 0; i < m_cTail; ++i) size += m_Tail[i].cb;
  return size;
}

BOOL CDDisplayRecord::Write(CDGrxDevice* device) {
  // A record without a body still needs its five head bytes reserved, which an empty put does.
  if (m_Body.cbUsed == 0) PutBytes(nullptr, 0);
  if (m_Failed || !m_Body.data) return FALSE;
  DWORD size = Size();
  // The size is known only now, so it goes into the space PutBytes left at the front: four bytes
  // of size, then the type.
  GrxCopy(m_Body.data, &size, 4);
  m_Body.data[4] = m_Type;
  DWORD before = device->m_cbWritten;
  if (!device->WriteSpool(m_Body.data, m_Body.cbUsed)) return FALSE;
  for (DWORD i = 0; i < m_cTail; ++i) {
    if (!device->WriteSpool(m_Tail[i].p, m_Tail[i].cb)) return FALSE;
  }
  if (m_cbStream && !m_StreamFn(device, m_StreamContext)) return FALSE;
  // The announced size has already gone out, so a stream function that wrote more or fewer bytes
  // than promised makes the record fail.
  return device->m_cbWritten - before == size ? TRUE : FALSE;
}

// ---------------------------------------------------------------- writer

bool CDDisplayListWriter::Init(CDGrxDevice* device) {
  m_pDevice = device;
  m_bDevModePending = TRUE;
  m_ClipCapacity = kClipCapacity;
  m_ObjectCapacity = kObjectCapacity;
  m_PageCapacity = kPageCapacity;
  m_DevModeCapacity = kDevModeCapacity;
  m_ClipCache.Init();
  m_GlyphCache.Init();
  m_Objects.buffer.Init();
  m_Objects.capacity = m_ObjectCapacity;
  m_Pages.buffer.Init();
  m_Pages.capacity = m_PageCapacity;
  m_DevModes.buffer.Init();
  m_DevModes.capacity = m_DevModeCapacity;
  m_ObjectBase = kFirstObjectId;
  m_cPageFlags = 0;
  GrxZero(&m_Trailer, sizeof(m_Trailer));
  m_Trailer.cbSize = kTrailerSize;
  m_Trailer.cbSizeEnd = kTrailerSize;
  m_PageFlags = static_cast<BYTE*>(GrxAlloc(kPageFlagsSize));
  if (!m_PageFlags) return false;
  GrxZero(m_PageFlags, kPageFlagsSize);
  return true;
}

void CDDisplayListWriter::Release() {
  m_ClipCache.Free();
  m_GlyphCache.Free();
  m_Objects.buffer.Free();
  m_Pages.buffer.Free();
  m_DevModes.buffer.Free();
  GrxFree(m_PageFlags);
  m_PageFlags = nullptr;
}

void CDDisplayListWriter::MoveFrom(CDDisplayListWriter* older, CDGrxDevice* device) {
  // This writer's own buffers go first, because the raw copy overwrites their pointers.
  Release();
  GrxCopy(this, older, sizeof(*this));
  m_pDevice = device;
  // The new device has its own device mode, which has to be recorded before its next page.
  m_bDevModePending = TRUE;
  // Both writers now point at the same blocks; clearing the older one's pointers leaves a single
  // owner, so its Release cannot free them.
  older->m_ClipCache.Init();
  older->m_GlyphCache.Init();
  older->m_Objects.buffer.Init();
  older->m_Pages.buffer.Init();
  older->m_DevModes.buffer.Init();
  older->m_PageFlags = nullptr;
}

DWORD CDDisplayListWriter::Offset() const { return m_pDevice->m_cbWritten; }

BOOL CDDisplayListWriter::AddObject(DWORD* id) {
  if (m_Objects.Full()) {
    if (!WriteTable(DLR_OBJECTTABLE, m_Objects, &m_Trailer.offObjectTable)) return FALSE;
    // Ids run on across tables: after 131072 objects the base moves from 0x01000000 to 0x01020000,
    // which is the next id handed out.
    m_ObjectBase += m_Objects.Count();
    m_Objects.Empty();
  }
  // The entry is the current stream position, so the caller must write the object's record next,
  // with nothing in between.
  if (!m_Objects.Append(Offset())) return FALSE;
  *id = m_ObjectBase + m_Objects.Count() - 1;
  m_Trailer.cObjects += 1;
  return TRUE;
}

// Tables of one type form a backward chain: each starts with the offset of the previous one, 0 for
// the first, and the trailer field holds the latest. The field moves only after the write
// succeeds.
BOOL CDDisplayListWriter::WriteTable(BYTE type, const OffsetTable& table, DWORD* trailerField) {
  CDDisplayRecord r(type);
  r.Put32(*trailerField);
  r.Put32(table.Count());
  if (table.Count()) r.AddTail(table.Entries(), table.Count() * 4);
  DWORD offset = Offset();
  if (!r.Write(m_pDevice)) return FALSE;
  *trailerField = offset;
  return TRUE;
}

BOOL CDDisplayListWriter::WritePageFlags() {
  CDDisplayRecord r(DLR_PAGEFLAGS);
  r.Put32(m_Trailer.offPageFlags);
  r.Put32(m_cPageFlags);
  if (m_cPageFlags) r.AddTail(m_PageFlags, m_cPageFlags);
  DWORD offset = Offset();
  if (!r.Write(m_pDevice)) return FALSE;
  m_Trailer.offPageFlags = offset;
  m_cPageFlags = 0;
  return TRUE;
}

BOOL CDDisplayListWriter::WriteGlyphs() {
  CDDisplayRecord r(DLR_GLYPHS);
  const DWORD n = m_GlyphCache.Count();
  r.Put32(m_Trailer.offGlyphs);
  r.Put16(static_cast<WORD>(n));
  r.Put32(m_GlyphCache.DataSize());
  const GlyphCacheEntry* e = m_GlyphCache.Entries();
  // Only the offsets of the images are stored, in cache order; the images themselves follow as one
  // tail.
  for (DWORD i = 0; i < n; ++i) r.Put16(static_cast<WORD>(e[i].offset));
  if (m_GlyphCache.DataSize()) r.AddTail(m_GlyphCache.Data(), m_GlyphCache.DataSize());
  DWORD offset = Offset();
  if (!r.Write(m_pDevice)) return FALSE;
  m_Trailer.offGlyphs = offset;
  m_Trailer.cGlyphRecords += 1;
  // Glyph indexes start again at 0 for the next record, so this must wait until the tail has been
  // written from the cache.
  m_GlyphCache.Empty();
  return TRUE;
}

BOOL CDDisplayListWriter::BeginPage() {
  m_Trailer.cPages += 1;
  if (m_bDevModePending) {
    // There is room for this entry and the page's, since a page adds at most one to each table and
    // EndPage empties full ones.
    if (!m_DevModes.Append(Offset())) return FALSE;
    m_Trailer.cDevModes += 1;
    CDDisplayRecord r(DLR_DEVMODE);
    r.PutBytes(&m_pDevice->m_DevMode, sizeof(EXTDEVMODEW));
    if (!r.Write(m_pDevice)) return FALSE;
    m_bDevModePending = FALSE;
  }
  if (!m_Pages.Append(Offset())) return FALSE;
  CDDisplayRecord page(DLR_PAGE);
  // The count after the append serves as a 1-based index: pages that use the first device mode in
  // the table store 1.
  page.Put16(static_cast<WORD>(m_DevModes.Count()));
  return page.Write(m_pDevice);
}

BOOL CDDisplayListWriter::EndPage(BYTE flags) {
  if (m_DevModes.Full()) {
    if (!WriteTable(DLR_DEVMODETABLE, m_DevModes, &m_Trailer.offDevModeTable)) return FALSE;
    m_DevModes.Empty();
  }
  if (m_Pages.Full()) {
    if (!WriteTable(DLR_PAGETABLE, m_Pages, &m_Trailer.offPageTable)) return FALSE;
    m_Pages.Empty();
  }
  // Flushing at 16384 flags keeps the store below inside the block.
  if (m_cPageFlags >= kPageFlagsSize && !WritePageFlags()) return FALSE;
  m_PageFlags[m_cPageFlags++] = flags;
  return TRUE;
}

BOOL CDDisplayListWriter::EndDocument(BOOL aborted) {
  // These tables go out even when empty, with a count of 0, and before the trailer, which needs
  // their final offsets.
  if (!WriteTable(DLR_PAGETABLE, m_Pages, &m_Trailer.offPageTable)) return FALSE;
  if (!WriteTable(DLR_DEVMODETABLE, m_DevModes, &m_Trailer.offDevModeTable)) return FALSE;
  if (!WriteTable(DLR_OBJECTTABLE, m_Objects, &m_Trailer.offObjectTable)) return FALSE;
  if (m_GlyphCache.Count() && !WriteGlyphs()) return FALSE;
  if (!WritePageFlags()) return FALSE;
  m_Pages.Empty();
  m_DevModes.Empty();
  m_Objects.Empty();
  // Cached clips carry object ids of this document, and numbering restarts below, so a kept entry
  // would name the wrong object.
  m_ClipCache.cbUsed = 0;
  m_GlyphCache.Empty();
  m_cPageFlags = 0;
  m_ObjectBase = kFirstObjectId;
  m_bDevModePending = TRUE;
  BOOL ok = TRUE;
  if (!aborted) ok = m_pDevice->WriteSpool(&m_Trailer, sizeof(m_Trailer));
  // The counts and the chains belong to this document, aborted or not: the
  // next document starts its own.
  DWORD* fields = &m_Trailer.cPages;
  // The nine fields from cPages to offPageFlags are cleared; the two size fields around them keep
  // their 44.
  for (int i = 0; i < 9; ++i) fields[i] = 0;
  return ok;
}
