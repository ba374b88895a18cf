// The driver's entries as the graphics engine calls them.
#pragma once

#include "platform/engine/ddi/ddi.h"

extern "C" {
// Declares the functions through which the Windows graphics engine drives this printer driver, and
// the table that lists them. The first four have C linkage, so their names carry no C++
// decoration; the others are ordinary C++ functions reached by address. Control runs from enabling
// the driver, through creating a device and its surface, to documents, pages and drawing calls,
// and teardown goes the opposite way. The engine calls through untyped table pointers, so the
// compiler cannot catch a parameter list or calling convention that differs from what the engine
// expects.
BOOL WINAPI DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID reserved);
BOOL WINAPI DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
BOOL WINAPI DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
VOID WINAPI DrvDisableDriver();
}

// The handle returned here comes back in the dhpdev field of the surfaces passed to the drawing
// hooks. The recording code casts that field straight to CDGrxDevice*, so the handle has to be the
// address of such an object.
DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                            ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                            HANDLE hDriver);
VOID WINAPI DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
VOID WINAPI DrvDisablePDEV(DHPDEV dhpdev);
// Both devices exist during this call, so state that must outlive a mode change has to move from
// the old one to the new one here.
BOOL WINAPI DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
HSURF WINAPI DrvEnableSurface(DHPDEV dhpdev);
VOID WINAPI DrvDisableSurface(DHPDEV dhpdev);
ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
BOOL WINAPI DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL WINAPI DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL WINAPI DrvStartPage(SURFOBJ* pso);
BOOL WINAPI DrvSendPage(SURFOBJ* pso);
BOOL WINAPI DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
BOOL WINAPI DrvNextBand(SURFOBJ* pso, POINTL* pptl);
BOOL WINAPI DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                        FLONG flOptions);
BOOL WINAPI DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                 LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                 FLONG flOptions);
BOOL WINAPI DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL WINAPI DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                      RECTL* prclBounds, MIX mix);
BOOL WINAPI DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                        POINTL* pptlSrc);
BOOL WINAPI DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                      ROP4 rop4);
// RecordStretchBlt takes neither pptlHTOrg nor pptlMask, and it returns FALSE when a mask surface
// is given.
BOOL WINAPI DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                          POINTL* pptlMask, ULONG iMode);
// RecordTextOut receives neither pptlOrg nor mix, so a text record holds no brush origin and no
// mix mode.
BOOL WINAPI DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
VOID WINAPI DrvDestroyFont(FONTOBJ* pfo);
ULONG WINAPI DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                            XLATEOBJ* pxlo, ULONG iHatch);
BOOL WINAPI DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
                      ULONG iMode);
BOOL WINAPI DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          RECTL* prclSrc, BLENDOBJ* pBlendObj);
// RecordGradientFill receives neither pxlo nor prclExtents; the record describes the gradient by
// its clip, dither origin, vertices and mesh.
BOOL WINAPI DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                            PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
BOOL WINAPI DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                              RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
BOOL WINAPI DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                             POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);

// The function table handed to the engine: the first 26 entries for an
// engine of the 0x20000 interface, all 31 from 0x30000 on.
extern const DRVFN GrxDrvFnTable[31];
