/*
 * Holds a printing device's state from Init to Release: its settings copy, palette, back-end
 * module binding and drawing surface. EnableBackEndSurface loads the back end, splits a page over
 * the memory budget into bands and creates the bitmap, hand-off buffer and event that the band
 * worker shares; EnableRecordSurface instead creates a surface without bits whose calls go to the
 * device. When a reset replaces a device, TakeOver moves the running document to the new one. The
 * module handle is shared by the process, while the back-end context belongs to one device at a
 * time.
 */
#include "graphics/device.h"

#include "graphics/grx_runtime.h"
#include "graphics/spooler_calls.h"

HMODULE g_hBackEnd;

bool CDGrxDevice::Init(const EXTDEVMODEW* devmode, HANDLE printer) {
  GrxCopy(&m_DevMode, devmode, sizeof(m_DevMode));
  m_FillByte = 0xFF;
  m_ColorFlags = 0;
  m_hPrinter = printer;
  m_hdev = nullptr;
  m_hsurf = nullptr;
  m_CurrentBand = 0;
  m_BandCount = 0;
  m_Overhang = 0;
  m_BandOrigin = {0, 0};
  m_pBandBuffer = nullptr;
  m_cbBandBuffer = 0;
  m_cbHandOff = 0;
  m_hBandEvent = nullptr;
  m_pCancelFlag = nullptr;
  m_bDocStarted = FALSE;
  m_DrawDepth = 0;
  m_PendingFill = kNoColor;
  m_PendingStrokeColor = kNoColor;
  m_PendingBrushOrg = {0, 0};
  m_PendingFillMode = 0;
  GrxZero(&m_BackEnd, sizeof(m_BackEnd));
  m_cbWritten = 0;
  m_cDocuments = 0;
  m_pBackEndContext = nullptr;
  m_BandSize = {0, 0};
  m_hWorker = nullptr;
  m_BandFailed = 0;
  m_bContextTakenOver = FALSE;
  m_OwnerProcess = GetCurrentProcessId();
  // Cleared after the settings are copied, so that Release cannot delete a palette handle this
  // device did not create if Init stops before CreatePalette.
  DevInfo()->hpalDefault = nullptr;
  if (!m_DisplayList.Init(this)) return false;
  return CreatePalette();
}

void CDGrxDevice::Release() {
  // The worker uses the back-end context and function table, so it must finish before
  // ReleaseBackEnd deletes one and clears the other.
  WaitForBandWorker();
  m_DisplayList.Release();
  ReleaseBackEnd();
  if (DevInfo()->hpalDefault) {
    EngDeletePalette(DevInfo()->hpalDefault);
    DevInfo()->hpalDefault = nullptr;
  }
}

BOOL CDGrxDevice::FillDeviceCaps(ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi) {
  if (!pdevcaps || !pdi) return FALSE;
  if (cjCaps < kShortGdiInfoSize || cjDevInfo < kShortDevInfoSize) return FALSE;
  DevGraphicsBlock& g = m_DevMode.dmGraphicsBlock;
  // Two pairs of structure sizes are served: exactly the short pair, or both at least the long
  // sizes. A short size paired with a long one is refused below, and only the long copy sets the
  // newer-engine flag.
  if (cjCaps == kShortGdiInfoSize && cjDevInfo == kShortDevInfoSize) {
    GrxCopy(pdevcaps, g.dgGdiInfo, kShortGdiInfoSize);
    GrxCopy(pdi, g.dgDevInfo, kShortDevInfoSize);
    return TRUE;
  }
  if (cjCaps < kLongGdiInfoSize || cjDevInfo < kLongDevInfoSize) return FALSE;
  GrxCopy(pdevcaps, g.dgGdiInfo, kLongGdiInfoSize);
  GrxCopy(pdi, g.dgDevInfo, kLongDevInfoSize);
  g.dgFlags |= kGraphicsNewerEngineSizes;
  return TRUE;
}

static DWORD RoundUp4(DWORD v) { return (v + 3) & ~3u; }

