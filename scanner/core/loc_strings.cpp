// The localisation file: key names from the module's string table, texts
// from Fotivo.loc, looked up by id in a hash of 100 chains; and the dialog
// font the file describes.
#include "scanner/core/loc_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBucketCount = 100;
constexpr int kKeyNameChars = 40;   // a key name of 40 characters or more is cut to 39
constexpr int kLineChars = 1024;    // one read takes at most 1023 characters
constexpr int kDefaultPointSize = 8;
constexpr int kMaxPointSize = 20;
constexpr LONG kFontWeight = 500;
constexpr char kFontFace[] = "MS Sans Serif";

// const int kLocKeyIds[]: the ids of loc_key_list.inc, ended by -1.
#define LOC_KEY(id, name) id,
const int kLocKeyIds[] = {
#include "scanner/core/loc_key_list.inc"
    -1};
#undef LOC_KEY

// Rows exist only while a file is being read; they are sorted by name so that FindKey can halve
// its range.
struct KeyRow {
  int id;
  char name[kKeyNameChars];
};

// One text: a movable block holding this header and then the text's bytes.
struct TextEntry {
  // A handle and not a pointer, because the blocks are movable; null ends the chain.
  HGLOBAL next;
  int id;
  // Excludes the closing NUL, which is stored as well.
  int length;
};

HINSTANCE g_module = nullptr;
HGLOBAL g_buckets = nullptr;  // kBucketCount chain heads (HGLOBAL each)
LOGFONTA g_fontDesc = {};
bool g_fontDescSet = false;
int g_pointSize = kDefaultPointSize;
// Owned here: MakeFont replaces it and FreeLocStrings deletes it.
HFONT g_font = nullptr;

bool BuildKeyTable(const int* keyIds, std::vector<KeyRow>& rows) {
  if (keyIds == nullptr) return false;
  for (const int* id = keyIds; *id != -1; ++id) {
    KeyRow row{*id, {}};
    // An id without a string in the module gets no row, so its key cannot match in the file.
    if (LoadStringA(g_module, static_cast<UINT>(*id), row.name, kKeyNameChars) > 0) rows.push_back(row);
  }
  // The order must come from the same lstrcmpA that FindKey uses; it compares by locale, so a
  // plain byte order could make the search miss keys.
  std::sort(rows.begin(), rows.end(), [](const KeyRow& a, const KeyRow& b) { return lstrcmpA(a.name, b.name) < 0; });
  return true;
}

// Binary search over the half-open range low to high; 0 means not found, which ReadLocFile takes
// as a line to ignore.
int FindKey(const std::vector<KeyRow>& rows, const char* name) {
  size_t low = 0, high = rows.size();
  while (low < high) {
    size_t mid = (low + high) / 2;
    int c = lstrcmpA(rows[mid].name, name);
    if (c == 0) return rows[mid].id;
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Backslash-n becomes a line feed and a carriage return, in that order.
std::string Unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    // A backslash before any other character is kept, and one at the very end is compared with the
    // NUL, so the test stays inside the text.
    if (p[0] == '\\' && p[1] == 'n') {
      out += "\n\r";
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Puts the text at the head of its chain, so when a key occurs twice the later line wins. On
// failure the new block is freed and the chains are unchanged.
bool AddText(int id, const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TextEntry) + text.size() + 1);
  if (block == nullptr) return false;
  auto* entry = static_cast<TextEntry*>(GlobalLock(block));
  if (entry == nullptr) {
    GlobalFree(block);
    return false;
  }
  auto* heads = static_cast<HGLOBAL*>(GlobalLock(g_buckets));
  if (heads == nullptr) {
    GlobalUnlock(block);
    GlobalFree(block);
    return false;
  }
  // The id picks the chain by remainder, 1234 going to chain 34, so it must not be negative;
  // LoadLocString uses the same rule.
  HGLOBAL& head = heads[id % kBucketCount];
  entry->next = head;
  entry->id = id;
  entry->length = static_cast<int>(text.size());
  memcpy(entry + 1, text.c_str(), text.size() + 1);
  head = block;
  GlobalUnlock(g_buckets);
  GlobalUnlock(block);
  return true;
}

int ScreenDpiY() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The former font is deleted, so a handle fetched earlier through LocFontHandle must be fetched
// again.
void MakeFont() {
  if (g_font) DeleteObject(g_font);
  g_font = CreateFontIndirectA(&g_fontDesc);
}

// Runs after the texts are stored, because the size and character set are themselves texts of the
// file.
void SetUpFont() {
  char text[64];
  int size = kDefaultPointSize;
  // The return value decides, as the buffer is filled with a substitute even when the text is
  // missing.
  if (LoadLocString(kKeyLocalFontSize, text, sizeof text)) {
    size = atoi(text);
    if (size < 0) size = kDefaultPointSize;
    if (size > kMaxPointSize) size = kMaxPointSize;
  }
  int charSet = 0;
  if (LoadLocString(kKeyLocalFontCharSet, text, sizeof text)) charSet = std::clamp(atoi(text), 0, 255);
  g_pointSize = size;
  g_fontDesc = LOGFONTA{};
  // The size rounded up to an even number of pixels.
  g_fontDesc.lfHeight = -(((size * ScreenDpiY() + 71) / 72 + 1) / 2 * 2);
  g_fontDesc.lfWeight = kFontWeight;
  g_fontDesc.lfCharSet = static_cast<BYTE>(charSet);
  lstrcpynA(g_fontDesc.lfFaceName, kFontFace, LF_FACESIZE);
  g_fontDescSet = true;
  MakeFont();
}

}  // namespace

// Must be called before ReadLocFile, which loads the key names from this module.
void SetLocModule(HINSTANCE module) { g_module = module; }
HINSTANCE LocModule() { return g_module; }
const int* LocKeyIds() { return kLocKeyIds; }

