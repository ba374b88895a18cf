// NFILE32.DLL stand-in: images saved strip by strip and read back with WIC.
#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/scanlib/nfile32_api.h"

namespace {

struct Rgb {
  BYTE r, g, b;
};

// Folder of the running test program, without the final separator. The library is loaded from
// there by full path.
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

// The process id in the name keeps test runs going on at the same time from sharing files.
std::string TempFile(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + "nfile32-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

struct Decoded {
  UINT width = 0, height = 0;
  double dpi = 0;
  std::vector<BYTE> bgra;  // rows of width x 4
  // Swaps the stored blue, green, red back and drops alpha. In an image 12 wide, pixel (2, 1)
  // starts at byte (12 + 2) * 4 = 56. The position is not checked, so tests compare the size first
  // where it could differ.
  Rgb At(UINT x, UINT y) const {
    const BYTE* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
    return Rgb{p[2], p[1], p[0]};
  }
};

// The file's first frame as 32-bit blue, green, red, alpha (the form WIC
// converts every pixel format to); the failure when WIC cannot read it.
HRESULT DecodeFile(const std::string& path, Decoded* out) {
  // All four start as null and each step runs only if the one before succeeded, so the releases at
  // the end suit a failure at any step.
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* converted = nullptr;
  std::wstring wide(path.begin(), path.end());
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr)) {
    hr = factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            &decoder);
  }
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(hr)) hr = frame->GetSize(&out->width, &out->height);
  double dpiY = 0;
  if (SUCCEEDED(hr)) hr = frame->GetResolution(&out->dpi, &dpiY);
  if (SUCCEEDED(hr)) hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted);
  if (SUCCEEDED(hr)) {
    // The size is known only after GetSize, so the buffer is made here, with four bytes a pixel
    // and no row padding.
    out->bgra.resize(static_cast<size_t>(out->width) * out->height * 4);
    hr = converted->CopyPixels(nullptr, out->width * 4, static_cast<UINT>(out->bgra.size()), out->bgra.data());
  }
  if (converted) converted->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  return hr;
}

// Wraps the result so that a failed ASSERT_TRUE shows the path and the HRESULT in hexadecimal.
testing::AssertionResult Decode(const std::string& path, Decoded* out) {
  HRESULT hr = DecodeFile(path, out);
  if (SUCCEEDED(hr)) return testing::AssertionSuccess();
  char code[16];
  snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(hr));
  return testing::AssertionFailure() << "WIC could not read " << path << ": " << code;
}

// Reads the length from the file's attributes without opening it. A missing file gives -1, which
// keeps it apart from an empty one.
LONGLONG FileLength(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (LONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Loads the library afresh for each test and reaches it only through its exported entry, as a
// program using the DLL would. Tests close their file handles themselves; the fixture deletes the
// files.
class ImageFileLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // WIC is made of COM objects, so COM must be ready on this thread before Decode is called.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    library_ = LoadLibraryA((ProgramFolder() + "\\" + kImageFileLibraryFile).c_str());
    ASSERT_NE(library_, nullptr);
    fileFormat_ = reinterpret_cast<FileFormatProc>(reinterpret_cast<void*>(GetProcAddress(library_, kImageFileEntryName)));
    ASSERT_NE(fileFormat_, nullptr);
  }
  // Runs even when an assertion in SetUp failed, so the library may be null here.
  void TearDown() override {
    for (const std::string& path : files_) DeleteFileA(path.c_str());
    if (library_) FreeLibrary(library_);
    CoUninitialize();
  }
  // Notes the path for deletion and opens the file empty. It is not shared, so the handle must be
  // closed before WIC can open the file.
  HANDLE Create(const std::string& path) {
    files_.push_back(path);
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  }
  // Everything not set here is zero, so there is no colour table; tests add a table or a rotation
  // themselves.
  static ImageFileDescription Describe(DWORD width, DWORD height, WORD kind, WORD bits, DWORD format) {
    ImageFileDescription d{};
    d.width = width;
    d.height = height;
    d.pixelKind = kind;
    d.bitsPerPixel = bits;
    d.xResolution = d.yResolution = 300;
    d.format = format;
    d.jpegOption = format == kImageFileJpg ? 1 : 0;
    return d;
  }
  // Saves top-down rows of rowBytes in strips of `rowsPerStrip` rows.
  std::string Save(const char* name, ImageFileDescription d, const std::vector<BYTE>& rows, DWORD rowBytes,
                   DWORD rowsPerStrip) {
    std::string path = TempFile(name);
    HANDLE file = Create(path);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(fileFormat_(kImageFileStart, file, &d), 0);
    for (DWORD top = 0; top < d.height; top += rowsPerStrip) {
      // The last strip takes what is left: 9 rows in strips of 4 go as 4, 4 and 1.
      DWORD n = std::min(rowsPerStrip, d.height - top);
      ImageFileStrip s{rowBytes, d.width, n, top, rows.data() + static_cast<size_t>(top) * rowBytes};
      EXPECT_EQ(fileFormat_(kImageFileStrip, file, &s), 0);
    }
    // The finish call needs no data; the library does not read this record.
    DWORD zero = 0;
    EXPECT_EQ(fileFormat_(kImageFileFinish, file, &zero), 0);
    CloseHandle(file);
    return path;
  }

  HMODULE library_ = nullptr;
  FileFormatProc fileFormat_ = nullptr;
  std::vector<std::string> files_;
};

