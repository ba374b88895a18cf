// Record-mode bodies of the drawing hooks (the hooks choose the mode).
#pragma once

#include "platform/engine/ddi/ddi.h"

// Takes the arguments of the engine's path, line, bitmap, gradient and text calls, one function
// per kind of call, and adds a colour test for 24-bit sources. The parameters keep the DDI's types
// and order, but some lists are shorter than the DDI entry's, so a hook cannot hand its arguments
// on blindly.
BOOL RecordFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                    FLONG flOptions);
BOOL RecordStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                      LINEATTRS* pla, MIX mix);
BOOL RecordStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                             LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL RecordLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                  MIX mix);
// DrvStretchBlt also has a halftone origin and a mask origin. Neither comes through here, while
// RecordStretchBltROP receives both.
BOOL RecordStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, RECTL* prclDest, RECTL* prclSrc, ULONG iMode);
BOOL RecordStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                         ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL RecordPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  COLORADJUSTMENT* pca, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL RecordSourceBlend(BYTE type, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                       RECTL* prclSrc, DWORD last);
// Leaves out DrvGradientFill's colour translation and extents rectangle, so a body has to work
// from the vertices, mesh and clip.
BOOL RecordGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                        POINTL* pptlDitherOrg, ULONG ulMode);
BOOL RecordTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque);
// Whether a 24-bit source shows three different colours along its diagonal.
bool DiagonalShowsColour(SURFOBJ* pso);
