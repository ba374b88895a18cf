// Embedded TrueType fonts. Each font of a job is written to a hidden
// temporary file, its family renamed to a name no installed font has (so it
// cannot clash with a font of the same name on this machine), its checksum
// repaired, and installed for the process. The list is process-wide: several
// readers may play at once (the 9x spooler despools several printers' jobs in
// one process), so a font goes only when no open reader installed or reused it.
#include "spool/embedded_fonts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "spool/record_player.h"
#include "spool/spool_reader.h"

namespace {

// Installs the fonts carried in a spool job under fresh names and removes them when their last
// reader is done. InstallEmbeddedFonts scans the font records at the front of the file and
// PlayFontRecord handles a single one; both end in InstallFontRecord, which either adds the reader
// to an entry already in the list or renames, repairs, writes and registers the font.
// MapEmbeddedFace then turns a job's face name into the assigned one, and RemoveEmbeddedFonts
// drops the reader again. The list and the counter are shared by all readers and are used only
// under FontLock. GlyphsToChars stands apart and turns glyph indices back into characters.
constexpr DWORD kMostFileTries = 65535;
constexpr DWORD kMostNameTries = 65536;
constexpr size_t kMostNameUnits = 1023;
constexpr WORD kMicrosoftPlatform = 3;
constexpr WORD kFamilyNameId = 1;
constexpr WORD kUniqueNameId = 3;
constexpr WORD kFullNameId = 4;
constexpr DWORD kNameTag = 0x6E616D65;  // 'name'
constexpr DWORD kHeadTag = 0x68656164;  // 'head'
constexpr DWORD kChecksumMagic = 0xB1B0AFBA;
// The first letter is in the low byte here, the reverse of the two tags above, which are compared
// with values read big-endian.
constexpr DWORD kCmapTable = 0x70616D63;  // 'cmap' as GetFontData wants it
constexpr int kPlacementBytes = 256;

struct EmbeddedFont {
  char embeddedName[32] = {};
  char assignedName[32] = {};
  std::string fontPath;
  std::string resourcePath;
  HDC dc = nullptr;
  // Addresses serve as identities only; they are compared and never followed.
  std::vector<const void*> users;  // the open readers that installed or reused it
};

// A static inside a function is created on first use, and the language makes that safe when
// threads arrive together.
std::mutex& FontLock() {
  static std::mutex lock;
  return lock;
}
std::list<EmbeddedFont>& Fonts() {
  static std::list<EmbeddedFont> fonts;
  return fonts;
}
// Feeds both the file names and the family names. It is touched only while InstallFontRecord holds
// the lock.
DWORD g_counter = 0;

// Big-endian access to a font file held in memory; every access is checked.
class FontBytes {
 public:
  explicit FontBytes(std::vector<BYTE>& bytes) : bytes_(bytes) {}
  // Subtracting instead of adding keeps a huge offset or count from wrapping round. The read and
  // write methods below index directly, so their callers must have established the range first.
  bool Has(size_t at, size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
  WORD U16(size_t at) const { return WORD(bytes_[at] << 8 | bytes_[at + 1]); }
  DWORD U32(size_t at) const { return DWORD(U16(at)) << 16 | U16(at + 2); }
  void Put16(size_t at, WORD v) {
    bytes_[at] = BYTE(v >> 8);
    bytes_[at + 1] = BYTE(v);
  }
  void Put32(size_t at, DWORD v) {
    Put16(at, WORD(v >> 16));
    Put16(at + 2, WORD(v));
  }
  size_t Size() const { return bytes_.size(); }
  // The table's offset and length when it lies inside the file.
  bool Table(DWORD tag, size_t* offset, size_t* length) const {
    if (!Has(4, 2)) return false;
    // The table count is at byte 4 and the 16-byte entries begin at byte 12, with the offset and
    // length in their second half. The first entry with the tag decides, even when its range turns
    // out to be outside the file.
    size_t tables = U16(4);
    if (!Has(12, tables * 16)) return false;
    for (size_t i = 0; i < tables; ++i) {
      size_t entry = 12 + i * 16;
      if (U32(entry) != tag) continue;
      *offset = U32(entry + 8);
      *length = U32(entry + 12);
      return Has(*offset, *length);
    }
    return false;
  }

 private:
  std::vector<BYTE>& bytes_;
};

std::string Ansi(const std::wstring& text) {
  // The buffer is zeroed and its last byte withheld from the conversion, so the result is
  // terminated.
  char out[32] = {};
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out, sizeof out - 1, nullptr, nullptr);
  return out;
}

struct FamilySearch {
  const char* name;
  bool found;
};

int CALLBACK MatchFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM context) {
  auto* search = reinterpret_cast<FamilySearch*>(context);
  if (lstrcmpiA(font->lfFaceName, search->name) == 0) {
    search->found = true;
    // Zero ends the enumeration early, one match being enough.
    return 0;
  }
  return 1;
}