DWORD CDGrxDevice::RowBytes(bool landscape) const {
  const DevGraphicsBlock& g = m_DevMode.dmGraphicsBlock;
  DWORD width = landscape ? GdiInfo()->ulVertRes : GdiInfo()->ulHorzRes;
  // Bits are rounded up to bytes, then to a multiple of four: 4961 pixels at 1 bit without padding
  // give 621 bytes, then 624. A landscape row runs along the page's vertical resolution.
  return RoundUp4(((g.dgPadLeft + g.dgPadRight + width) * GdiInfo()->cBitsPixel + 7) / 8);
}

bool CDGrxDevice::CreatePalette() {
  ULONG colors = GdiInfo()->ulNumColors;
  HPALETTE palette;
  if (colors == 2) {
    ULONG entries[2] = {0x000000, 0xFFFFFF};
    palette = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
  } else if (colors == 256) {
    ULONG entries[256];
    for (ULONG i = 0; i < 256; ++i) entries[i] = i * 0x010101;
    palette = EngCreatePalette(PAL_INDEXED, 256, entries, 0, 0, 0);
  } else {
    palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  m_FillByte = 0xFF;
  m_ColorFlags = (colors == 2 || colors == 256) ? kColorIndexed : 0;
  // Stored even when creation failed; the null then makes Init fail and tells Release there is
  // nothing to delete.
  DevInfo()->hpalDefault = palette;
  return palette != nullptr;
}

DWORD CDGrxDevice::MapColor(DWORD color) {
  // Values with a high byte set pass through unchanged and do not affect the black-and-white flag.
  if (color >= 0x01000000) return color;
  DWORD mapped;
  if (m_ColorFlags & kColorIndexed) {
    if (color >= 256) return color;
    mapped = color * 0x010101;
  } else {
    // Swaps the outer bytes, so 0x112233 becomes 0x332211. In the indexed case above, the index is
    // repeated in the three bytes: 0x40 becomes 0x404040.
    mapped = (color & 0x00FF00) | ((color & 0xFF) << 16) | ((color >> 16) & 0xFF);
  }
  if (mapped != 0 && mapped != 0xFFFFFF) m_ColorFlags &= ~kColorBlackWhiteOnly;
  return mapped;
}

BOOL CDGrxDevice::WriteSpool(const void* data, DWORD cb) {
  if (cb == 0) return TRUE;
  DWORD written = 0;
  BOOL ok = GrxWritePrinter(m_hPrinter, data, cb, &written);
  // A short write counts as failure, and m_cbWritten grows only by blocks written whole.
  if (!ok || written != cb) return FALSE;
  m_cbWritten += cb;
  return TRUE;
}

// Names of the back end's entries in the order of BackEndFunctions, as the
// back end's loader expects them: each ended by a NUL, the list by another.
static const char kBackEndNames[] =
    "_StartDocument@4\0_BeginPage@4\0_FinishPage@4\0_EndDocument@4\0_NewSettings@8\0_ProcessBand@16\0";

static bool BindBackEndEntries(HMODULE module, BackEndFunctions* table) {
  // The table is filled as an array of pointers, so the name order must match the member order. A
  // missing entry leaves a null slot and the result false, but the remaining names are still
  // bound.
  void** slots = reinterpret_cast<void**>(table);
  bool complete = true;
  const char* name = kBackEndNames;
  for (int i = 0; *name; ++i) {
    slots[i] = reinterpret_cast<void*>(GetProcAddress(module, name));
    if (!slots[i]) complete = false;
    while (*name) ++name;
    ++name;
  }
  return complete;
}

static DWORD StrLenW(const wchar_t* s) {
  DWORD n = 0;
  while (s[n]) ++n;
  return n;
}

// Loads the back end's module once for the process: the driver's folder and
// the printer-data string "BandDataProcessor".
static HMODULE LoadBackEndModule(HDEV hdev, HANDLE printer) {
  if (g_hBackEnd) return g_hBackEnd;
  const wchar_t* driver = EngGetDriverName(hdev);
  if (!driver) return nullptr;
  wchar_t path[MAX_PATH];
  DWORD length = StrLenW(driver);
  DWORD folder = 0;
  // Finds the index after the last backslash: for C:\drv\x.dll it is 7, and the module name is
  // then read in at path + 7. Without a backslash it stays 0 and the name stands alone.
  for (DWORD i = 0; i < length; ++i) {
    if (driver[i] == L'\\') folder = i + 1;
  }
  if (folder >= MAX_PATH) return nullptr;
  GrxCopy(path, driver, folder * sizeof(wchar_t));
  DWORD type = 0, needed = 0;
  DWORD room = (MAX_PATH - folder) * sizeof(wchar_t);
  if (GrxGetPrinterData(printer, L"BandDataProcessor", &type, path + folder, room, &needed) != ERROR_SUCCESS)
    return nullptr;
  if (needed == 0 || needed > room) return nullptr;
  // The value must be a terminated string that fits the path.
  DWORD chars = needed / sizeof(wchar_t);
  if (path[folder + chars - 1] != L'\0') {
    if (folder + chars >= MAX_PATH) return nullptr;
    path[folder + chars] = L'\0';
  }
  if (path[folder] == L'\0') return nullptr;
  HMODULE module = LoadLibraryW(path);
  if (!module) return nullptr;
  // Two devices may get here at once: the first module stored is kept.
  HMODULE stored = static_cast<HMODULE>(
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID*>(&g_hBackEnd), module, nullptr));
  // FreeLibrary drops only the reference this call added; the stored handle keeps the module
  // loaded.
  if (stored) {
    FreeLibrary(module);
    return stored;
  }
  return module;
}

