/*
 * Encodes one image frame into an in-memory file through the Windows Imaging Component. WicEncode
 * sets up a memory stream, an encoder and a frame, then describes the frame before writing its
 * pixels. Each step depends on the success of those before it, so a failure skips to the clean-up.
 * Both commits must come before the bytes are copied, and the output vector is changed only once
 * everything has succeeded.
 */
#include "outside/wic/wic_writer.h"

#include <objbase.h>

namespace {

// Owns one reference and releases it on scope exit. operator& hands out the bare slot without
// releasing it, so each object takes only one result; a copy would release twice.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

}  // namespace

bool WicEncode(const WicFrame& frame, std::vector<BYTE>* out) {
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool ok = false;
  {
    // Declared in an inner block so that they are released before CoUninitialize.
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> target;
    ComPtr<IPropertyBag2> options;
    ComPtr<IWICPalette> palette;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(frame.container, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&target, &options);
    // A negative quality keeps the encoder's default. The option has to be written before
    // Initialize takes the bag.
    if (SUCCEEDED(hr) && frame.quality >= 0 && options.p) {
      PROPBAG2 name{};
      name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_R4;
      value.fltVal = frame.quality;
      options->Write(1, &name, &value);
    }
    // A copy, since SetPixelFormat overwrites it with the format the encoder will use.
    WICPixelFormatGUID format = frame.format;
    if (SUCCEEDED(hr)) hr = target->Initialize(options.p);
    if (SUCCEEDED(hr)) hr = target->SetSize(frame.width, frame.height);
    if (SUCCEEDED(hr) && frame.setResolution) hr = target->SetResolution(frame.xDpi, frame.yDpi);
    if (SUCCEEDED(hr)) hr = target->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && !IsEqualGUID(format, frame.format)) hr = E_FAIL;  // the encoder would change the pixels
    if (SUCCEEDED(hr) && !frame.palette.empty()) {
      hr = factory->CreatePalette(&palette);
      if (SUCCEEDED(hr)) {
        hr = palette->InitializeCustom(const_cast<WICColor*>(frame.palette.data()),
                                       static_cast<UINT>(frame.palette.size()));
      }
      if (SUCCEEDED(hr)) hr = target->SetPalette(palette.p);
    }
    if (SUCCEEDED(hr) && frame.height > 0) {
      hr = target->WritePixels(frame.height, frame.stride, frame.stride * frame.height, const_cast<BYTE*>(frame.rows));
    }
    if (SUCCEEDED(hr)) hr = target->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream.p, &memory);
    STATSTG stat{};
    // Gives the length of the stream; the memory block itself may be larger.
    if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) {
      const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory));
      if (bytes != nullptr) {
        out->assign(bytes, bytes + stat.cbSize.QuadPart);
        GlobalUnlock(memory);
        ok = true;
      }
    }
  }
  // S_FALSE also needs a matching call; a failed initialisation does not.
  if (init == S_OK || init == S_FALSE) CoUninitialize();
  return ok;
}
