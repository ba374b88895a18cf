// LTFIL12n.DLL stand-in: saves kit bitmaps as BMP (written here), JPEG or
// TIFF (through the system's imaging codecs) and loads image files into kit
// bitmaps, rows in blue, green, red order.
#include <objbase.h>
#include <wincodec.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/imagingkit/dib.h"
#include "outside/wic/wic_writer.h"

using namespace imagingkit;

namespace {

// COM for the length of one call, on whatever thread calls.
class ComScope {
 public:
  // Success includes S_FALSE, when the thread had already initialised COM, and that too needs its
  // own CoUninitialize. If the thread already runs in another mode the call fails, and the
  // destructor must not undo an initialisation it did not make.
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

// Owns one COM reference and releases it at the end of the scope. out() passes the slot to a
// creating call without releasing what it holds, so fill each Ref only once.
template <class T>
class Ref {
 public:
  ~Ref() {
    if (p_) p_->Release();
  }
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Uses the ANSI code page for the path. The length n counts the terminating null because of the
// -1, so the resize cuts it off again; text that cannot be converted gives an empty string.
std::wstring Wide(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

// A packed bitmap is already what follows the file header in a BMP, so the header, colour table
// and bottom-up rows go out in a single write.
bool WriteBmp(const char* path, HGLOBAL dib) {
  DibView view(dib);
  if (!view.ok()) return false;
  // Added up from the parts rather than taken from GlobalSize, which may report more than was
  // asked for.
  DWORD size = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + ColourCount(view.bits()) * sizeof(RGBQUAD) +
                                  view.header()->biSizeImage);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfSize = sizeof file + size;
  // Where the rows start in the file: 54 at 24 bits, 14 + 40 + 1024 = 1078 at 8 bits and 62 at 1
  // bit.
  file.bfOffBits = sizeof file + size - view.header()->biSizeImage;
  HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0, written2 = 0;
  bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) && WriteFile(out, view.header(), size, &written2, nullptr) &&
            written == sizeof file && written2 == size;
  CloseHandle(out);
  // Has to come after CloseHandle, since the file was opened without sharing and could not be
  // deleted while open.
  if (!ok) DeleteFileA(path);
  return ok;
}

// The rows top-down, as the codecs take them.
std::vector<BYTE> TopDownRows(const DibView& view) {
  int stride = Stride(view.width(), view.bits());
  std::vector<BYTE> rows(static_cast<size_t>(stride) * view.height());
  for (int y = 0; y < view.height(); ++y) std::memcpy(&rows[static_cast<size_t>(y) * stride], view.row(y), stride);
  return rows;
}

// Expects what Save has prepared: a bitmap of 1, 8 or 24 bits whose colour table passed
// CodecReady. The table is not handed on, and any depth other than 24 or 8 is labelled black and
// white.
bool Encode(const char* path, HGLOBAL dib, int format, int quality) {
  DibView view(dib);
  if (!view.ok()) return false;
  WicFrame frame;
  frame.format = view.bits() == 24 ? GUID_WICPixelFormat24bppBGR
                 : view.bits() == 8 ? GUID_WICPixelFormat8bppGray
                                    : GUID_WICPixelFormatBlackWhite;
  frame.container = format == kImgKitFormatJpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatTiff;
  if (format == kImgKitFormatJpeg) {
    // The kit's quality factor runs from 2 (best) to 255 (smallest file).
    int factor = quality < 2 ? 2 : quality > 255 ? 255 : quality;
    // Turns the factor round into a scale from 1.0 (best) to 0.0: 2 gives 253 / 253 = 1.0, 127
    // gives about 0.51 and 255 gives 0. A quality of 0 is raised to 2 and so means best.
    frame.quality = static_cast<float>(255 - factor) / 253.0f;
  }
  std::vector<BYTE> rows = TopDownRows(view);
  frame.width = view.width();
  frame.height = view.height();
  frame.stride = Stride(view.width(), view.bits());
  // The frame holds a bare pointer, so the vector must live until WicEncode has returned.
  frame.rows = rows.data();
  std::vector<BYTE> bytes;
  if (!WicEncode(frame, &bytes)) return false;
  // Opened only once encoding has succeeded. A short write returns false, and Save then deletes
  // the file.
  HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(out);
  return ok;
}

// The packed bitmap of a decoded frame, at its stored depth where the kit
// keeps that depth (1, 8 and 24 bits), else at 24 bits.
HGLOBAL Decode(const char* path) {
  // Declared before the Refs so that it is destroyed after them: the interfaces must be released
  // before COM is shut down.
  ComScope com;
  Ref<IWICImagingFactory> factory;
  Ref<IWICBitmapDecoder> decoder;
  Ref<IWICBitmapFrameDecode> frame;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.out())))) {
    return nullptr;
  }
  std::wstring name = Wide(path);
  UINT width = 0, height = 0;
  WICPixelFormatGUID stored;
  // Only frame 0 is read, so a TIFF with several pages yields its first page.
  if (FAILED(factory->CreateDecoderFromFilename(name.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                decoder.out())) ||
      FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&width, &height)) ||
      FAILED(frame->GetPixelFormat(&stored))) {
    return nullptr;
  }
  // The fallback for stored formats not matched below. The branches that keep the stored format
  // set wanted to it, which later skips the converter.
  int depth = 24;
  WICPixelFormatGUID wanted = GUID_WICPixelFormat24bppBGR;
  RGBQUAD palette[256] = {};
  bool indexed = false;
  if (IsEqualGUID(stored, GUID_WICPixelFormatBlackWhite)) {
    depth = 1, wanted = stored;
    // Entry 0 is already black from the zeroed array.
    palette[1] = RGBQUAD{255, 255, 255, 0};
  } else if (IsEqualGUID(stored, GUID_WICPixelFormat8bppGray)) {
    depth = 8, wanted = stored;
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  } else if (IsEqualGUID(stored, GUID_WICPixelFormat1bppIndexed) || IsEqualGUID(stored, GUID_WICPixelFormat8bppIndexed)) {
    depth = IsEqualGUID(stored, GUID_WICPixelFormat1bppIndexed) ? 1 : 8, wanted = stored, indexed = true;
  }
  // Indexed pixels are kept as indexes, so they only make sense with the file's own colour table.
  // Entries beyond count stay black.
  if (indexed) {
    Ref<IWICPalette> table;
    UINT count = 0;
    WICColor colours[256] = {};
    if (FAILED(factory->CreatePalette(table.out())) || FAILED(frame->CopyPalette(table.get())) ||
        FAILED(table->GetColors(256, colours, &count))) {
      return nullptr;
    }
    for (UINT i = 0; i < count && i < 256; ++i) {
      // A WICColor is 0xAARRGGBB, so the lowest byte is blue: 0xFF102030 gives blue 0x30, green
      // 0x20 and red 0x10.
      palette[i] = RGBQUAD{BYTE(colours[i]), BYTE(colours[i] >> 8), BYTE(colours[i] >> 16), 0};
    }
  }
  IWICBitmapSource* source = frame.get();
  Ref<IWICFormatConverter> converter;
  if (!IsEqualGUID(stored, wanted)) {
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), wanted, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
      return nullptr;
    }
    source = converter.get();
  }
  // At 24 bits the palette is ignored, because MakeDib then has no table entries to fill.
  HGLOBAL dib = MakeDib(static_cast<int>(width), static_cast<int>(height), depth, palette);
  DibView view(dib);
  if (!view.ok()) return dib;
  // The decoder is asked for the same padded row length that the bitmap uses, so whole rows can be
  // copied. Its rows come top-down, and view.row(y) puts them in bottom-up order.
  int stride = Stride(view.width(), depth);
  std::vector<BYTE> rows(static_cast<size_t>(stride) * height);
  if (FAILED(source->CopyPixels(nullptr, stride, static_cast<UINT>(rows.size()), rows.data()))) {
    GlobalUnlock(dib);
    GlobalFree(dib);
    return nullptr;
  }
  for (int y = 0; y < view.height(); ++y) std::memcpy(view.row(y), &rows[static_cast<size_t>(y) * stride], stride);
  double dpiX = 0, dpiY = 0;
  if (SUCCEEDED(frame->GetResolution(&dpiX, &dpiY))) {
    // An inch is 0.0254 metres, and the 0.5 rounds to nearest: 300 dpi becomes 11811 pixels per
    // metre.
    view.header()->biXPelsPerMeter = static_cast<LONG>(dpiX / 0.0254 + 0.5);
    view.header()->biYPelsPerMeter = static_cast<LONG>(dpiY / 0.0254 + 0.5);
  }
  return dib;
}

