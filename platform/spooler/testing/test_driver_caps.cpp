// The printer model's capability answers for the tests of the spooler's
// DeviceCapabilities: 23 papers, one bin, four resolutions with their
// half-tone masks, six media, and the private indexes 1025 to 1028 (ANSI
// names, masks and media codes).
#include "platform/spooler/testing/test_driver_caps.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Answers a DeviceCapabilities query for the printer model. ModelDeviceCapabilities first looks in
// the printer data for a fixed answer, then for a replacement entry count, and after that turns to
// the built-in tables or, for indexes that are no list, to single values. ListCount tells how many
// entries a list index has, and FillList writes them in the slot layout that the index calls for.
// The tables are constant and nothing is kept between calls.
constexpr WORD DC_RESOLUTION_NAMES = 1025;
constexpr WORD DC_RESOLUTION_MASKS = 1026;
constexpr WORD DC_MEDIA_CODES = 1027;
constexpr WORD DC_MEDIA_NAMES = 1028;
constexpr int kPaperNameChars = 64, kBinNameChars = 24, kAnsiNameChars = 64;

struct Paper {
  WORD code;
  const wchar_t* name;
  WORD width, length;  // hundredths of an inch
};

// The order matters: codes, sizes and names are asked for in separate queries, and a caller pairs
// them by position. A new paper therefore goes in as one row, and ListCount follows by itself.
constexpr Paper kPapers[] = {
    {DMPAPER_LETTER, L"Letter", 850, 1100},
    {DMPAPER_LEGAL, L"Legal", 850, 1400},
    {DMPAPER_EXECUTIVE, L"Executive", 725, 1050},
    {DMPAPER_STATEMENT, L"Statement", 550, 850},
    {DMPAPER_A4, L"A4", 827, 1169},
    {DMPAPER_A5, L"A5", 583, 827},
    {DMPAPER_A6, L"A6", 413, 583},
    {DMPAPER_B5, L"B5 (JIS)", 717, 1012},
    {257, L"Index card 3 x 5 in", 300, 500},
    {258, L"Index card 4 x 6 in", 400, 600},
    {268, L"Photo 4 x 6 in, small margins", 400, 600},
    {DMPAPER_JAPANESE_POSTCARD, L"Postcard", 394, 583},
    {DMPAPER_ENV_9, L"Envelope #9", 388, 888},
    {DMPAPER_ENV_10, L"Envelope #10", 413, 950},
    {DMPAPER_ENV_DL, L"Envelope DL", 433, 866},
    {DMPAPER_ENV_C5, L"Envelope C5", 638, 902},
    {DMPAPER_ENV_C6, L"Envelope C6", 449, 638},
    {DMPAPER_ENV_B5, L"Envelope B5", 693, 984},
    {DMPAPER_ENV_PERSONAL, L"Envelope Personal", 363, 650},
    {DMPAPER_ENV_MONARCH, L"Envelope Monarch", 388, 750},
    {260, L"Photo 4.37 x 5.75 in", 437, 575},
    {336, L"Banner, Letter width", 850, 1100},
    {337, L"Banner, A4 width", 827, 1169},
};

struct Resolution {
  LONG x, y;
  DWORD mask;
  const char* name;
};
// The list's order; the default (600 x 600) is answered first.
constexpr Resolution kResolutions[] = {
    {300, 600, 15, "Draft"}, {600, 600, 15, "Normal"}, {1200, 1200, 3, "Fine"}, {2400, 1200, 3, "Photo"}};
constexpr int kDefaultResolution = 1;

struct Media {
  DWORD code;
  const char* name;
};
constexpr Media kMedia[] = {{DMMEDIA_STANDARD, "Plain paper"},  {257, "Inkjet paper"},
                            {DMMEDIA_GLOSSY, "Glossy photo paper"}, {DMMEDIA_TRANSPARENCY, "Transparency film"},
                            {258, "Matte photo paper"},          {259, "Iron-on transfer"}};

constexpr DWORD kNup[] = {1, 2, 4, 6, 9};

// Reads one override. The value counts when it is exactly four bytes long; its registry type is
// not checked. A null printer handle or a missing value gives false, and the model then answers.
bool PrinterDword(HANDLE printer, const std::wstring& name, DWORD* value) {
  DWORD type = 0, needed = 0;
  return printer &&
         GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, reinterpret_cast<BYTE*>(value),
                         sizeof *value, &needed) == ERROR_SUCCESS &&
         needed == sizeof *value;
}

