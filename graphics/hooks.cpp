// Document, page and drawing hooks.
//
// Record mode (the device surface) turns each call into display-list
// records; back-end mode (the engine bitmap) lets the engine draw and moves
// the bands. The band hand-off to the back end, the progress block and the
// remaining record forms build on these.
#include "graphics/device.h"
#include "graphics/grx_runtime.h"
#include "graphics/hooks.h"
#include "graphics/record_hooks.h"

// Receives the engine's document, page and drawing calls and sends each down one of two ways,
// chosen by whether the surface has a dhsurf. On a device surface a hook resolves the ids of clip,
// brush and bitmaps and then writes one record that refers to them. On an engine bitmap a page
// goes out whole through DrvSendPage, or band by band through DrvStartBanding and repeated
// DrvNextBand calls until the origin is (-1, -1). The hooks share the device's band origin, band
// number, draw depth and page counters, so their order within a page matters.
BOOL GrxRealizeBrush(CDGrxDevice* device, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, XLATEOBJ* pxlo,
                     ULONG iHatch);

static CDGrxDevice* DeviceOf(SURFOBJ* pso) { return reinterpret_cast<CDGrxDevice*>(pso->dhpdev); }
static bool OnDeviceSurface(SURFOBJ* pso) { return pso && pso->dhsurf != nullptr; }

// ---------------------------------------------------------------- documents and pages

static void FillBitmap(CDGrxDevice* device, SURFOBJ* pso) {
  // Sets the entire bitmap to the device's fill byte, so that nothing of the previous page or band
  // shows through; a bitmap without bits is left alone.
  if (pso->pvBits && pso->cjBits) GrxFill(pso->pvBits, device->m_FillByte, pso->cjBits);
}