BOOL CDGrxDevice::LoadBackEnd() {
  m_BackEnd.AddedFunction = nullptr;
  DWORD noBackEnd = 0;
  GrxReadPrinterDword(m_hPrinter, L"NoBackEnd", &noBackEnd);
  // Printing without a back end counts as success. With the table zeroed, StartBackEndDocument and
  // the band hand-off find null entries and skip their calls.
  if (noBackEnd != 0) {
    GrxZero(&m_BackEnd, sizeof(m_BackEnd));
    return TRUE;
  }
  if (m_pBackEndContext) {
    // This device already has its context (a second surface, or the context
    // taken over from the device a reset replaced): bind it to this device.
    m_pBackEndContext->m_hdev = m_hdev;
    m_pBackEndContext->m_hPrinter = m_hPrinter;
    HMODULE module = m_pBackEndContext->m_hModule;
    // AddedFunction is looked up apart from the others because kBackEndNames does not list it; it
    // may stay null without failing the load.
    m_BackEnd.AddedFunction = reinterpret_cast<decltype(m_BackEnd.AddedFunction)>(
        reinterpret_cast<void*>(GetProcAddress(module, "_AddedFunction@24")));
    if (!BindBackEndEntries(module, &m_BackEnd)) return FALSE;
    // A context taken over from the device a reset replaced still refers to
    // that device's settings, which go away with it: it gets this device's.
    if (m_bContextTakenOver) {
      // Cleared before the call, so the settings are passed on once per takeover, even if
      // NewSettings fails.
      m_bContextTakenOver = FALSE;
      if (m_BackEnd.NewSettings && !m_BackEnd.NewSettings(m_pBackEndContext, &m_DevMode)) return FALSE;
    }
    return TRUE;
  }
  HMODULE module = LoadBackEndModule(m_hdev, m_hPrinter);
  if (!module) return FALSE;
  auto load = reinterpret_cast<LoadDllFunction>(reinterpret_cast<void*>(GetProcAddress(module, "_LoadDLL@24")));
  if (!load) return FALSE;
  BandDataContext* context = nullptr;
  // A successful return with a null context is still refused. An accepted context belongs to this
  // device, and ReleaseBackEnd deletes it.
  if (!load(m_hdev, m_hPrinter, module, kBackEndNames, reinterpret_cast<void**>(&m_BackEnd), &context) ||
      !context)
    return FALSE;
  m_pBackEndContext = context;
  m_BackEnd.AddedFunction = reinterpret_cast<decltype(m_BackEnd.AddedFunction)>(
      reinterpret_cast<void*>(GetProcAddress(context->m_hModule, "_AddedFunction@24")));
  return TRUE;
}

