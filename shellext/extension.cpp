// The extension object's interfaces and counts, and the class factory.
#include "shellext/extension.h"

#include <cstring>
#include <new>

namespace shellext {

namespace {

// Each constructor adds one and each destructor takes one away. The counts follow the lifetime of
// objects, however many references each has.
volatile LONG g_liveObjects = 0;
volatile LONG g_liveFactories = 0;

// The interface identifiers, compared as 16 raw bytes.
constexpr GUID kIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kICopyHookA = {0x000214EF, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A GUID has no padding (4 + 2 + 2 + 8 = 16 bytes), so comparing raw memory is the same as
// comparing the fields.
bool Same(REFIID a, const GUID& b) { return std::memcmp(&a, &b, sizeof b) == 0; }

}  // namespace

// The same id as the text kClassId in registration.h; the two must change together.
const GUID kExtensionClass = {0x7c31e0a2, 0x5b94, 0x4d1e, {0x9f, 0x27, 0x3a, 0x86, 0xc4, 0xd0, 0x5e, 0x19}};

LONG LiveObjects() { return g_liveObjects; }
LONG LiveFactories() { return g_liveFactories; }

PrinterFolderExtension::PrinterFolderExtension() { InterlockedIncrement(&g_liveObjects); }

PrinterFolderExtension::~PrinterFolderExtension() {
  // Gives back the reference that Initialize took; null if no data object was ever handed over.
  if (data_) data_->Release();
  InterlockedDecrement(&g_liveObjects);
}

STDMETHODIMP PrinterFolderExtension::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown gets the IShellExtInit pointer. The object holds one IUnknown per base interface, and
  // COM tells objects apart by this pointer, so the answer must be the same one each time.
  if (Same(iid, kIUnknown) || Same(iid, kIShellExtInit))
    *out = static_cast<IShellExtInit*>(this);
  else if (Same(iid, kIContextMenu))
    *out = static_cast<IContextMenu*>(this);
  else if (Same(iid, kICopyHookA))
    *out = static_cast<ICopyHookA*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) PrinterFolderExtension::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

STDMETHODIMP_(ULONG) PrinterFolderExtension::Release() {
  // The count is kept in a local because references_ is gone once the object deletes itself.
  LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

STDMETHODIMP PrinterFolderExtension::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
  // The new object is referenced before the old one is released, so handing in the same object
  // twice cannot destroy it in between. Null just drops the old one.
  if (data) data->AddRef();
  if (data_) data_->Release();
  data_ = data;
  return S_OK;
}

PrinterFolderExtensionFactory::PrinterFolderExtensionFactory() { InterlockedIncrement(&g_liveFactories); }
PrinterFolderExtensionFactory::~PrinterFolderExtensionFactory() { InterlockedDecrement(&g_liveFactories); }

STDMETHODIMP PrinterFolderExtensionFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!Same(iid, kIUnknown) && !Same(iid, kIClassFactory)) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) PrinterFolderExtensionFactory::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) PrinterFolderExtensionFactory::Release() {
  LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

STDMETHODIMP PrinterFolderExtensionFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // The object starts with no references, and a successful QueryInterface raises that to 1, which
  // belongs to the caller.
  auto* object = new (std::nothrow) PrinterFolderExtension;
  if (!object) return E_OUTOFMEMORY;
  HRESULT result = object->QueryInterface(iid, out);
  // After a refused interface the count is still 0, so no Release would ever free the object.
  if (!*out) delete object;
  return result;
}

STDMETHODIMP PrinterFolderExtensionFactory::LockServer(BOOL) { return S_OK; }

}  // namespace shellext