BOOL WINAPI DrvStartDoc(SURFOBJ* pso, LPWSTR, DWORD dwJobId) {
  CDGrxDevice* device = DeviceOf(pso);
  if (device->BackEndMode()) {
    if (JobProgressBlock* block = GrxMapProgress()) {
      // The counters are cleared only if DrvEndDoc has marked the previous document as finished;
      // otherwise they stay as they are.
      if (block->dwEndDoc == 1) {
        block->dwCurrentPage = 0;
        block->dwBandCount = 0;
        block->dwCurrentBand = 0;
        block->dwEndDoc = 0;
      }
      GrxUnmapProgress(block);
    }
  }
  if (!OnDeviceSurface(pso)) {
    // The back end's document is not begun here; the first DrvSendPage or DrvStartBanding asks for
    // that through StartBackEndDocument.
    device->m_bDocStarted = FALSE;
    // Back-end functions are optional: a missing one counts as success here and in the page hooks.
    if (device->m_BackEnd.NewSettings)
      return device->m_BackEnd.NewSettings(device->m_pBackEndContext, &device->m_DevMode) ? TRUE : FALSE;
    return TRUE;
  }
  // Every document gets a new serial, so that brushes and fonts recorded by
  // an earlier document on this surface are recorded again with ids of this
  // one. The stream head comes once, at the start of the surface's stream.
  device->m_cDocuments += 1;
  if (device->m_cbWritten == 0) {
    DWORD head[2] = {dwJobId, kTrailerSize};
    if (!device->WriteSpool(head, sizeof(head))) return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DrvStartPage(SURFOBJ* pso) {
  CDGrxDevice* device = DeviceOf(pso);
  if (device->BackEndMode()) {
    bool reset = false;
    if (JobProgressBlock* block = GrxMapProgress()) {
      // An unbanded page counts as one band. For a banded page the count stays 0 until
      // DrvStartBanding posts the real one.
      block->dwBandCount = device->m_BandCount == 0 ? 1 : 0;
      block->dwCurrentPage = g_PageNumber;
      block->dwCurrentBand = 0;
      // A reset request is consumed here and holds the page number for one page: with g_PageNumber
      // at 3 the block shows 3, and the next page shows 3 again instead of 4.
      if (block->dwResetRequest != 0) {
        block->dwBandCount = 0;
        block->dwResetRequest = 0;
        reset = true;
      }
      GrxUnmapProgress(block);
    }
    if (!reset) g_PageNumber += 1;
  }
  if (OnDeviceSurface(pso)) {
    // Keeps the low two bits across pages and drops the rest, among them the raster mark that
    // DrvSendPage may have set for the page before.
    device->m_ColorFlags = static_cast<BYTE>((device->m_ColorFlags & 3) | kColorBlackWhiteOnly);
    DWORD* counters = device->PageCounters();
    counters[CDGrxDevice::kRasterArea] = 0;
    // The page area in pixels is what DrvSendPage later compares the summed raster area with.
    counters[CDGrxDevice::kPageArea] = device->GdiInfo()->ulVertRes * device->GdiInfo()->ulHorzRes;
    counters[CDGrxDevice::kTextDrawn] = 0;
    counters[CDGrxDevice::kVectorDrawn] = 0;
    return device->m_DisplayList.BeginPage();
  }
  FillBitmap(device, pso);
  return TRUE;
}

static BOOL FinishBackEndPage(CDGrxDevice* device) {
  if (device->m_BackEnd.FinishPage && !device->m_BackEnd.FinishPage(device->m_pBackEndContext)) return FALSE;
  return TRUE;
}

BOOL WINAPI DrvSendPage(SURFOBJ* pso) {
  CDGrxDevice* device = DeviceOf(pso);
  if (OnDeviceSurface(pso)) {
    // A stroke-and-fill still waiting for its stroke belongs to this page:
    // it is dropped, never completed on a later page.
    device->m_PendingFill = kNoColor;
    device->m_PendingStrokeColor = kNoColor;
    DWORD* counters = device->PageCounters();
    DWORD raster = counters[CDGrxDevice::kRasterArea];
    // A page counts as raster once its pictures cover an eighth of it, or when it has any picture
    // but neither text nor vectors. At 800 by 1000 pixels the limit is 100000; a picture of 5000
    // pixels still marks a page that holds nothing else.
    if (raster >= counters[CDGrxDevice::kPageArea] / 8 ||
        (raster != 0 && counters[CDGrxDevice::kTextDrawn] == 0 && counters[CDGrxDevice::kVectorDrawn] == 0))
      device->m_ColorFlags |= kColorRasterPage;
    return device->m_DisplayList.EndPage(device->m_ColorFlags);
  }
  // Without banding the whole page is one band: blank rows above, the bitmap, blank rows below. An
  // aborted page skips all of that but is still finished.
  if (!device->IsAborted(pso)) {
    if (!device->StartBackEndDocument()) return FALSE;
    if (device->m_BackEnd.BeginPage && !device->m_BackEnd.BeginPage(device->m_pBackEndContext)) return FALSE;
    if (!device->SendBlankRowsAbove()) return FALSE;
    // Mirroring changes the bitmap in place, so it must precede CopyBand, or the rows would be
    // copied unmirrored.
    if (device->m_DevMode.dmColorBlock.dcMirror) device->MirrorBandRows(pso);
    // Set before the hand-off because no earlier band of this page exists to be waited for.
    SetEvent(device->m_hBandEvent);
    device->CopyBand(pso);
    if (!device->HandOffBand(pso) || !device->SendBlankRowsBelow()) return FALSE;
  }
  return FinishBackEndPage(device);
}

BOOL WINAPI DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  CDGrxDevice* device = DeviceOf(pso);
  if (device->m_BandCount != 0) {
    if (JobProgressBlock* block = GrxMapProgress()) {
      block->dwBandCount = device->m_BandCount;
      GrxUnmapProgress(block);
    }
    // No worker of this page runs yet: the first band must not wait.
    device->WaitForBandWorker();
    // Cleared only after the wait, so that a worker left from before can't mark the new page as
    // failed.
    device->m_BandFailed = 0;
    SetEvent(device->m_hBandEvent);
  }
  FillBitmap(device, pso);
  device->m_CurrentBand = 0;
  if (!device->StartBackEndDocument()) return FALSE;
  if (device->m_BackEnd.BeginPage && !device->m_BackEnd.BeginPage(device->m_pBackEndContext)) return FALSE;
  if (!device->SendBlankRowsAbove()) return FALSE;
  POINTL origin = {0, 0};
  // A mirrored landscape page is banded from its right edge: with a width of 6400 and bands of
  // 1000 the first origin is x = 5400.
  if (device->m_DevMode.dmColorBlock.dcMirror && device->Landscape())
    origin.x = static_cast<LONG>(device->GdiInfo()->ulHorzRes) - device->m_BandSize.cx;
  device->m_BandOrigin = origin;
  *pptl = origin;
  return TRUE;
}

// Called once the engine has drawn a band: sends that band on, then either names the origin of the
// next one or ends the page with (-1, -1).
BOOL WINAPI DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  CDGrxDevice* device = DeviceOf(pso);
  if (JobProgressBlock* block = GrxMapProgress()) {
    // The number is posted before it is raised, so the block shows the band just drawn, counted
    // from 0.
    block->dwCurrentBand = device->m_CurrentBand;
    GrxUnmapProgress(block);
  }
  const POINTL done = {-1, -1};
  if (device->IsAborted(pso)) {
    // A worker of the previous band may still run: the page ends after it.
    device->WaitForBandWorker();
    device->m_BandOrigin = done;
    *pptl = done;
    return FinishBackEndPage(device);
  }
  if (device->m_DevMode.dmColorBlock.dcMirror) device->MirrorBandRows(pso);
  device->CopyBand(pso);
  // A band the back end refused fails the page: no band is lost unseen.
  if (device->m_BandFailed || !device->HandOffBand(pso)) {
    device->WaitForBandWorker();
    device->m_BandOrigin = done;
    *pptl = done;
    return FALSE;
  }
  device->m_CurrentBand += 1;
  // The second abort test catches a cancel that came during the hand-off; the page then ends
  // without drawing another band.
  if (device->m_CurrentBand >= device->m_BandCount || device->IsAborted(pso)) {
    device->m_BandOrigin = done;
    *pptl = done;
    // The last band's worker ends before the page does, whatever the rows
    // below.
    if (!device->WaitForBandWorker()) return FALSE;
    if (!device->SendBlankRowsBelow()) return FALSE;
    return FinishBackEndPage(device);
  }
  // The wipe must come after CopyBand and HandOffBand, which still need the rows of the band just
  // drawn.
  FillBitmap(device, pso);
  POINTL origin = {0, 0};
  const LONG band = static_cast<LONG>(device->m_CurrentBand);
  // Portrait bands step down the page: band 2 at a height of 500 starts at y = 1000.
  if (!device->Landscape()) {
    origin.y = device->m_BandSize.cy * band;
  } else if (device->m_DevMode.dmColorBlock.dcMirror) {
    // Steps leftwards from the right edge: width 6400 and bands of 1000 put band 1 at 4400. Band 6
    // would start at -600 and is moved to 0, so the last origin never lies off the page.
    LONG x = static_cast<LONG>(device->GdiInfo()->ulHorzRes) - device->m_BandSize.cx * (band + 1);
    origin.x = x > 0 ? x : 0;
  } else {
    origin.x = device->m_BandSize.cx * band;
  }
  device->m_BandOrigin = origin;
  *pptl = origin;
  return TRUE;
}