void CDGrxDevice::ReleaseBackEnd() {
  if (m_pBackEndContext) {
    delete m_pBackEndContext;
    m_pBackEndContext = nullptr;
  }
  GrxZero(&m_BackEnd, sizeof(m_BackEnd));
}

void GrxUnloadBackEnd() {
  // The exchange lets just one of several callers get the handle and free it. Bound entries point
  // into the module, so devices still using them must be released first.
  HMODULE module = static_cast<HMODULE>(
      InterlockedExchangePointer(reinterpret_cast<PVOID*>(&g_hBackEnd), nullptr));
  if (module) FreeLibrary(module);
}

void CDGrxDevice::TakeOver(CDGrxDevice* older) {
  m_cbWritten = older->m_cbWritten;
  m_DisplayList.MoveFrom(&older->m_DisplayList, this);
  // Copied so that StartBackEndDocument does not start the same document a second time.
  m_bDocStarted = older->m_bDocStarted;
  m_pCancelFlag = older->m_pCancelFlag;
  // The document goes on: its serial stays, so objects recorded before the
  // reset keep their ids and none of an earlier document is taken for one of
  // this document.
  m_cDocuments = older->m_cDocuments;
  // The back end's context holds the open job of the document.
  if (!m_pBackEndContext && older->m_pBackEndContext) {
    // The pointer moves rather than being copied, so only one device deletes the context. This has
    // to happen before LoadBackEnd runs here, since a device that already has a context leaves the
    // older one its own.
    m_pBackEndContext = older->m_pBackEndContext;
    older->m_pBackEndContext = nullptr;
    m_bContextTakenOver = TRUE;
  }
}

static ULONG BitmapFormat(ULONG bpp) {
  if (bpp == 24) return BMF_24BPP;
  if (bpp == 8) return BMF_8BPP;
  return BMF_1BPP;
}

