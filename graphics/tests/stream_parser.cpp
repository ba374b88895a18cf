/*
 * Splits a captured record stream into records and document trailers, then checks that the
 * trailers' offsets and counts agree with the records. ParseStream looks only at sizes and stops
 * at the first one that cannot be right, leaving a message in the error field. CheckStream passes
 * that message on, or else follows each trailer's chains backwards through the stream. Both report
 * trouble as text, and an empty string means that none was found.
 */
#include "graphics/tests/stream_parser.h"

#include <cstring>
#include <map>

#include "graphics/display_list.h"

// The position counts from the start of the body, behind the five-byte record head, and is not
// checked against the record's size. The copy is needed because bodies follow one another without
// alignment.
DWORD ParsedRecord::Dword(DWORD at) const {
  DWORD v;
  memcpy(&v, body + at, 4);
  return v;
}

WORD ParsedRecord::Word(DWORD at) const {
  WORD v;
  memcpy(&v, body + at, 2);
  return v;
}

// Only the exact start of a record matches, so an offset into the middle of one gives null just
// like one past the end.
const ParsedRecord* ParsedStream::At(DWORD offset) const {
  for (const auto& r : records) {
    if (r.offset == offset) return &r;
  }
  return nullptr;
}

// The pointers lead into this stream's own record list and last only as long as it does.
std::vector<const ParsedRecord*> ParsedStream::OfType(BYTE type) const {
  std::vector<const ParsedRecord*> out;
  for (const auto& r : records) {
    if (r.type == type) out.push_back(&r);
  }
  return out;
}

static DWORD Read32(const std::vector<BYTE>& b, size_t at) {
  DWORD v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

ParsedStream ParseStream(const std::vector<BYTE>& bytes) {
  ParsedStream s;
  if (bytes.size() < 8) {
    s.error = "no stream head";
    return s;
  }
  s.jobId = Read32(bytes, 0);
  s.headValue = Read32(bytes, 4);
  size_t at = 8;
  while (at < bytes.size()) {
    if (bytes.size() - at < 5) {
      s.error = "a record head is cut at " + std::to_string(at);
      return s;
    }
    // After the page flags that close a document comes its trailer: 44 at
    // both ends and the page-flags offset naming that record.
    if (!s.records.empty() && s.records.back().type == DLR_PAGEFLAGS && bytes.size() - at >= 44 &&
        Read32(bytes, at) == 44 && Read32(bytes, at + 40) == 44 && Read32(bytes, at + 36) == s.records.back().offset) {
      ParsedTrailer t;
      t.offset = static_cast<DWORD>(at);
      for (int i = 0; i < 11; ++i) t.fields[i] = Read32(bytes, at + 4 * i);
      s.trailers.push_back(t);
      at += 44;
      continue;
    }
    DWORD size = Read32(bytes, at);
    // The size includes the five-byte head, so anything smaller is invalid, and a zero would keep
    // the loop from advancing.
    if (size < 5 || size > bytes.size() - at) {
      s.error = "a record of size " + std::to_string(size) + " at " + std::to_string(at);
      return s;
    }
    // The body is a pointer into the caller's bytes, not a copy, so those bytes must outlive the
    // parsed stream.
    s.records.push_back({static_cast<DWORD>(at), size, bytes[at + 4], bytes.data() + at + 5});
    at += size;
  }
  return s;
}

// Entries of one chain of table records, oldest segment first.
static std::string FollowChain(const ParsedStream& s, DWORD last, BYTE tableType, std::vector<DWORD>* entries) {
  std::vector<const ParsedRecord*> chain;
  // Each segment begins with the offset of the one before it. Zero can end the chain because the
  // stream head occupies the first 8 bytes and no record starts there.
  for (DWORD offset = last; offset != 0;) {
    const ParsedRecord* r = s.At(offset);
    if (!r || r->type != tableType)
      return "offset " + std::to_string(offset) + " is no record of type " + std::to_string(tableType);
    chain.push_back(r);
    offset = r->Dword(0);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ParsedRecord* r = *it;
    DWORD n = r->Dword(4);
    // Page flags take one byte per page, the other tables four bytes per entry. Such a table has 5
    // bytes of head, 8 of link and count, and 4 per entry, so three entries make 25.
    if (tableType == DLR_PAGEFLAGS) {
      for (DWORD i = 0; i < n; ++i) entries->push_back(r->body[8 + i]);
    } else {
      if (r->size != 13 + 4 * n) return "table of the wrong size at " + std::to_string(r->offset);
      for (DWORD i = 0; i < n; ++i) entries->push_back(r->Dword(8 + 4 * i));
    }
  }
  return "";
}

// A stream without trailers passes, so a caller that expects a document must check their number
// itself.
std::string CheckStream(const ParsedStream& s) {
  if (!s.error.empty()) return s.error;
  if (s.headValue != 44) return "stream head does not carry 44";
  for (const auto& t : s.trailers) {
    std::vector<DWORD> pages, objects, devmodes, flags;
    std::string e = FollowChain(s, t.fields[5], DLR_PAGETABLE, &pages);
    if (e.empty()) e = FollowChain(s, t.fields[6], DLR_OBJECTTABLE, &objects);
    if (e.empty()) e = FollowChain(s, t.fields[7], DLR_DEVMODETABLE, &devmodes);
    if (e.empty()) e = FollowChain(s, t.fields[9], DLR_PAGEFLAGS, &flags);
    if (!e.empty()) return e;
    std::vector<DWORD> glyphs;
    // Glyph records are linked to each other directly, without a table, so the records themselves
    // are counted.
    for (DWORD offset = t.fields[8]; offset != 0;) {
      const ParsedRecord* r = s.At(offset);
      if (!r || r->type != DLR_GLYPHS) return "glyph chain broken at " + std::to_string(offset);
      glyphs.push_back(offset);
      offset = r->Dword(0);
    }
    if (pages.size() != t.pages() || flags.size() != t.pages()) return "page count differs from the trailer";
    if (objects.size() != t.objects()) return "object count differs from the trailer";
    if (devmodes.size() != t.devModes()) return "device-mode count differs from the trailer";
    if (glyphs.size() != t.glyphRecords()) return "glyph record count differs from the trailer";
    for (DWORD o : pages) {
      const ParsedRecord* r = s.At(o);
      if (!r || r->type != DLR_PAGE) return "page offset " + std::to_string(o) + " lands on no page";
    }
    for (DWORD o : devmodes) {
      const ParsedRecord* r = s.At(o);
      if (!r || r->type != DLR_DEVMODE || r->size != 1293) return "device-mode offset " + std::to_string(o) + " is wrong";
    }
    for (size_t i = 0; i < objects.size(); ++i) {
      const ParsedRecord* r = s.At(objects[i]);
      if (!r || r->type < DLR_BRUSH || r->type > DLR_FONT) return "object offset " + std::to_string(objects[i]) + " is wrong";
      // Ids run on without gaps in table order, which holds only because the chain was turned
      // oldest first.
      if (r->Dword(0) != kFirstObjectId + i) return "object " + std::to_string(i) + " carries another id";
    }
  }
  return "";
}
