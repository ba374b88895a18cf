/*
 * Lists the names a PE32 file exports and the modules it imports, working on the raw file bytes
 * without loading it as a module. ReadPeTables() reads the whole file into an Image, whose Parse()
 * must succeed before the directories or sections mean anything. The tables hold addresses of the
 * loaded image (RVAs), so each lookup goes through At(), which maps them to file positions by way
 * of the section headers.
 */
#include "tools/deliverable_check/pe_file.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

class Image {
 public:
  explicit Image(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

  bool Parse(std::string* error) {
    if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return Fail(error, "too small");
    IMAGE_DOS_HEADER dos;
    // Headers are copied out with memcpy because the file may place them at offsets that don't
    // suit the structures' alignment.
    memcpy(&dos, bytes_.data(), sizeof dos);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) return Fail(error, "no MZ header");
    size_t nt = static_cast<size_t>(dos.e_lfanew);
    if (nt + sizeof(IMAGE_NT_HEADERS32) > bytes_.size()) return Fail(error, "truncated headers");
    memcpy(&headers_, bytes_.data() + nt, sizeof headers_);
    if (headers_.Signature != IMAGE_NT_SIGNATURE ||
        headers_.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
      return Fail(error, "not a PE32 image");
    }
    // The section table follows the optional header, whose length the file states itself;
    // sizeof(IMAGE_NT_HEADERS32) would miss the table when that length differs.
    size_t sections = nt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                      headers_.FileHeader.SizeOfOptionalHeader;
    for (unsigned i = 0; i < headers_.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER s;
      if (sections + (i + 1) * sizeof s > bytes_.size()) return Fail(error, "truncated sections");
      memcpy(&s, bytes_.data() + sections + i * sizeof s, sizeof s);
      sections_.push_back(s);
    }
    return true;
  }

  const IMAGE_DATA_DIRECTORY& Directory(int index) const {
    return headers_.OptionalHeader.DataDirectory[index];
  }

  // Pointer into the file for an address of the loaded image, or nullptr.
  const char* At(DWORD rva, size_t need = 1) const {
    // For a section with VirtualAddress 0x1000, SizeOfRawData 0x200 and PointerToRawData 0x400,
    // RVA 0x1010 becomes file offset 0x410. The need bytes must fit in the section's raw data, so
    // an address in the zero-filled tail that exists only in memory gives nullptr.
    for (const auto& s : sections_) {
      DWORD size = s.SizeOfRawData;
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress + need <= size) {
        size_t off = s.PointerToRawData + (rva - s.VirtualAddress);
        if (off + need <= bytes_.size()) return bytes_.data() + off;
      }
    }
    return nullptr;
  }

  // Reads up to the terminating zero or the end of the file, whichever comes first. An address
  // outside the raw data gives an empty string, which ReadPeTables() still adds to its list.
  std::string String(DWORD rva) const {
    const char* p = At(rva);
    if (!p) return {};
    const char* end = bytes_.data() + bytes_.size();
    const char* q = p;
    while (q < end && *q) ++q;
    return std::string(p, q);
  }

 private:
  static bool Fail(std::string* error, const char* why) {
    *error = why;
    return false;
  }

  std::vector<char> bytes_;
  IMAGE_NT_HEADERS32 headers_{};
  std::vector<IMAGE_SECTION_HEADER> sections_;
};

}  // namespace

bool ReadPeTables(const std::string& path, PeTables* tables, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  Image image(std::vector<char>(std::istreambuf_iterator<char>(in), {}));
  if (!image.Parse(error)) return false;

  const auto& exp = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  // An image without exports has an empty directory entry, which is no error: the list just gets
  // nothing. The import directory is treated the same way.
  if (exp.VirtualAddress && exp.Size) {
    const char* dir = image.At(exp.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY));
    if (!dir) {
      *error = "export directory outside the file";
      return false;
    }
    IMAGE_EXPORT_DIRECTORY ed;
    memcpy(&ed, dir, sizeof ed);
    // AddressOfNames points to an array of 4-byte RVAs, one for each name, so name i sits at i *
    // 4. A slot outside the file ends the list early but the result is still true.
    for (DWORD i = 0; i < ed.NumberOfNames; ++i) {
      const char* slot = image.At(ed.AddressOfNames + i * 4, 4);
      if (!slot) break;
      DWORD nameRva;
      memcpy(&nameRva, slot, 4);
      tables->exports.push_back(image.String(nameRva));
    }
  }

  const auto& imp = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (imp.VirtualAddress && imp.Size) {
    // The import table carries no count; a descriptor whose Name is zero closes it. Running out of
    // raw data also ends the loop.
    for (DWORD off = 0;; off += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const char* p = image.At(imp.VirtualAddress + off, sizeof(IMAGE_IMPORT_DESCRIPTOR));
      if (!p) break;
      IMAGE_IMPORT_DESCRIPTOR d;
      memcpy(&d, p, sizeof d);
      if (d.Name == 0) break;
      tables->imports.push_back(image.String(d.Name));
    }
  }
  return true;
}