BOOL WINAPI DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  CDGrxDevice* device = DeviceOf(pso);
  if (device->BackEndMode()) {
    if (JobProgressBlock* block = GrxMapProgress()) {
      // This mark is what allows the next DrvStartDoc to clear the counters.
      block->dwEndDoc = 1;
      GrxUnmapProgress(block);
    }
    g_PageNumber = 0;
  }
  if (OnDeviceSurface(pso)) return device->m_DisplayList.EndDocument((fl & ED_ABORTDOC) ? TRUE : FALSE);
  // The last worker has to end before the back end is told that the document is over.
  device->WaitForBandWorker();
  BOOL ok = TRUE;
  // A failure here is reported, yet the document still counts as ended, so the next one starts
  // afresh.
  if (device->m_BackEnd.EndDocument && !device->m_BackEnd.EndDocument(device->m_pBackEndContext)) ok = FALSE;
  device->m_bDocStarted = FALSE;
  return ok;
}

// ---------------------------------------------------------------- escapes

static ULONG RefuseEscape() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0xFFFFFFFF;
}

// Answers the driver's own codes itself and passes two families on to the back end. A result of 0
// means the escape isn't supported, 0xFFFFFFFF that its arguments were refused.
ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!pso || !pso->dhpdev) return 0;
  CDGrxDevice* device = DeviceOf(pso);
  // An output size without an output buffer would have us (or the back end)
  // write through a null pointer.
  if (cjOut != 0 && !pvOut) return RefuseEscape();
  switch (iEsc) {
    case 0x44000000:
      // The cancel byte is an address in the caller's process: only the
      // process that made the device may name one.
      if (cjIn < 4 || !pvIn || GetCurrentProcessId() != device->m_OwnerProcess) return RefuseEscape();
      // The address is stored, not the byte, so a later look at the flag sees what the caller has
      // set since; the byte must therefore stay valid as long as the device may read it.
      device->m_pCancelFlag = *static_cast<BYTE**>(pvIn);
      if (device->BackEndMode() && device->m_BackEnd.AddedFunction)
        device->m_BackEnd.AddedFunction(device->m_pBackEndContext, iEsc, 4, &device->m_pCancelFlag, 0, nullptr);
      return 1;
    case 0x44000001:
      // Tells the caller the mode: 1 for the back end, 2 for recording.
      return device->BackEndMode() ? 1 : 2;
    case 0x44000002:
    case 0x44000003: {
      DWORD value = iEsc == 0x44000002 ? device->m_BandCount : device->m_CurrentBand;
      // The value is also the return value, so the buffer is optional; a shorter one gets only the
      // value's low bytes.
      if (pvOut) GrxCopy(pvOut, &value, cjOut < 4 ? cjOut : 4);
      return value;
    }
    default:
      break;
  }
  // The top byte selects the family: 0x61000005 belongs to 0x61 and is forwarded with its buffers
  // unchanged.
  const ULONG family = iEsc >> 24;
  if ((family == 0x42 || family == 0x61) && device->BackEndMode() && device->m_BackEnd.AddedFunction)
    return static_cast<ULONG>(
        device->m_BackEnd.AddedFunction(device->m_pBackEndContext, iEsc, cjIn, pvIn, cjOut, pvOut));
  return 0;
}