// True when the colour table is the grey ramp (8 bits) or black, white (1 bit).
bool CodecReady(HGLOBAL dib) {
  DibView view(dib);
  if (!view.ok()) return false;
  if (view.bits() > 8) return true;
  int colours = ColourCount(view.bits());
  for (int i = 0; i < colours; ++i) {
    // The same formula as in MakeDib, so a bitmap made with its default ramp always passes. A
    // 1-bit table with white first fails at entry 0, since its pixel values mean the opposite of
    // what the codec expects.
    BYTE grey = static_cast<BYTE>(i * 255 / (colours - 1));
    const RGBQUAD& c = view.palette()[i];
    if (c.rgbRed != grey || c.rgbGreen != grey || c.rgbBlue != grey) return false;
  }
  return true;
}

// Works on a converted copy, so the caller's bitmap is not changed. Arguments are checked before
// the path is touched; a refused call leaves a file that was already there alone.
int Save(const char* path, const IMGKITBITMAP* bitmap, int format, int bitsPerPixel, int quality) {
  if (!path || !bitmap || bitmap->Size < sizeof(IMGKITBITMAP) || !bitmap->Data) return kImgKitBadArgument;
  if (format != kImgKitFormatBmp && format != kImgKitFormatJpeg && format != kImgKitFormatTiff) return kImgKitBadArgument;
  // 0 asks for the bitmap's own depth, which must still suit the format.
  if (bitsPerPixel == 0) bitsPerPixel = bitmap->BitsPerPixel;
  // BMP also accepts 4 and 32 bits, but ConvertDib delivers those only for a bitmap that already
  // has that depth.
  bool fits = format == kImgKitFormatBmp    ? IsKnownDepth(bitsPerPixel)
              : format == kImgKitFormatJpeg ? bitsPerPixel == 8 || bitsPerPixel == 24
                                            : bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24;
  if (!fits) return kImgKitBadArgument;
  HGLOBAL dib = ConvertDib(bitmap->Data, bitsPerPixel);
  if (dib && format != kImgKitFormatBmp && !CodecReady(dib)) {
    // The codecs take 8 bits as grey levels and 1 bit as black and white:
    // other colour tables go through colour first.
    HGLOBAL colour = ConvertDib(dib, 24);
    // The second conversion starts from real colours, so its result has the grey ramp or black and
    // white table. Each step frees the copy before it.
    GlobalFree(dib);
    dib = colour ? ConvertDib(colour, bitsPerPixel) : nullptr;
    if (colour) GlobalFree(colour);
  }
  if (!dib) return kImgKitNoMemory;
  bool ok = format == kImgKitFormatBmp ? WriteBmp(path, dib) : Encode(path, dib, format, quality);
  GlobalFree(dib);
  // Covers the failures of Encode as well. After a failed WriteBmp the file is usually gone
  // already and the call does nothing.
  if (!ok) DeleteFileA(path);
  return ok ? kImgKitSuccess : kImgKitFileError;
}

