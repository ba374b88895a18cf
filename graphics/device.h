// The driver's device (its PDEV): one for each device context on the driver.
#pragma once

#include "common/devmode.h"
#include "common/job_progress.h"
#include "graphics/display_list.h"
#include "platform/engine/ddi/ddi.h"

// The entries of the rendering back end that a device calls.
struct BackEndFunctions {
  BOOL(WINAPI* StartDocument)(void* context);
  BOOL(WINAPI* BeginPage)(void* context);
  BOOL(WINAPI* FinishPage)(void* context);
  BOOL(WINAPI* EndDocument)(void* context);
  BOOL(WINAPI* NewSettings)(void* context, const EXTDEVMODEW* devmode);
  BOOL(WINAPI* ProcessBand)(void* context, const BYTE* bits, DWORD cb, DWORD* consumed);
  int(WINAPI* AddedFunction)(void* context, DWORD code, DWORD cbIn, void* in, DWORD cbOut, void* out);
};

// The first members of the back end's context, which the driver rewrites in
// place when it binds the context to a device. The context is destroyed
// through its virtual destructor.
class BandDataContext {
 public:
  virtual ~BandDataContext();
  HDEV m_hdev;
  HANDLE m_hPrinter;
  HINSTANCE m_hModule;
};

typedef BOOL(WINAPI* LoadDllFunction)(HDEV hdev, HANDLE printer, HINSTANCE module, const char* names,
                                      void** table, BandDataContext** context);

// Bits of m_ColorFlags.
enum : BYTE {
  kColorIndexed = 0x01,
  kColorBlackWhiteOnly = 0x04,
  kColorRasterPage = 0x10,
};

// Band budget when the printer data has no "BandSize".
inline constexpr DWORD kDefaultBandBudget = 4194304;
inline constexpr DWORD kShortGdiInfoSize = 264;
inline constexpr DWORD kShortDevInfoSize = 296;
inline constexpr DWORD kLongGdiInfoSize = 304;
inline constexpr DWORD kLongDevInfoSize = 300;

class CDGrxDevice {
 public:
  bool Init(const EXTDEVMODEW* devmode, HANDLE printer);
  void Release();
  BOOL FillDeviceCaps(ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi);
  DWORD RowBytes(bool landscape) const;
  bool CreatePalette();
  DWORD MapColor(DWORD color);
  BOOL WriteSpool(const void* data, DWORD cb);
  BOOL LoadBackEnd();
  // Destroys this device's back-end context.
  void ReleaseBackEnd();
  // Takes the running state of the device that a reset replaces.
  void TakeOver(CDGrxDevice* older);
  HSURF EnableBackEndSurface();
  HSURF EnableRecordSurface();
  void DisableSurface();

  // Banding and band hand-off (back-end mode).
  BOOL CopyBand(SURFOBJ* pso);
  BOOL MirrorBandRows(SURFOBJ* pso);
  BOOL SendBlankRowsAbove();
  BOOL SendBlankRowsBelow();
  BOOL HandOffBand(SURFOBJ* pso);
  BOOL IsAborted(SURFOBJ* pso);
  // Starts the document at the back end at its first page.
  BOOL StartBackEndDocument();
  // Waits until no band worker runs; true when every band handed on since
  // the page began was taken by the back end.
  bool WaitForBandWorker();
  // The cancel byte, when one was given and it can be read.
  bool CancelRequested() const;

  GDIINFO* GdiInfo() { return reinterpret_cast<GDIINFO*>(m_DevMode.dmGraphicsBlock.dgGdiInfo); }
  const GDIINFO* GdiInfo() const {
    return reinterpret_cast<const GDIINFO*>(m_DevMode.dmGraphicsBlock.dgGdiInfo);
  }
  DEVINFO* DevInfo() { return reinterpret_cast<DEVINFO*>(m_DevMode.dmGraphicsBlock.dgDevInfo); }
  bool BackEndMode() const { return (m_DevMode.dmGraphicsBlock.dgFlags & kGraphicsBackEndBanding) != 0; }
  bool Landscape() const { return m_DevMode.dmPublic.dmOrientation == DMORIENT_LANDSCAPE; }
  // The four page counters kept in the device mode's colour block.
  DWORD* PageCounters() { return reinterpret_cast<DWORD*>(m_DevMode.dmColorBlock.dcReserved2); }
  enum { kRasterArea = 0, kPageArea = 1, kTextDrawn = 2, kVectorDrawn = 3 };

  EXTDEVMODEW m_DevMode;
  BYTE m_FillByte;
  BYTE m_ColorFlags;
  HANDLE m_hPrinter;
  HDEV m_hdev;
  HSURF m_hsurf;
  DWORD m_CurrentBand;
  DWORD m_BandCount;
  DWORD m_Overhang;
  POINTL m_BandOrigin;
  BYTE* m_pBandBuffer;
  DWORD m_cbBandBuffer;
  DWORD m_cbHandOff;
  HANDLE m_hBandEvent;
  BYTE* m_pCancelFlag;
  BOOL m_bDocStarted;
  LONG m_DrawDepth;
  DWORD m_PendingFill;
  DWORD m_PendingStrokeColor;
  POINTL m_PendingBrushOrg;
  DWORD m_PendingFillMode;
  BackEndFunctions m_BackEnd;
  CDDisplayListWriter m_DisplayList;
  DWORD m_cbWritten;
  DWORD m_cDocuments;
  // The back end's context of this device: each device has its own, so that
  // two jobs of one process never share bands or settings.
  BandDataContext* m_pBackEndContext;
  // Band geometry of the engine bitmap (pixels of one band).
  SIZEL m_BandSize;
  // The running band worker (null when none runs) and whether a worker's
  // band was refused by the back end since the page began.
  HANDLE m_hWorker;
  volatile LONG m_BandFailed;
  // The process that made the device: only it may name a cancel byte.
  DWORD m_OwnerProcess;
  // The back-end context came from the device a reset replaced.
  BOOL m_bContextTakenOver;
};

// Process-wide: the back end's module, loaded once and shared by the devices.
extern HMODULE g_hBackEnd;
// Page number (0-based) across the documents of the process.
extern DWORD g_PageNumber;

// The shared progress block that status windows read: common/job_progress.h.

extern HANDLE g_hProgressMapping;
void GrxOpenProgressBlock();
void GrxCloseProgressBlock();
// A writable view of the whole block, null when there is no mapping; every
// view is given back with GrxUnmapProgress.
JobProgressBlock* GrxMapProgress();
void GrxUnmapProgress(JobProgressBlock* block);
void GrxUnloadBackEnd();