// ---------------------------------------------------------------- brushes and fonts

BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                            ULONG iHatch) {
  // The device comes from the target surface, so a brush can't be realized without one.
  if (!pbo || !psoTarget) return FALSE;
  return GrxRealizeBrush(reinterpret_cast<CDGrxDevice*>(psoTarget->dhpdev), pbo, psoTarget, psoPattern, pxlo,
                         iHatch);
}

VOID WINAPI DrvDestroyFont(FONTOBJ* pfo) {
  if (!pfo) return;
  // Frees the block in which ResolveFont remembers the font's record id. Clearing the pointer
  // makes a later ResolveFont allocate a new block instead of using the freed one.
  GrxFree(pfo->pvConsumer);
  pfo->pvConsumer = nullptr;
}

ULONG WINAPI DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

// ---------------------------------------------------------------- drawing

static LONG RectArea(const RECTL& r) { return (r.bottom - r.top) * (r.right - r.left); }

BOOL WINAPI DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  CDGrxDevice* device = DeviceOf(pso);
  if (!OnDeviceSurface(pso)) {
    POINTL origin = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
    // The engine may call back into these hooks while it draws, so the depth makes sure that only
    // the outermost call shifts the origin. For a band at (0, 1000) a brush origin of (0, 0)
    // becomes (0, -1000), which keeps a pattern continuous across bands; a second shift would
    // break it.
    if (++device->m_DrawDepth == 1) {
      origin.x -= device->m_BandOrigin.x;
      origin.y -= device->m_BandOrigin.y;
    }
    BOOL ok = EngPaint(pso, pco, pbo, &origin, mix);
    --device->m_DrawDepth;
    return ok;
  }
  CDDisplayListWriter& list = device->m_DisplayList;
  // A trivial clip is recorded as the rectangle it covers.
  CLIPOBJ rectClip;
  if (pco && pco->iDComplexity == DC_TRIVIAL) {
    // The change is made on a local copy, because the clip object belongs to the engine.
    rectClip = *pco;
    rectClip.iDComplexity = DC_RECT;
    pco = &rectClip;
  }
  DWORD clip = 0;
  // Inverting depends on what is already on the page and on nothing else, so this record carries
  // the clip alone.
  if (!pbo && mix == 0x0606) {
    if (!list.ResolveClip(pco, &clip)) return FALSE;
    CDDisplayRecord r(DLR_INVERT);
    r.Put32(clip);
    return r.Write(device);
  }
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  // Stands in the record for no brush, so a reader can tell that case from a real id.
  DWORD brush = kNoColor;
  if (pbo && !list.ResolveBrush(pbo, &brush)) return FALSE;
  CDDisplayRecord r(DLR_PAINT);
  r.Put32(mix);
  r.PutPoint(pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0});
  r.Put32(brush);
  r.Put32(clip);
  return r.Write(device);
}