int Load(const char* path, IMGKITBITMAP* bitmap, int bitsPerPixel, int order) {
  if (!path || !bitmap || bitmap->Size < sizeof(IMGKITBITMAP) || order != kImgKitOrderBgr ||
      (bitsPerPixel != 0 && bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24)) {
    return kImgKitBadArgument;
  }
  HGLOBAL dib = Decode(path);
  // Every decoding failure ends here, before the record is touched, so the caller keeps the old
  // bitmap.
  if (!dib) return kImgKitFileError;
  DibView view(dib);
  if (bitsPerPixel != 0 && bitsPerPixel != view.bits()) {
    HGLOBAL converted = ConvertDib(dib, bitsPerPixel);
    GlobalFree(dib);
    if (!converted) return kImgKitNoMemory;
    dib = converted;
  }
  // The old memory is released only when its replacement is ready; from here on the record owns
  // dib.
  if (bitmap->Data) GlobalFree(bitmap->Data);
  bitmap->Data = dib;
  Describe(bitmap);
  return kImgKitSuccess;
}

}  // namespace

extern "C" int WINAPI ImgKitDefaultSaveOptions(IMGKITSAVEOPTIONS* options, UINT size) {
  // A size larger than the structure is accepted, but only the known part is filled.
  if (!options || size < sizeof(IMGKITSAVEOPTIONS)) return kImgKitBadArgument;
  std::memset(options, 0, sizeof *options);
  options->Size = sizeof *options;
  options->PageNumber = 1;
  return kImgKitSuccess;
}

// 1 when the file was written; nothing is left behind otherwise.
extern "C" int WINAPI ImgKitSaveFile(const char* path, const IMGKITBITMAP* bitmap, int format, int bitsPerPixel,
                                     int quality, const IMGKITSAVEOPTIONS* options) {
  int result = kImgKitFailure;
  // The strings and vectors used below can throw, and an exception must not cross the C interface.
  // Whatever is thrown is reported as kImgKitNoMemory.
  try {
    result = Save(path, bitmap, format, bitsPerPixel, quality);
  } catch (...) {
    result = kImgKitNoMemory;
  }
  // The options serve only this log line; Save does not receive them, and null is logged as page
  // 0.
  Log(std::string("SaveFile ") + (path ? path : "(none)") + " format " + std::to_string(format) + " bits " +
      std::to_string(bitsPerPixel) + " quality " + std::to_string(quality) + " page " +
      std::to_string(options ? options->PageNumber : 0) + " -> " + std::to_string(result));
  return result;
}

extern "C" int WINAPI ImgKitLoadFile(const char* path, IMGKITBITMAP* bitmap, int bitsPerPixel, int order) {
  int result = kImgKitFailure;
  try {
    result = Load(path, bitmap, bitsPerPixel, order);
  } catch (...) {
    result = kImgKitNoMemory;
  }
  // The record is read only after success, when Load has already established that the pointer is
  // not null.
  Log(std::string("LoadFile ") + (path ? path : "(none)") + " bits " + std::to_string(bitsPerPixel) + " -> " +
      std::to_string(result) + (result == kImgKitSuccess ? " (" + std::to_string(bitmap->BitsPerPixel) + " bits)" : ""));
  return result;
}