// The three channels differ, so swapped colours show up, and change gently, which suits JPEG. For
// the 12 by 9 image the values still fit a byte: the last pixel is 220, 200, 195.
Rgb Gradient(DWORD x, DWORD y) { return Rgb{BYTE(20 * x), BYTE(25 * y), BYTE(100 + 5 * x + 5 * y)}; }

// A colour image saved in three strips (the last one short) comes back from
// BMP and TIF exactly and from JPG closely, with its size and resolution.
TEST_F(ImageFileLibraryTest, ColourImageReadsBackInEachFormat) {
  // 38 bytes a row where the pixels need 36, so the library has to step by the strip's row length
  // and not by its own.
  const DWORD width = 12, height = 9, rowBytes = width * 3 + 2;  // strips may carry padding
  std::vector<BYTE> rows(rowBytes * height);
  for (DWORD y = 0; y < height; ++y) {
    for (DWORD x = 0; x < width; ++x) {
      Rgb c = Gradient(x, y);
      BYTE* p = &rows[y * rowBytes + 3 * x];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
  // BMP and TIF must match exactly; JPG loses detail and may differ by up to 24 a channel.
  struct Case {
    DWORD format;
    const char* name;
    int tolerance;
  } const cases[] = {{kImageFileBmp, "colour.bmp", 0}, {kImageFileTif, "colour.tif", 0}, {kImageFileJpg, "colour.jpg", 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Save(c.name, Describe(width, height, kImagePixelRgb, 24, c.format), rows, rowBytes, 4);
    Decoded image;
    ASSERT_TRUE(Decode(path, &image));
    // Fatal on purpose: with a wrong size, At would read the wrong pixels or run past the buffer.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    // BMP stores whole pixels per metre: 300 dpi becomes 11811, which reads back as slightly under
    // 300.
    EXPECT_NEAR(image.dpi, 300, 1);
    for (DWORD y = 0; y < height; ++y) {
      for (DWORD x = 0; x < width; ++x) {
        Rgb want = Gradient(x, y), got = image.At(x, y);
        ASSERT_NEAR(got.r, want.r, c.tolerance) << x << "," << y;
        ASSERT_NEAR(got.g, want.g, c.tolerance) << x << "," << y;
        ASSERT_NEAR(got.b, want.b, c.tolerance) << x << "," << y;
      }
    }
  }
}

// An image turned a quarter arrives as bands of columns, placed by their
// column offset whatever their order.
TEST_F(ImageFileLibraryTest, QuarterTurnStripsArePlacedByColumn) {
  const DWORD width = 6, height = 4;
  ImageFileDescription d = Describe(width, height, kImagePixelGray, 8, kImageFileBmp);
  d.rotation = kImageRotationQuarter;
  std::string path = TempFile("turned.bmp");
  HANDLE file = Create(path);
  ASSERT_EQ(fileFormat_(kImageFileStart, file, &d), 0);
  // The right-hand band comes first, so placing bands in order of arrival would fail.
  for (DWORD left : {4u, 0u, 2u}) {
    BYTE band[4][2];
    for (DWORD y = 0; y < height; ++y) {
      // Works out as 10 * x + 50 * y, at most 200 here, so each pixel has a value that tells its
      // column and row.
      for (DWORD c = 0; c < 2; ++c) band[y][c] = BYTE(10 * (left + c) + 100 * y / 2);
    }
    // Two bytes a row, two columns and all four rows; the offset is the band's first column.
    ImageFileStrip s{2, 2, height, left, &band[0][0]};
    ASSERT_EQ(fileFormat_(kImageFileStrip, file, &s), 0);
  }
  DWORD zero = 0;
  ASSERT_EQ(fileFormat_(kImageFileFinish, file, &zero), 0);
  CloseHandle(file);
  Decoded image;
  ASSERT_TRUE(Decode(path, &image));
  for (DWORD y = 0; y < height; ++y) {
    // Grey decodes to three equal channels, so checking green is enough.
    for (DWORD x = 0; x < width; ++x) EXPECT_EQ(image.At(x, y).g, BYTE(10 * x + 100 * y / 2)) << x << "," << y;
  }
}

// Line art, grey and palette images keep their colours through their tables.
TEST_F(ImageFileLibraryTest, TableImagesKeepTheirColours) {
  const DWORD width = 10, height = 3;
  // Only the top two bits of each second byte belong to the image: the first row, 0xA5 0x40, reads
  // 1010010101.
  std::vector<BYTE> bw = {0xA5, 0x40, 0x0F, 0xC0, 0xFF, 0x00};  // two bytes a row
  std::vector<BYTE> indexed(width * height);
  // Ten is not a multiple of three, so each row starts with a different index: 0, 1, then 2.
  for (DWORD i = 0; i < indexed.size(); ++i) indexed[i] = BYTE(i % 3);
  HGLOBAL table = GlobalAlloc(GMEM_MOVEABLE, 3 * sizeof(RGBQUAD));
  // RGBQUAD holds blue, green, red in that order, so red has its 255 in third place.
  auto* t = static_cast<RGBQUAD*>(GlobalLock(table));
  t[0] = RGBQUAD{0, 0, 255, 0};  // red
  t[1] = RGBQUAD{0, 255, 0, 0};  // green
  t[2] = RGBQUAD{255, 0, 0, 0};  // blue
  GlobalUnlock(table);

  std::string lineArt = Save("lineart.tif", Describe(width, height, kImagePixelBw, 1, kImageFileTif), bw, 2, 2);
  Decoded image;
  ASSERT_TRUE(Decode(lineArt, &image));
  for (DWORD y = 0; y < height; ++y) {
    for (DWORD x = 0; x < width; ++x) {
      bool white = (bw[2 * y + x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(image.At(x, y).r, white ? 255 : 0) << x << "," << y;
    }
  }
  ImageFileDescription d = Describe(width, height, kImagePixelPalette, 8, kImageFileBmp);
  d.colours = 3;
  d.colourTable = table;
  for (DWORD format : {DWORD{kImageFileBmp}, DWORD{kImageFileTif}, DWORD{kImageFileJpg}}) {
    SCOPED_TRACE(format);
    // Only the format changes, so jpegOption stays 0 for the JPG too, and the encoder sets no
    // quality of its own.
    d.format = format;
    // JPEG blurs colour edges: its image is one colour.
    const bool jpeg = format == kImageFileJpg;
    // Overwrites the shared indices, so JPG has to stay last in the list of formats.
    if (jpeg) std::fill(indexed.begin(), indexed.end(), BYTE(1));
    std::string path = Save(format == kImageFileBmp ? "palette.bmp" : format == kImageFileTif ? "palette.tif" : "palette.jpg",
                            d, indexed, width, 2);
    ASSERT_TRUE(Decode(path, &image));
    int tolerance = jpeg ? 12 : 0;
    for (DWORD i = 0; i < indexed.size(); ++i) {
      Rgb got = image.At(i % width, i / width);
      const RGBQUAD& want = t[indexed[i]];
      EXPECT_NEAR(got.r, want.rgbRed, tolerance) << i;
      EXPECT_NEAR(got.g, want.rgbGreen, tolerance) << i;
      EXPECT_NEAR(got.b, want.rgbBlue, tolerance) << i;
    }
  }
  // Freed only now because every start above reads the colours from it again.
  GlobalFree(table);
}

// Formats the library does not write, and calls out of order, fail and
// leave the file empty.
TEST_F(ImageFileLibraryTest, RefusesWhatItCannotWrite) {
  std::string path = TempFile("refused.pcx");
  HANDLE file = Create(path);
  // All on one handle: a refused start stores no image, which the not-started checks below depend
  // on.
  for (DWORD format : {DWORD{kImageFilePcx}, DWORD{kImageFilePsd}, DWORD{kImageFileTga}, DWORD{9}}) {
    ImageFileDescription d = Describe(4, 4, kImagePixelRgb, 24, format);
    EXPECT_NE(fileFormat_(kImageFileStart, file, &d), 0) << format;
  }
  BYTE bits[16] = {};
  // Well formed in itself, with 12 bytes for four 24-bit pixels, so it can only be refused for
  // want of a start.
  ImageFileStrip s{12, 4, 1, 0, bits};
  EXPECT_EQ(fileFormat_(kImageFileStrip, file, &s), kImageFileNotStarted);
  DWORD zero = 0;
  EXPECT_EQ(fileFormat_(kImageFileFinish, file, &zero), kImageFileNotStarted);
  // RGB must have 24 bits; size and format are fine, so the mismatch alone is refused.
  ImageFileDescription mismatched = Describe(4, 4, kImagePixelRgb, 8, kImageFileBmp);
  EXPECT_EQ(fileFormat_(kImageFileStart, file, &mismatched), kImageFileBadRecord);
  EXPECT_EQ(fileFormat_(kImageFileStart, file, nullptr), kImageFileBadRecord);
  CloseHandle(file);
  // Only a finish with a started image writes to the file, so it is still as Create left it.
  EXPECT_EQ(FileLength(path), 0);
}

}  // namespace
