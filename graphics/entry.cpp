// Library entries, the function table and the device and surface entries.
#include "graphics/device.h"
#include "graphics/grx_runtime.h"
#include "graphics/hooks.h"

// Connects the engine to the driver: DrvEnableDriver hands out the hook table, and the entries
// after it manage the CDGrxDevice behind each DHPDEV. The handle is the device's address, so an
// entry only has to cast it. A device is built by DrvEnablePDEV, learns its engine handle in
// DrvCompletePDEV and gets a surface from DrvEnableSurface; DrvDisableSurface and DrvDisablePDEV
// take these down again. DrvResetPDEV lets a new device take over from an old one.
#define GRX_FN(index, hook) {index, reinterpret_cast<PFN>(reinterpret_cast<void*>(hook))}

// The order matters: an engine below version 3 is given only the first 26 entries, so the five
// from DrvPlgBlt on must stay last. A hook added for all engines belongs before them, with both
// counts raised.
const DRVFN GrxDrvFnTable[31] = {
    GRX_FN(INDEX_DrvDisableDriver, DrvDisableDriver),
    GRX_FN(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    GRX_FN(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    GRX_FN(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    GRX_FN(INDEX_DrvResetPDEV, DrvResetPDEV),
    GRX_FN(INDEX_DrvEnableSurface, DrvEnableSurface),
    GRX_FN(INDEX_DrvDisableSurface, DrvDisableSurface),
    GRX_FN(INDEX_DrvEscape, DrvEscape),
    GRX_FN(INDEX_DrvStartDoc, DrvStartDoc),
    GRX_FN(INDEX_DrvEndDoc, DrvEndDoc),
    GRX_FN(INDEX_DrvStartPage, DrvStartPage),
    GRX_FN(INDEX_DrvSendPage, DrvSendPage),
    GRX_FN(INDEX_DrvStartBanding, DrvStartBanding),
    GRX_FN(INDEX_DrvNextBand, DrvNextBand),
    GRX_FN(INDEX_DrvFillPath, DrvFillPath),
    GRX_FN(INDEX_DrvStrokePath, DrvStrokePath),
    GRX_FN(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    GRX_FN(INDEX_DrvPaint, DrvPaint),
    GRX_FN(INDEX_DrvLineTo, DrvLineTo),
    GRX_FN(INDEX_DrvCopyBits, DrvCopyBits),
    GRX_FN(INDEX_DrvBitBlt, DrvBitBlt),
    GRX_FN(INDEX_DrvStretchBlt, DrvStretchBlt),
    GRX_FN(INDEX_DrvTextOut, DrvTextOut),
    GRX_FN(INDEX_DrvDestroyFont, DrvDestroyFont),
    GRX_FN(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    GRX_FN(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    GRX_FN(INDEX_DrvPlgBlt, DrvPlgBlt),
    GRX_FN(INDEX_DrvAlphaBlend, DrvAlphaBlend),
    GRX_FN(INDEX_DrvGradientFill, DrvGradientFill),
    GRX_FN(INDEX_DrvTransparentBlt, DrvTransparentBlt),
    GRX_FN(INDEX_DrvStretchBltROP, DrvStretchBltROP),
};

static constexpr ULONG kEngineVersion2 = 0x20000;
static constexpr ULONG kEngineVersion3 = 0x30000;
static constexpr ULONG kHooksOfVersion2 = 26;

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD reason, LPVOID) {
  // The progress block is opened once per process and closed when the library leaves it; thread
  // notifications do nothing.
  if (reason == DLL_PROCESS_ATTACH) GrxOpenProgressBlock();
  else if (reason == DLL_PROCESS_DETACH) GrxCloseProgressBlock();
  return TRUE;
}

extern "C" BOOL WINAPI DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  // Nothing is written to the caller's structure unless it is large enough for all the fields set
  // below.
  if (iEngineVersion < kEngineVersion2 || cj < sizeof(DRVENABLEDATA) || !pded) return FALSE;
  if (iEngineVersion < kEngineVersion3) {
    pded->iDriverVersion = kEngineVersion2;
    pded->c = kHooksOfVersion2;
  } else {
    pded->iDriverVersion = kEngineVersion3;
    pded->c = 31;
  }
  pded->pdrvfn = const_cast<DRVFN*>(GrxDrvFnTable);
  return TRUE;
}

extern "C" BOOL WINAPI DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) return FALSE;
  // The needed size is reported before the buffer is checked, so a caller can ask for it with a
  // null buffer and still read the answer after the failure.
  if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
  if (!pBuffer || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(pBuffer) = 1;
  return TRUE;
}

extern "C" VOID WINAPI DrvDisableDriver() {
  // Each device destroyed its own back-end context when it was disabled;
  // what remains is the module shared by the process.
  GrxUnloadBackEnd();
}

static CDGrxDevice* Device(DHPDEV dhpdev) { return reinterpret_cast<CDGrxDevice*>(dhpdev); }

DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo,
                            DEVINFO* pdi, HDEV, LPWSTR, HANDLE hDriver) {
  // The engine hands over the device mode that the driver's user side
  // prepared; anything shorter than the driver's own form is refused.
  if (!pdm || static_cast<DWORD>(pdm->dmSize) + pdm->dmDriverExtra < kExtDevModeWSize) return nullptr;
  // GrxAlloc doesn't clear the block and no constructor runs, so the fields have no defined values
  // until Init sets them.
  auto* device = static_cast<CDGrxDevice*>(GrxAlloc(sizeof(CDGrxDevice)));
  if (!device) return nullptr;
  // If either step fails, the device is released and freed here, since the engine gets no handle
  // through which it could do so later.
  if (!device->Init(reinterpret_cast<const EXTDEVMODEW*>(pdm), hDriver) ||
      !device->FillDeviceCaps(cjCaps, pdevcaps, cjDevInfo, pdi)) {
    device->Release();
    GrxFree(device);
    return nullptr;
  }
  return reinterpret_cast<DHPDEV>(device);
}

VOID WINAPI DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  // The engine's own handle is known only now, after DrvEnablePDEV has returned.
  if (dhpdev) Device(dhpdev)->m_hdev = hdev;
}

VOID WINAPI DrvDisablePDEV(DHPDEV dhpdev) {
  if (!dhpdev) return;
  // Release has to come first: it works on the device's fields, which are gone once the block is
  // freed.
  Device(dhpdev)->Release();
  GrxFree(Device(dhpdev));
}

BOOL WINAPI DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  // The state moves from the old device to the new one. With either handle null there is nothing
  // to move, and the reset still succeeds.
  if (dhpdevOld && dhpdevNew) Device(dhpdevNew)->TakeOver(Device(dhpdevOld));
  return TRUE;
}

HSURF WINAPI DrvEnableSurface(DHPDEV dhpdev) {
  if (!dhpdev) return nullptr;
  CDGrxDevice* device = Device(dhpdev);
  // This choice settles the mode for the drawing hooks, which tell the two kinds of surface apart
  // by dhsurf.
  return device->BackEndMode() ? device->EnableBackEndSurface() : device->EnableRecordSurface();
}

VOID WINAPI DrvDisableSurface(DHPDEV dhpdev) {
  if (dhpdev) Device(dhpdev)->DisableSurface();
}