HSURF CDGrxDevice::EnableBackEndSurface() {
  if (!LoadBackEnd()) return nullptr;
  DWORD budget = kDefaultBandBudget;
  DWORD stored = 0;
  // A stored value replaces the default even when it is 0, which ends in refusal because no row or
  // column fits.
  if (GrxReadPrinterDword(m_hPrinter, L"BandSize", &stored)) budget = stored;

  const DWORD w = GdiInfo()->ulHorzRes, h = GdiInfo()->ulVertRes, bpp = GdiInfo()->cBitsPixel;
  if (w == 0 || h == 0 || (bpp != 1 && bpp != 8 && bpp != 24)) return nullptr;
  // Bands are handed on without horizontal padding.
  if (m_DevMode.dmGraphicsBlock.dgPadLeft != 0 || m_DevMode.dmGraphicsBlock.dgPadRight != 0) return nullptr;
  const DWORD rowBytes = RoundUp4((bpp * w + 7) / 8);
  SIZEL size = {static_cast<LONG>(w), static_cast<LONG>(h)};
  m_BandCount = 0;
  m_Overhang = 0;
  // Multiplied in 64 bits so that large pages do not wrap. If the page fits the budget,
  // m_BandCount stays 0, which means one whole-page bitmap and a hand-off without a worker thread.
  if (static_cast<ULONGLONG>(rowBytes) * h > budget) {
    if (!Landscape()) {
      // A budget below one row leaves no band: the surface is refused.
      DWORD rowsPerBand = budget / rowBytes;
      if (rowsPerBand == 0) return nullptr;
      // With 14400-byte rows, 6600 rows and a budget of 4000000, a band has 277 rows; 24 bands
      // cover 6648 rows, so the last one overhangs the page by 48.
      m_BandCount = (h + rowsPerBand - 1) / rowsPerBand;
      m_Overhang = m_BandCount * rowsPerBand - h;
      size.cy = static_cast<LONG>(rowsPerBand);
    } else {
      // Vertical strips of a multiple of four columns; a budget below four
      // columns is refused likewise.
      DWORD columnBytes = (bpp * h + 7) / 8;
      // With 14400-byte columns and the same budget, 4 * (4000000 / 57600) gives 276 columns; a
      // width of 6600 then takes 24 strips and overhangs by 24.
      DWORD columnsPerBand = 4 * (budget / (4 * columnBytes));
      if (columnsPerBand == 0) return nullptr;
      m_BandCount = (w + columnsPerBand - 1) / columnsPerBand;
      m_Overhang = m_BandCount * columnsPerBand - w;
      size.cx = static_cast<LONG>(columnsPerBand);
    }
  }
  m_BandSize = size;

  LONG strideHint = static_cast<LONG>(((size.cx + 31) / 32) * bpp * 4);
  HBITMAP bitmap =
      EngCreateBitmap(size, strideHint, BitmapFormat(bpp), BMF_TOPDOWN | BMF_NOZEROINIT | BMF_USERMEM, nullptr);
  if (!bitmap) return nullptr;
  HSURF surface = reinterpret_cast<HSURF>(bitmap);

  // A manual-reset event: once the band worker sets it, it stays signalled until CopyBand or
  // SendBlankRowsBelow resets it.
  m_hBandEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_hBandEvent) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  DWORD deviceRowBytes, deviceRows;
  if (Landscape()) {
    // The buffer holds the strip already turned: each strip column becomes one device row of h
    // pixels, padded to four bytes. CopyBand computes the same row size and must stay in step.
    deviceRowBytes = ((h * bpp + 31) / 32) * 4;
    deviceRows = static_cast<DWORD>(size.cx);
  } else {
    deviceRowBytes = ((w * bpp + 31) / 32) * 4;
    deviceRows = static_cast<DWORD>(size.cy);
  }
  ULONGLONG cbBuffer = static_cast<ULONGLONG>(deviceRowBytes) * deviceRows;
  // A size above 0x7FFFFFFF takes the same path as a failed allocation.
  m_pBandBuffer = cbBuffer <= 0x7FFFFFFF ? static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(cbBuffer)))
                                         : nullptr;
  if (!m_pBandBuffer) {
    m_cbBandBuffer = 0;
    CloseHandle(m_hBandEvent);
    m_hBandEvent = nullptr;
    EngDeleteSurface(surface);
    return nullptr;
  }
  m_cbBandBuffer = static_cast<DWORD>(cbBuffer);
  // On failure the buffer, event and bitmap are undone here, since m_hsurf is not set yet and
  // DisableSurface would miss the surface.
  if (!EngAssociateSurface(surface, m_hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT)) {
    GlobalFree(m_pBandBuffer);
    m_pBandBuffer = nullptr;
    m_cbBandBuffer = 0;
    CloseHandle(m_hBandEvent);
    m_hBandEvent = nullptr;
    EngDeleteSurface(surface);
    return nullptr;
  }
  m_hsurf = surface;
  if (m_BandCount != 0) EngMarkBandingSurface(surface);
  return surface;
}

HSURF CDGrxDevice::EnableRecordSurface() {
  SIZEL size = {static_cast<LONG>(GdiInfo()->ulHorzRes), static_cast<LONG>(GdiInfo()->ulVertRes)};
  ULONG format = GdiInfo()->cBitsPixel == 24 ? BMF_24BPP : BMF_8BPP;
  // The device pointer serves as the surface handle. GDI has no bits to draw on here, so more
  // drawing calls are hooked than for the bitmap surface. One-bit pages are recorded in the 8-bit
  // format.
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(this), size, format);
  if (!surface) return nullptr;
  const FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |
                      HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS;
  if (!EngAssociateSurface(surface, m_hdev, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  m_hsurf = surface;
  return surface;
}

void CDGrxDevice::DisableSurface() {
  // The hand-off buffer and the event outlive any band worker.
  WaitForBandWorker();
  if (m_hsurf) EngDeleteSurface(m_hsurf);
  m_hsurf = nullptr;
  m_cbWritten = 0;
  if (m_pBandBuffer) GlobalFree(m_pBandBuffer);
  m_pBandBuffer = nullptr;
  m_cbBandBuffer = 0;
  if (m_hBandEvent) CloseHandle(m_hBandEvent);
  m_hBandEvent = nullptr;
  // Handles and pointers are cleared, so a repeated call frees nothing twice. The back-end context
  // and display list stay until Release.
  m_pCancelFlag = nullptr;
}