bool FamilyInstalled(HDC dc, const char* name) {
  FamilySearch search{name, false};
  EnumFontFamiliesA(dc, nullptr, MatchFamily, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// "TSY" and the counter, cut or filled up to the old name's length.
std::wstring NextCandidate(const std::wstring& old) {
  char number[16];
  snprintf(number, sizeof number, "TSY%02lx", static_cast<unsigned long>(g_counter++));
  std::wstring candidate(number, number + strlen(number));
  // A short name keeps the tail, where the digits are that make candidates differ. With the
  // counter at 5, "Arial" becomes "TSY05", "Verdana" becomes "TSY05na" and "Abc" becomes "Y05".
  if (candidate.size() > old.size()) return candidate.substr(candidate.size() - old.size());
  return candidate + old.substr(candidate.size());
}

// Gives every Microsoft family name a new one, and the unique and full names
// the new family inside them; lengths stay as they are.
void RenameFamily(FontBytes& font, EmbeddedFont& entry) {
  size_t table, length;
  // The six bytes are the name table's own header, read on the next lines.
  if (!font.Table(kNameTag, &table, &length) || length < 6) return;
  size_t end = table + length;
  size_t records = font.U16(table + 2), storage = table + font.U16(table + 4);
  std::wstring lastOld, lastNew;
  for (size_t i = 0; i < records; ++i) {
    size_t record = table + 6 + i * 12;
    // The record count comes from the file, so each record is checked against the table's end
    // before it is read.
    if (record + 12 > end) break;
    if (font.U16(record) != kMicrosoftPlatform) continue;
    WORD id = font.U16(record + 6);
    size_t bytes = font.U16(record + 8), at = storage + font.U16(record + 10);
    size_t units = bytes / 2;
    // The comparison with end - at comes after at > end has been ruled out, so the subtraction
    // cannot go below zero.
    if (units > kMostNameUnits || at > end || units * 2 > end - at) continue;
    std::wstring text;
    for (size_t u = 0; u < units; ++u) text.push_back(wchar_t(font.U16(at + u * 2)));
    if (id == kFamilyNameId) {
      lastOld = text;
      lstrcpynA(entry.embeddedName, Ansi(text).c_str(), sizeof entry.embeddedName);
      // Each try takes the next counter value, so a name already used by an installed family is
      // passed over.
      for (DWORD tries = 0; tries < kMostNameTries; ++tries) {
        lastNew = NextCandidate(lastOld);
        lstrcpynA(entry.assignedName, Ansi(lastNew).c_str(), sizeof entry.assignedName);
        if (!FamilyInstalled(entry.dc, entry.assignedName)) break;
      }
      text = lastNew;
    } else if ((id == kUniqueNameId || id == kFullNameId) && !lastOld.empty()) {
      size_t found = text.find(lastOld);
      if (found == std::wstring::npos) continue;
      // Both names have the same length, so text still has exactly the units counted above and the
      // write-back fits in place. "Arial Bold" becomes "TSY05 Bold" when the family became
      // "TSY05".
      text.replace(found, lastOld.size(), lastNew);
    } else {
      continue;
    }
    for (size_t u = 0; u < units; ++u) font.Put16(at + u * 2, WORD(text[u]));
  }
}

void RepairChecksum(FontBytes& font) {
  size_t head, length;
  if (!font.Table(kHeadTag, &head, &length) || length < 12) return;
  // The field is itself part of the summed bytes, so it must be zero while the sum is taken. The
  // sum wraps at 32 bits; a sum of 0xB1B0AFB0 would store 0x0A.
  font.Put32(head + 8, 0);
  DWORD sum = 0;
  for (size_t at = 0; at + 4 <= font.Size(); at += 4) sum += font.U32(at);
  font.Put32(head + 8, kChecksumMagic - sum);
}

// Takes the font by value because the rename and the checksum change its bytes. False means that
// no file was created and the entry must not be listed.
bool InstallOne(EmbeddedFont& entry, std::vector<BYTE> file) {
  char folder[MAX_PATH];
  DWORD folderLength = GetTempPathA(sizeof folder, folder);
  // A result as large as the buffer means the path did not fit; the 16 bytes held back leave room
  // for the file name.
  if (folderLength == 0 || folderLength >= sizeof folder - 16) return false;
  std::string base = folder;
  if (base.back() != '\\') base += '\\';
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (DWORD tries = 0; tries < kMostFileTries && handle == INVALID_HANDLE_VALUE; ++tries) {
    char name[32];
    snprintf(name, sizeof name, "ttf%04lx.ttr", static_cast<unsigned long>(g_counter));
    entry.fontPath = base + name;
    // CREATE_NEW fails if the name exists, so creating the file also claims the name, and a
    // collision moves the counter on.
    handle = CreateFileA(entry.fontPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ++g_counter;
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The last four characters are the extension, so "ttf0005.ttr" is paired with "ttf0005.for".
  entry.resourcePath = entry.fontPath.substr(0, entry.fontPath.size() - 4) + ".for";
  FontBytes font(file);
  RenameFamily(font, entry);
  // Must follow the rename, which changes bytes that the checksum covers.
  RepairChecksum(font);
  DWORD written = 0;
  WriteFile(handle, file.data(), DWORD(file.size()), &written, nullptr);
  // The file is written and closed before GDI is asked to read it by path.
  CloseHandle(handle);
  CreateScalableFontResourceA(1, entry.resourcePath.c_str(), entry.fontPath.c_str(), nullptr);
  AddFontResourceA(entry.resourcePath.c_str());
  return true;
}

void AddUser(EmbeddedFont& entry, const void* user) {
  // A reader that meets the same font twice is listed once.
  if (std::find(entry.users.begin(), entry.users.end(), user) == entry.users.end()) entry.users.push_back(user);
}

void InstallFontRecord(HDC dc, const void* user, const BYTE* payload, DWORD size) {
  // The payload is a fixed-size name field followed by the font file, so anything shorter than the
  // name is ignored.
  if (size < kSpoolFontNameSize) return;
  char name[kSpoolFontNameSize];
  memcpy(name, payload, sizeof name);
  name[sizeof name - 1] = 0;
  // Held through the whole installation, so two readers bringing the same font cannot both find it
  // absent and install it twice.
  std::lock_guard<std::mutex> hold(FontLock());
  for (EmbeddedFont& font : Fonts()) {
    if (strcmp(font.embeddedName, name) == 0) {
      AddUser(font, user);
      return;
    }
  }
  EmbeddedFont entry;
  entry.dc = dc;
  if (!InstallOne(entry, std::vector<BYTE>(payload + kSpoolFontNameSize, payload + size))) return;
  entry.users.push_back(user);
  Fonts().push_back(std::move(entry));
}

// The glyph each character of `text` maps to in the DC's font.
std::vector<WORD> GlyphsOf(HDC dc, const char* text, int length) {
  std::vector<WORD> glyphs(kPlacementBytes, 0);
  GCP_RESULTSA results{};
  results.lStructSize = sizeof results;
  results.lpGlyphs = reinterpret_cast<LPWSTR>(glyphs.data());
  results.nGlyphs = kPlacementBytes;
  results.nMaxFit = kPlacementBytes;
  // A failed call gives an empty list, in which no glyph is ever found. Otherwise the list is cut
  // to the number of glyphs reported, and a position in it stands for a character.
  if (!GetCharacterPlacementA(dc, text, length, 0, &results, 0)) glyphs.clear();
  glyphs.resize(std::min<size_t>(glyphs.size(), results.nGlyphs));
  return glyphs;
}

bool HasCmap(HDC dc) {
  DWORD size = GetFontData(dc, kCmapTable, 0, nullptr, 0);
  return size != 0 && size != GDI_ERROR;
}

}  // namespace

// Nine fields of four bytes: this holds only with 32-bit pointers, so a 64-bit build stops here.
static_assert(sizeof(GCP_RESULTSA) == 36);

void InstallEmbeddedFonts(SpoolFileReader& reader, HDC dc) {
  // The scan moves through the file from its first page, so the position is kept and restored for
  // a caller that is in the middle of reading.
  uint64_t back = reader.Position();
  if (reader.SeekToPage(0)) {
    SPOOL_RECORD header;
    std::vector<BYTE> payload;
    while (reader.ReadHeader(&header)) {
      if (header.op == SPOOL_OP_FONT) {
        if (!reader.ReadPayload(header, payload)) break;
        // The reader's address is the user key. RemoveEmbeddedFonts looks for the same address, so
        // the reader must not move in between.
        InstallFontRecord(dc, &reader, payload.data(), header.size);
      } else if (!reader.SkipPayload(header)) {
        break;
      }
      if (header.op == SPOOL_OP_ENDFONTS) break;
    }
  }
  // Set even when the scan ended early or never began.
  reader.SetFontsInstalled();
  reader.Seek(back);
}

void PlayFontRecord(HDC dc, PlaybackState& state, PayloadCursor& data) {
  InstallFontRecord(dc, state.reader, data.Here(), data.Remaining());
}

void MapEmbeddedFace(char* faceName, size_t size) {
  std::lock_guard<std::mutex> hold(FontLock());
  for (const EmbeddedFont& font : Fonts()) {
    // The match is exact, including case, and a face that is not in the list stays as it was. The
    // copy is cut to the caller's buffer and terminated.
    if (strcmp(font.embeddedName, faceName) == 0) {
      lstrcpynA(faceName, font.assignedName, int(size));
      return;
    }
  }
}

void RemoveEmbeddedFonts(SpoolFileReader& reader) {
  std::lock_guard<std::mutex> hold(FontLock());
  auto& fonts = Fonts();
  for (auto it = fonts.begin(); it != fonts.end();) {
    auto& users = it->users;
    users.erase(std::remove(users.begin(), users.end(), static_cast<const void*>(&reader)), users.end());
    // Another reader still uses the font, so both its registration and its files stay.
    if (!users.empty()) {
      ++it;
      continue;
    }
    // The font is unregistered before its files are deleted, since GDI works from them while it is
    // installed.
    RemoveFontResourceA(it->resourcePath.c_str());
    DeleteFileA(it->resourcePath.c_str());
    DeleteFileA(it->fontPath.c_str());
    it = fonts.erase(it);
  }
}

bool GlyphsToChars(HDC dc, const WORD* glyphs, int count, char* out, int* bytes) {
  HGDIOBJ oldFont = nullptr;
  HFONT copy = nullptr;
  // The search below needs a font that can map characters. If the selected one has no cmap table,
  // an upright copy with no set weight is tried, and without success there the DC gets its font
  // back and the output is left untouched.
  if (!HasCmap(dc)) {
    LOGFONTA font;
    if (GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font) == sizeof font) {
      font.lfItalic = FALSE;
      font.lfWeight = FW_DONTCARE;
      copy = CreateFontIndirectA(&font);
    }
    if (copy) oldFont = SelectObject(dc, copy);
    if (!copy || !HasCmap(dc)) {
      if (copy) {
        SelectObject(dc, oldFont);
        DeleteObject(copy);
      }
      return false;
    }
  }
  char singles[kPlacementBytes];
  // All 256 byte values in order, so the position of a glyph in the result is the byte that
  // produces it.
  for (int i = 0; i < kPlacementBytes; ++i) singles[i] = char(i);
  std::vector<WORD> singleGlyphs = GlyphsOf(dc, singles, kPlacementBytes);
  std::vector<std::vector<WORD>> pairGlyphs(128);
  std::vector<bool> pairsRead(128, false);
  int written = 0;
  for (int i = 0; i < count; ++i) {
    // The output may share the input's buffer: each two-byte glyph yields at most two bytes, so
    // writing never gets ahead of the glyphs still to be read.
    WORD glyph = glyphs[i];  // read before the output may overwrite it
    // A glyph found in neither kind of table comes out as a space.
    char first = ' ', second = 0;
    bool two = false;
    auto single = std::find(singleGlyphs.begin(), singleGlyphs.end(), glyph);
    if (single != singleGlyphs.end()) {
      first = char(single - singleGlyphs.begin());
    } else {
      for (int lead = 128; lead < 256; ++lead) {
        std::vector<WORD>& table = pairGlyphs[lead - 128];
        // Each lead byte's table costs a GDI call, so it is built when first needed and kept for
        // the remaining glyphs.
        if (!pairsRead[lead - 128]) {
          char pairs[2 * kPlacementBytes];
          for (int j = 0; j < kPlacementBytes; ++j) {
            pairs[2 * j] = char(lead);
            pairs[2 * j + 1] = char(j);
          }
          table = GlyphsOf(dc, pairs, 2 * kPlacementBytes);
          pairsRead[lead - 128] = true;
        }
        auto pair = std::find(table.begin(), table.end(), glyph);
        if (pair != table.end()) {
          first = char(lead);
          // The lead byte is fixed within a table, so the position is the trail byte.
          second = char(pair - table.begin());
          two = true;
          break;
        }
      }
    }
    out[written++] = first;
    if (two) out[written++] = second;
  }
  *bytes = written;
  if (copy) {
    // The copy must be out of the DC before it can be deleted.
    SelectObject(dc, oldFont);
    DeleteObject(copy);
  }
  return true;
}