// Fills `count` entries of the index's kind, the model's entries repeated.
DWORD FillList(WORD index, void* output, DWORD count) {
  // Without an output buffer the call is a size query: the count is answered and nothing is
  // written.
  if (!output) return count;
  for (DWORD i = 0; i < count; ++i) {
    // The modulo lets an overridden count exceed the table. With a count of 25, entries 23 and 24
    // are Letter and Legal again.
    const Paper& paper = kPapers[i % std::size(kPapers)];
    // Moves the default to the front and shifts the entry before it back by one: entries 0 to 3
    // are table rows 1, 0, 2, 3, so the list starts with 600 x 600, then 300 x 600. From entry 4
    // on the rows repeat in table order.
    const Resolution& resolution =
        kResolutions[i == 0 ? kDefaultResolution : (i <= kDefaultResolution ? i - 1 : i) % std::size(kResolutions)];
    const Media& media = kMedia[i % std::size(kMedia)];
    switch (index) {
      case DC_PAPERS: static_cast<WORD*>(output)[i] = paper.code; break;
      case DC_PAPERSIZE:
        // Hundredths of an inch become tenths of a millimetre, rounded down: Letter, 850 x 1100,
        // gives 2159 x 2794.
        static_cast<POINT*>(output)[i] = {paper.width * 254 / 100, paper.length * 254 / 100};
        break;
      case DC_PAPERNAMES:
      case DC_MEDIAREADY: {
        wchar_t* slot = static_cast<wchar_t*>(output) + static_cast<size_t>(i) * kPaperNameChars;
        // The whole slot is cleared, so the bytes after the name are zero too. lstrcpynW copies at
        // most 63 characters and ends the string itself.
        std::memset(slot, 0, kPaperNameChars * sizeof(wchar_t));
        lstrcpynW(slot, paper.name, kPaperNameChars);
        break;
      }
      case DC_BINS: static_cast<WORD*>(output)[i] = DMBIN_AUTO; break;
      case DC_BINNAMES: {
        wchar_t* slot = static_cast<wchar_t*>(output) + static_cast<size_t>(i) * kBinNameChars;
        std::memset(slot, 0, kBinNameChars * sizeof(wchar_t));
        lstrcpynW(slot, L"Automatic", kBinNameChars);
        break;
      }
      case DC_ENUMRESOLUTIONS:
        static_cast<LONG*>(output)[2 * i] = resolution.x;
        static_cast<LONG*>(output)[2 * i + 1] = resolution.y;
        break;
      case DC_RESOLUTION_NAMES: {
        char* slot = static_cast<char*>(output) + static_cast<size_t>(i) * kAnsiNameChars;
        std::memset(slot, 0, kAnsiNameChars);
        // Names and masks keep the table's order, without the shift used for DC_ENUMRESOLUTIONS:
        // name 0 is "Draft", while resolution 0 is 600 x 600.
        lstrcpynA(slot, kResolutions[i % std::size(kResolutions)].name, kAnsiNameChars);
        break;
      }
      case DC_RESOLUTION_MASKS: static_cast<DWORD*>(output)[i] = kResolutions[i % std::size(kResolutions)].mask; break;
      case DC_MEDIA_CODES: static_cast<DWORD*>(output)[i] = media.code; break;
      case DC_MEDIA_NAMES: {
        char* slot = static_cast<char*>(output) + static_cast<size_t>(i) * kAnsiNameChars;
        std::memset(slot, 0, kAnsiNameChars);
        lstrcpynA(slot, media.name, kAnsiNameChars);
        break;
      }
      case DC_NUP: static_cast<DWORD*>(output)[i] = kNup[i % std::size(kNup)]; break;
      default: break;
    }
  }
  return count;
}

// The number of entries of a list index; 0 when the index is no list.
DWORD ListCount(WORD index) {
  switch (index) {
    case DC_PAPERS: case DC_PAPERSIZE: case DC_PAPERNAMES: case DC_MEDIAREADY: return std::size(kPapers);
    case DC_BINS: case DC_BINNAMES: return 1;
    case DC_ENUMRESOLUTIONS: case DC_RESOLUTION_NAMES: case DC_RESOLUTION_MASKS: return std::size(kResolutions);
    case DC_MEDIA_CODES: case DC_MEDIA_NAMES: return std::size(kMedia);
    case DC_NUP: return std::size(kNup);
    default: return 0;
  }
}

}  // namespace

// A fixed answer wins over a count, and a count over the model. The fixed answer may be 0, since
// success is reported apart from the value; it leaves the output buffer untouched.
DWORD ModelDeviceCapabilities(HANDLE printer, LPCWSTR device, WORD index, void* output, const DEVMODEW* devMode) {
  DWORD value = 0;
  if (PrinterDword(printer, L"DC " + std::to_wstring(index), &value)) return value;
  // The count is taken for any index. For one that is no list, FillList writes nothing and the
  // count itself is the answer.
  if (PrinterDword(printer, L"DC " + std::to_wstring(index) + L" count", &value)) return FillList(index, output, value);
  if (DWORD count = ListCount(index)) {
    // The names of the resolutions' buffer is cleared first, as the driver does.
    if (index == DC_RESOLUTION_NAMES && output) std::memset(output, 0, kAnsiNameChars);
    return FillList(index, output, count);
  }
  DEVMODEW merged = {};
  merged.dmSpecVersion = DM_SPECVERSION;
  merged.dmSize = sizeof(DEVMODEW);
  merged.dmDriverExtra = 8;
  merged.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  // The caller's field bits are added only when its dmSize reaches past dmFields, so a shorter
  // structure is not read beyond its end. An input with DM_COPIES makes DC_FIELDS answer
  // orientation, paper size and copies.
  if (devMode && devMode->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) merged.dmFields |= devMode->dmFields;
  switch (index) {
    case DC_FIELDS: return merged.dmFields;
    case DC_SIZE: return merged.dmSize;
    case DC_EXTRA: return merged.dmDriverExtra;
    case DC_VERSION: return merged.dmSpecVersion;
    case DC_DRIVER: return merged.dmDriverVersion;
    // Width is in the low word and length in the high word, in tenths of a millimetre: 762 x 1270
    // is 3 x 5 inches, and the maximum below, 2159 x 4318, is 8.5 x 17 inches.
    case DC_MINEXTENT: return MAKELONG(762, 1270);
    case DC_MAXEXTENT: return MAKELONG(2159, 4318);
    // A device name that starts with two backslashes, a network name, is answered without duplex;
    // a local or null name with it.
    case DC_DUPLEX: return device && device[0] == L'\\' && device[1] == L'\\' ? 0 : 1;
    case DC_TRUETYPE: case DC_STAPLE: return 0;
    case DC_ORIENTATION: return 270;
    case DC_COPIES: return 99;
    case DC_COLLATE: case DC_PRINTRATEUNIT: case DC_COLORDEVICE: return 1;
    case DC_PRINTRATE: case DC_PRINTRATEPPM: return 2;
    default: return GDI_ERROR;
  }
}