BOOL WINAPI DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                      ROP4 rop4) {
  CDGrxDevice* device = DeviceOf(psoTrg);
  if (!OnDeviceSurface(psoTrg)) {
    POINTL source = pptlSrc ? *pptlSrc : POINTL{0, 0};
    POINTL mask = pptlMask ? *pptlMask : POINTL{0, 0};
    POINTL brush = pptlBrush ? *pptlBrush : POINTL{0, 0};
    // As in DrvPaint, only the outermost call adjusts the points. The engine gets local copies, so
    // the caller's points stay unchanged.
    if (++device->m_DrawDepth == 1) {
      // On bands after the first, a target that begins before the band by exactly the mask's
      // offset has that offset dropped: left = -200 with mask.x = 200 gives mask.x = 0. Each axis
      // is tested by itself.
      if (device->m_CurrentBand != 0 && prclTrg) {
        if (prclTrg->left < 0 && prclTrg->left == -mask.x) mask.x = 0;
        if (prclTrg->top < 0 && prclTrg->top == -mask.y) mask.y = 0;
      }
      brush.x -= device->m_BandOrigin.x;
      brush.y -= device->m_BandOrigin.y;
    }
    BOOL ok = EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, &source, &mask, pbo, &brush, rop4);
    --device->m_DrawDepth;
    return ok;
  }
  CDDisplayListWriter& list = device->m_DisplayList;
  DWORD sourceId = 0, maskId = 0, brush = 0, clip = 0;
  if (psoSrc && !list.AddBitmap(psoSrc, psoTrg, pxlo, &sourceId)) return FALSE;
  // A mask has no colours to translate, hence no translation object.
  if (psoMask && !list.AddBitmap(psoMask, psoTrg, nullptr, &maskId)) return FALSE;
  // A brush counts only together with its origin; otherwise the record has no brush part.
  const bool withBrush = pbo && pptlBrush;
  if (withBrush && !list.ResolveBrush(pbo, &brush)) return FALSE;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  // Adds the full target rectangle, whatever the clip leaves of it. DrvSendPage weighs the sum
  // against the page area.
  device->PageCounters()[CDGrxDevice::kRasterArea] += static_cast<DWORD>(RectArea(*prclTrg));
  CDDisplayRecord r(DLR_BITBLT);
  r.Put32(clip);
  r.Put32(rop4);
  r.PutRect(*prclTrg);
  // The flags tell a reader which parts follow, in the fixed order source, mask, brush. Source and
  // brush without a mask give 1 + 4 = 5.
  BYTE flags = (psoSrc ? 1 : 0) | (psoMask ? 2 : 0) | (withBrush ? 4 : 0);
  r.Put8(flags);
  if (psoSrc) {
    r.Put32(sourceId);
    r.PutPoint(pptlSrc ? *pptlSrc : POINTL{0, 0});
  }
  if (psoMask) {
    r.Put32(maskId);
    r.PutPoint(pptlMask ? *pptlMask : POINTL{0, 0});
  }
  if (withBrush) {
    r.Put32(brush);
    r.PutPoint(*pptlBrush);
  }
  return r.Write(device);
}