BOOL ReadLocFile(const char* path, const int* keyIds) {
  std::vector<KeyRow> keys;
  // The key table and the open file come first, so a failure in either leaves the former texts and
  // font in use.
  if (!BuildKeyTable(keyIds, keys)) return FALSE;
  FILE* file = fopen(path, "r");
  if (file == nullptr) return FALSE;
  FreeLocStrings();
  // Zero-filled memory makes each chain head null, an empty chain.
  g_buckets = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kBucketCount * sizeof(HGLOBAL));
  if (g_buckets == nullptr) {
    fclose(file);
    return FALSE;
  }
  BOOL result = TRUE;
  char line[kLineChars];
  while (fgets(line, sizeof line, file)) {
    size_t n = strlen(line);
    // The line feed goes first, since a carriage return can only be seen at the end once it is
    // gone.
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    char* p = line;
    while (IsBlank(*p)) ++p;
    if (*p == '\0' || (p[0] == '/' && p[1] == '/')) continue;
    char* keyEnd = p;
    while (*keyEnd && !IsBlank(*keyEnd)) ++keyEnd;
    // The blanks are skipped before the key is ended; with the NUL already written over the first
    // blank, the skip would stop there and the text would seem empty.
    char* text = keyEnd;
    while (IsBlank(*text)) ++text;
    *keyEnd = '\0';
    if (*text == '\0') continue;
    int id = FindKey(keys, p);
    // A text that cannot be stored turns the result to FALSE, but the remaining lines are still
    // read.
    if (id > 0 && !AddText(id, Unescape(text))) result = FALSE;
  }
  fclose(file);
  SetUpFont();
  return result;
}

void FreeLocStrings() {
  if (g_buckets) {
    auto* heads = static_cast<HGLOBAL*>(GlobalLock(g_buckets));
    for (int i = 0; heads && i < kBucketCount; ++i) {
      HGLOBAL block = heads[i];
      while (block) {
        auto* entry = static_cast<TextEntry*>(GlobalLock(block));
        // The next handle must be read before the block is freed.
        HGLOBAL next = entry ? entry->next : nullptr;
        GlobalUnlock(block);
        GlobalFree(block);
        block = next;
      }
    }
    GlobalUnlock(g_buckets);
    GlobalFree(g_buckets);
    g_buckets = nullptr;
  }
  // Only the font object goes; its description and point size stay, so GetLocFont still answers
  // while LocFontHandle gives null.
  if (g_font) DeleteObject(g_font);
  g_font = nullptr;
}

// Texts are cut to 299 characters, and a missing one yields the substitute from LoadLocString.
std::string LocText(int id) {
  char text[300] = {};
  LoadLocString(id, text, sizeof text);
  return text;
}

// Ids below kFirstLocId come from the module's string table and return their length; the others
// come from the chains and return 1 or 0. Callers should test only for non-zero.
int LoadLocString(int id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  if (id < kFirstLocId) return LoadStringA(g_module, static_cast<UINT>(id), buffer, size);
  if (g_buckets) {
    auto* heads = static_cast<HGLOBAL*>(GlobalLock(g_buckets));
    HGLOBAL block = heads ? heads[id % kBucketCount] : nullptr;
    while (block) {
      auto* entry = static_cast<TextEntry*>(GlobalLock(block));
      if (entry == nullptr) break;
      // Taken while the block is locked, as the entry pointer may not be used after the unlock.
      HGLOBAL next = entry->next;
      if (entry->id == id) {
        // A longer text is cut to leave room for the NUL: 10 characters into a buffer of 8 give 7.
        int n = std::min(entry->length, size - 1);
        memcpy(buffer, entry + 1, n);
        buffer[n] = '\0';
        GlobalUnlock(block);
        GlobalUnlock(g_buckets);
        return 1;
      }
      GlobalUnlock(block);
      block = next;
    }
    GlobalUnlock(g_buckets);
  }
  // The buffer is filled even when nothing was found, so only the 0 tells a substitute from a real
  // text.
  lstrcpynA(buffer, id == kBlankWhenMissingId ? "" : kStringNotFound, size);
  return 0;
}

void SetLocWindowText(HWND window, int id) {
  char text[1024];
  // A missing text leaves the window's present title alone.
  if (LoadLocString(id, text, sizeof text)) SetWindowTextA(window, text);
}

void GetLocFont(LOGFONTA* font) {
  if (font == nullptr) return;
  if (!g_fontDescSet) {
    // Before the file is read: the same face at the default size.
    g_fontDesc = LOGFONTA{};
    g_fontDesc.lfHeight = -(((kDefaultPointSize * ScreenDpiY() + 71) / 72 + 1) / 2 * 2);
    g_fontDesc.lfWeight = kFontWeight;
    lstrcpynA(g_fontDesc.lfFaceName, kFontFace, LF_FACESIZE);
    g_fontDescSet = true;
  }
  *font = g_fontDesc;
}

// Copies the description, so the caller keeps its own; null changes nothing.
void SetLocFont(const LOGFONTA* font) {
  if (font == nullptr) return;
  g_fontDesc = *font;
  g_fontDescSet = true;
  int dpi = ScreenDpiY();
  // Pixels back to points, rounded up, whatever the sign of the height: -13 at 96 dpi gives (96 +
  // 936 - 1) / 96 = 10.
  g_pointSize = (dpi + std::abs(static_cast<int>(font->lfHeight)) * 72 - 1) / dpi;
  MakeFont();
}

// Null until a font has been made, which the dialog code takes as a sign to keep the template's
// own font.
HFONT LocFontHandle() { return g_font; }
int LocFontPointSize() { return g_pointSize; }
