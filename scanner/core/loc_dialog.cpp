// Rewrites a classic dialog template (DLGTEMPLATE, then its menu, class and
// title fields, the font when DS_SETFONT is set, then one DLGITEMTEMPLATE a
// control, each on a 32-bit boundary) with the localised font and texts.
#include "scanner/core/loc_dialog.h"

#include <cstring>
#include <vector>

#include "scanner/core/loc_strings.h"

namespace {

constexpr WORD kOrdinalMark = 0xFFFF;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr size_t kHeaderBytes = 18;  // style, extended style, count, x, y, cx, cy
constexpr size_t kItemBytes = 18;    // style, extended style, x, y, cx, cy, id
constexpr int kTextChars = 1024;

// Reads a template out of its resource, with bounds kept in view.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  const BYTE* at(size_t pos) const { return data_ + pos; }

  WORD Word(size_t pos) const {
    WORD w = 0;
    if (pos + 2 <= size_) memcpy(&w, data_ + pos, 2);
    return w;
  }
  void Skip(size_t bytes) {
    if (pos_ + bytes > size_) ok_ = false;
    pos_ = ok_ ? pos_ + bytes : size_;
  }
  void AlignDword() { Skip((4 - pos_ % 4) % 4); }
  // An empty field, an ordinal or a NUL-ended wide text; its byte count.
  size_t FieldBytes() const {
    WORD first = Word(pos_);
    if (first == 0) return 2;
    if (first == kOrdinalMark) return 4;
    size_t p = pos_;
    while (p + 2 <= size_ && Word(p) != 0) p += 2;
    return p + 2 - pos_;
  }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// A class given by name ("Button", "Static" in any case) means the same
// control as its ordinal; resource compilers differ in which they write.
WORD NamedClassOrdinal(const Reader& in) {
  static const struct {
    const char* name;
    WORD ordinal;
  } kNames[] = {{"button", kButtonClass}, {"static", kStaticClass}};
  for (const auto& known : kNames) {
    size_t i = 0;
    for (; known.name[i]; ++i) {
      WORD c = in.Word(in.pos() + 2 * i);
      if (c >= 'A' && c <= 'Z') c = static_cast<WORD>(c - 'A' + 'a');
      if (c != static_cast<BYTE>(known.name[i])) break;
    }
    if (known.name[i] == '\0' && in.Word(in.pos() + 2 * i) == 0) return known.ordinal;
  }
  return 0;
}

void Put(std::vector<BYTE>& out, const void* bytes, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(bytes);
  out.insert(out.end(), b, b + n);
}
void PutWord(std::vector<BYTE>& out, WORD w) { Put(out, &w, 2); }
void PutWide(std::vector<BYTE>& out, const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::vector<WCHAR> wide(n > 0 ? n : 1);
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  Put(out, wide.data(), wide.size() * sizeof(WCHAR));
}
void AlignDword(std::vector<BYTE>& out) {
  while (out.size() % 4) out.push_back(0);
}

// Copies one name-or-ordinal field unchanged.
void CopyField(Reader& in, std::vector<BYTE>& out) {
  size_t n = in.FieldBytes();
  if (in.pos() + n <= in.size()) Put(out, in.at(in.pos()), n);
  in.Skip(n);
}

bool Rewrite(const BYTE* data, size_t size, std::vector<BYTE>& out) {
  Reader in(data, size);
  if (size < kHeaderBytes) return false;
  DWORD style;
  memcpy(&style, data, 4);
  WORD count = in.Word(8);
  bool hadFont = (style & DS_SETFONT) != 0;
  bool localFont = LocFontHandle() != nullptr;
  if (localFont) style |= DS_SETFONT;
  Put(out, &style, 4);
  Put(out, data + 4, kHeaderBytes - 4);
  in.Skip(kHeaderBytes);
  CopyField(in, out);  // menu
  CopyField(in, out);  // class
  CopyField(in, out);  // title
  if (hadFont) {
    WORD points = in.Word(in.pos());
    in.Skip(2);
    size_t faceBytes = in.FieldBytes();
    if (!localFont && in.pos() + faceBytes <= in.size()) {
      PutWord(out, points);
      Put(out, in.at(in.pos()), faceBytes);
    }
    in.Skip(faceBytes);
  }
  if (localFont) {
    PutWord(out, static_cast<WORD>(LocFontPointSize()));
    LOGFONTA font;
    GetLocFont(&font);
    PutWide(out, font.lfFaceName);
  }
  for (WORD i = 0; i < count && in.ok(); ++i) {
    in.AlignDword();
    AlignDword(out);
    size_t itemStart = in.pos();
    in.Skip(kItemBytes);
    if (!in.ok()) break;
    Put(out, in.at(itemStart), kItemBytes);
    WORD id = in.Word(itemStart + 16);
    WORD classFirst = in.Word(in.pos());
    WORD classOrdinal = classFirst == kOrdinalMark ? in.Word(in.pos() + 2) : NamedClassOrdinal(in);
    CopyField(in, out);
    char text[kTextChars];
    bool localised = (classOrdinal == kButtonClass || classOrdinal == kStaticClass) &&
                     LoadLocString(static_cast<int>(id), text, sizeof text) != 0;
    if (localised) {
      PutWide(out, text);
      in.Skip(in.FieldBytes());
    } else {
      CopyField(in, out);
    }
    // Creation data: a byte count, then the bytes.
    WORD extra = in.Word(in.pos());
    size_t extraBytes = 2 + (extra + 1u) / 2 * 2;
    size_t start = in.pos();
    in.Skip(extraBytes);
    if (in.ok()) Put(out, in.at(start), extraBytes);
  }
  return in.ok();
}

}  // namespace

HGLOBAL LoadLocDialogTemplate(HINSTANCE instance, LPCSTR name) {
  HRSRC found = FindResourceA(instance, name, MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  DWORD size = SizeofResource(instance, found);
  if (data == nullptr || size == 0) return nullptr;
  std::vector<BYTE> copy;
  // An extended template (DLGTEMPLATEEX) is taken as it stands.
  bool extended = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  if (extended || !Rewrite(data, size, copy)) copy.assign(data, data + size);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, copy.size());
  if (block == nullptr) return nullptr;
  void* p = GlobalLock(block);
  if (p == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  memcpy(p, copy.data(), copy.size());
  GlobalUnlock(block);
  return block;
}

namespace {

// Runs `use` with the localised template of `name` locked; `failed` when
// the template cannot be had.
template <class Result, class Use>
Result WithLocTemplate(HINSTANCE instance, LPCSTR name, Result failed, Use use) {
  HGLOBAL block = LoadLocDialogTemplate(instance, name);
  if (block == nullptr) return failed;
  auto* dialogTemplate = static_cast<LPCDLGTEMPLATEA>(GlobalLock(block));
  Result result = dialogTemplate ? use(dialogTemplate) : failed;
  GlobalUnlock(block);
  GlobalFree(block);
  return result;
}

}  // namespace

INT_PTR LocDialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
  return WithLocTemplate<INT_PTR>(instance, name, -1, [&](LPCDLGTEMPLATEA t) {
    return DialogBoxIndirectParamA(instance, t, owner, procedure, param);
  });
}

INT_PTR LocDialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure) {
  return LocDialogBoxParam(instance, name, owner, procedure, 0);
}

HWND LocCreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
  return WithLocTemplate<HWND>(instance, name, nullptr, [&](LPCDLGTEMPLATEA t) {
    return CreateDialogIndirectParamA(instance, t, owner, procedure, param);
  });
}

HWND LocCreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure) {
  return LocCreateDialogParam(instance, name, owner, procedure, 0);
}