BOOL WINAPI DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                        POINTL* pptlSrc) {
  if (OnDeviceSurface(psoDest)) {
    CDGrxDevice* device = DeviceOf(psoDest);
    CDDisplayListWriter& list = device->m_DisplayList;
    DWORD sourceId = 0, clip = 0;
    // Bitmap and clip are resolved before the record is begun, so a failure returns without
    // writing a copy record.
    if (!list.AddBitmap(psoSrc, psoDest, pxlo, &sourceId)) return FALSE;
    if (!list.ResolveClip(pco, &clip)) return FALSE;
    // A 24-bit source counts as a picture only when its diagonal shows
    // colour; a source of any other depth but 1 bit counts whole.
    const bool raster = psoSrc->iBitmapFormat == BMF_24BPP ? DiagonalShowsColour(psoSrc)
                                                         : psoSrc->iBitmapFormat != BMF_1BPP;
    if (raster) device->PageCounters()[CDGrxDevice::kRasterArea] += static_cast<DWORD>(RectArea(*prclDest));
    CDDisplayRecord r(DLR_BITBLT);
    r.Put32(clip);
    // A plain copy uses the same record as DrvBitBlt, with the source-copy operation 0xCC and flag
    // 1 for a source as its only optional part.
    r.Put32(0xCC);
    r.PutRect(*prclDest);
    r.Put8(1);
    r.Put32(sourceId);
    r.PutPoint(pptlSrc ? *pptlSrc : POINTL{0, 0});
    return r.Write(device);
  }
  if (psoSrc && OnDeviceSurface(psoSrc)) {
    // With a clip the engine does the copy; the fill below covers the plain target rectangle only.
    if (pco) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    // Nothing to read back from the device surface: the target shows the
    // paper.
    if (!psoDest || !psoDest->pvScan0 || !prclDest) return TRUE;
    CDGrxDevice* device = DeviceOf(psoSrc);
    const LONG bytes = psoDest->iBitmapFormat == BMF_24BPP ? 3 : 1;
    for (LONG y = prclDest->top; y < prclDest->bottom; ++y) {
      // lDelta is signed, so the row address also comes out right for a bitmap stored bottom-up.
      BYTE* row = static_cast<BYTE*>(psoDest->pvScan0) + y * psoDest->lDelta;
      GrxFill(row + prclDest->left * bytes, device->m_FillByte,
              static_cast<DWORD>((prclDest->right - prclDest->left) * bytes));
    }
    return TRUE;
  }
  return TRUE;
}

BOOL WINAPI DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                          POINTL* pptlMask, ULONG iMode) {
  // The engine's stretch always runs with COLORONCOLOR, which drops surplus rows and columns
  // instead of blending them; the mode asked for reaches only the record.
  if (!OnDeviceSurface(psoDest))
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                         COLORONCOLOR);
  return RecordStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, prclDest, prclSrc, iMode);
}

BOOL WINAPI DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                       RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  CDGrxDevice* device = DeviceOf(pso);
  // DrvSendPage reads this mark: a page with text is not marked as raster for a small picture
  // alone.
  device->PageCounters()[CDGrxDevice::kTextDrawn] = 1;
  if (OnDeviceSurface(pso)) return RecordTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque);
  if (pstro) {
    // A background reaching past 16 bits of width is cut to them, or to the
    // clip rectangle's right edge when that lies within.
    RECTL& bk = pstro->rclBkGround;
    // The cast makes a negative right edge count as too large as well. A right edge of 70000 is
    // cut to 4464; a clip edge of 4800 then replaces it, while one of 4000 leaves 4464. The
    // engine's string object is changed in place.
    if (static_cast<ULONG>(bk.right) > 0xFFFF) {
      const LONG cut = bk.right & 0xFFFF;
      bk.right = (pco && pco->iDComplexity == DC_RECT && pco->rclBounds.right >= cut) ? pco->rclBounds.right : cut;
    }
  }
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

BOOL WINAPI DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                        FLONG flOptions) {
  // FALSE tells the engine that the driver didn't draw the path, so that it can render it into its
  // own bitmap.
  if (!OnDeviceSurface(pso)) return FALSE;
  return RecordFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL WINAPI DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (!OnDeviceSurface(pso)) return FALSE;
  return RecordStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                 LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                 FLONG flOptions) {
  // Stroke and fill reach the recorder in one call, each with its own brush but with one shared
  // brush origin.
  if (!OnDeviceSurface(pso)) return FALSE;
  return RecordStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                 flOptions);
}

BOOL WINAPI DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                      RECTL* prclBounds, MIX mix) {
  if (!OnDeviceSurface(pso)) return FALSE;
  return RecordLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL WINAPI DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL*, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  if (!OnDeviceSurface(psoTrg)) return FALSE;
  return RecordPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptfx, prcl, pptl, iMode);
}

BOOL WINAPI DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          RECTL* prclSrc, BLENDOBJ* pBlendObj) {
  // The blend object is required, since its four bytes go into the record.
  if (!OnDeviceSurface(psoDest) || !pBlendObj) return FALSE;
  DWORD blend;
  // Packs the four bytes of the blend function in memory order: operation 0, flags 0, constant
  // alpha 128 and alpha format 1 become 0x01800000.
  GrxCopy(&blend, &pBlendObj->BlendFunction, 4);
  return RecordSourceBlend(DLR_ALPHABLEND, psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, blend);
}

BOOL WINAPI DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX* pVertex, ULONG nVertex,
                            PVOID pMesh, ULONG nMesh, RECTL*, POINTL* pptlDitherOrg, ULONG ulMode) {
  if (!OnDeviceSurface(psoDest)) return FALSE;
  // The bounding rectangle and the colour translation are not passed on; vertices and mesh go with
  // their counts, and the mode tells how the mesh is to be read.
  return RecordGradientFill(psoDest, pco, pVertex, nVertex, pMesh, nMesh, pptlDitherOrg, ulMode);
}

BOOL WINAPI DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                              RECTL* prclSrc, ULONG iTransColor, ULONG) {
  if (!OnDeviceSurface(psoDst)) return FALSE;
  // Shares its recorder with DrvAlphaBlend: the record type tells the two apart, and the
  // transparent colour takes the place of the blend value.
  return RecordSourceBlend(DLR_TRANSPARENTBLT, psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor);
}

BOOL WINAPI DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                             POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  if (!OnDeviceSurface(psoDest)) return FALSE;
  // Unlike the plain stretch, this passes on the halftone origin and the mask point too, along
  // with the brush and the raster operation.
  return RecordStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                             pbo, rop4);
}
