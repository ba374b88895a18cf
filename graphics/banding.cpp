// Band hand-off to the rendering back end: the progress block that status
// windows read, the copy of each band into the hand-off buffer (turned for
// landscape pages), mirroring, the band worker and the blank rows.
#include "graphics/device.h"
#include "graphics/grx_runtime.h"

HANDLE g_hProgressMapping;
DWORD g_PageNumber;

// ---------------------------------------------------------------- progress block

namespace {

// Every authenticated user (the status windows) and the local system (the
// spooler) may read and write the block (JobProgressSecurity).
const wchar_t kProgressName[] = L"Global\\CV_VJ_Share";

}  // namespace

static const wchar_t* ProgressName() {
#ifdef GRX_TEST_SEAMS
  // Test programs run side by side: each may give the block a name of its own.
  static wchar_t name[128];
  if (GetEnvironmentVariableW(L"K940_PROGRESS_BLOCK", name, 128) - 1 < 127) return name;
#endif
  return kProgressName;
}

void GrxOpenProgressBlock() {
  JobProgressSecurity security;
  g_hProgressMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, security.get(), PAGE_READWRITE, 0,
                                          sizeof(JobProgressBlock), ProgressName());
  if (JobProgressBlock* block = GrxMapProgress()) {
    block->dwCurrentPage = 0;
    block->dwBandCount = 0;
    block->dwCurrentBand = 0;
    block->dwResetRequest = 0;
    block->dwEndDoc = 1;
    GrxUnmapProgress(block);
  }
}

void GrxCloseProgressBlock() {
  if (g_hProgressMapping) CloseHandle(g_hProgressMapping);
  g_hProgressMapping = nullptr;
}

JobProgressBlock* GrxMapProgress() {
  if (!g_hProgressMapping) return nullptr;
  return static_cast<JobProgressBlock*>(
      MapViewOfFile(g_hProgressMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(JobProgressBlock)));
}

void GrxUnmapProgress(JobProgressBlock* block) {
  if (block) UnmapViewOfFile(block);
}

// ---------------------------------------------------------------- cancel

bool CDGrxDevice::CancelRequested() const {
  const BYTE* flag = m_pCancelFlag;
  if (!flag) return false;
  // The byte belongs to the caller, who may have let it go: it is read only
  // while its page is committed and readable.
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(flag, &info, sizeof(info)) != sizeof(info) || info.State != MEM_COMMIT) return false;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  if (!(info.Protect & readable) || (info.Protect & PAGE_GUARD)) return false;
  return *flag != 0;
}

BOOL CDGrxDevice::IsAborted(SURFOBJ* pso) {
  if (EngCheckAbort(pso) || CancelRequested()) {
    g_PageNumber = 0;
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------- back-end calls

BOOL CDGrxDevice::StartBackEndDocument() {
  if (m_bDocStarted) return TRUE;
  if (m_BackEnd.StartDocument && !m_BackEnd.StartDocument(m_pBackEndContext)) return FALSE;
  m_bDocStarted = TRUE;
  return TRUE;
}

static BOOL SendBlankRows(CDGrxDevice* device, DWORD rows) {
  if (rows == 0 || !device->m_BackEnd.ProcessBand) return TRUE;
  const DWORD cb = device->RowBytes(device->Landscape());
  BYTE* row = static_cast<BYTE*>(GrxAlloc(cb));
  if (!row) return FALSE;
  GrxFill(row, 0xFF, cb);
  BOOL ok = TRUE;
  for (DWORD i = 0; i < rows && ok; ++i) {
    DWORD consumed = 0;
    ok = device->m_BackEnd.ProcessBand(device->m_pBackEndContext, row, cb, &consumed);
  }
  GrxFree(row);
  return ok;
}

BOOL CDGrxDevice::SendBlankRowsAbove() { return SendBlankRows(this, m_DevMode.dmGraphicsBlock.dgBlankRowsAbove); }

BOOL CDGrxDevice::SendBlankRowsBelow() {
  // The rows below follow the page's last band.
  if (m_BandCount != 0) {
    if (!WaitForBandWorker()) return FALSE;
    if (m_hBandEvent) ResetEvent(m_hBandEvent);
  }
  return SendBlankRows(this, m_DevMode.dmGraphicsBlock.dgBlankRowsBelow);
}

bool CDGrxDevice::WaitForBandWorker() {
  if (m_hWorker) {
    WaitForSingleObject(m_hWorker, INFINITE);
    CloseHandle(m_hWorker);
    m_hWorker = nullptr;
  }
  return m_BandFailed == 0;
}

// ---------------------------------------------------------------- band copy

static DWORD DeviceRowBytes(DWORD pixels, DWORD bpp) { return ((pixels * bpp + 31) / 32) * 4; }

// Device rows turned at once on a landscape page.
constexpr LONG kTurnTileRows = 16;

BOOL CDGrxDevice::CopyBand(SURFOBJ* pso) {
  if (!m_pBandBuffer || m_cbBandBuffer == 0) return FALSE;
  if (m_BandCount != 0) {
    // The previous band's worker owns the buffer until it is done.
    WaitForBandWorker();
    if (m_hBandEvent) {
      WaitForSingleObject(m_hBandEvent, INFINITE);
      ResetEvent(m_hBandEvent);
    }
  }
  if (!pso->pvBits || !pso->pvScan0) return FALSE;
  if (!Landscape()) {
    DWORD cb = pso->cjBits < m_cbBandBuffer ? pso->cjBits : m_cbBandBuffer;
    GrxCopy(m_pBandBuffer, pso->pvBits, cb);
    return TRUE;
  }
  const DWORD bpp = GdiInfo()->cBitsPixel;
  GrxFill(m_pBandBuffer, bpp == 1 ? 0 : m_FillByte, m_cbBandBuffer);
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  const bool last = m_BandCount != 0 && m_CurrentBand + 1 == m_BandCount;
  LONG first = 0, columns = cx;
  if (last) {
    columns = cx - static_cast<LONG>(m_Overhang);
    // A mirrored strip has its columns on the page at its right end.
    if (m_DevMode.dmColorBlock.dcMirror) first = static_cast<LONG>(m_Overhang);
  }
  const DWORD rowBytes = DeviceRowBytes(static_cast<DWORD>(cy), bpp);
  // Never more rows than the buffer holds, nor longer rows than its rows.
  if (rowBytes == 0) return FALSE;
  if (static_cast<DWORD>(columns) > m_cbBandBuffer / rowBytes) columns = static_cast<LONG>(m_cbBandBuffer / rowBytes);
  const BYTE* scan0 = static_cast<const BYTE*>(pso->pvScan0);
  const LONG delta = pso->lDelta;
  // The turn goes in tiles of device rows, so that the strip is read along
  // its rows and the written rows stay in the cache: walking down a strip
  // column touches a new cache line for every pixel.
  for (LONG j0 = 0; j0 < columns; j0 += kTurnTileRows) {
    const LONG j1 = columns - j0 < kTurnTileRows ? columns : j0 + kTurnTileRows;
    // Device row j is strip column first + j read from the bottom row up.
    const BYTE* in = scan0 + (cy - 1) * delta;
    if (bpp == 24) {
      for (LONG p = 0; p < cy; ++p, in -= delta) {
        for (LONG j = j0; j < j1; ++j) {
          const BYTE* from = in + static_cast<DWORD>(first + j) * 3;
          BYTE* to = m_pBandBuffer + static_cast<DWORD>(j) * rowBytes + static_cast<DWORD>(p) * 3;
          to[0] = from[0];
          to[1] = from[1];
          to[2] = from[2];
        }
      }
    } else if (bpp == 8) {
      for (LONG p = 0; p < cy; ++p, in -= delta) {
        for (LONG j = j0; j < j1; ++j) m_pBandBuffer[static_cast<DWORD>(j) * rowBytes + p] = in[first + j];
      }
    } else {
      for (LONG p = 0; p < cy; ++p, in -= delta) {
        const BYTE bit = static_cast<BYTE>(0x80 >> (p & 7));
        for (LONG j = j0; j < j1; ++j) {
          const LONG x = first + j;
          if (in[x >> 3] & (0x80 >> (x & 7))) m_pBandBuffer[static_cast<DWORD>(j) * rowBytes + (p >> 3)] |= bit;
        }
      }
    }
  }
  return TRUE;
}

BOOL CDGrxDevice::MirrorBandRows(SURFOBJ* pso) {
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  BYTE* row = static_cast<BYTE*>(pso->pvScan0);
  if (!row) return FALSE;
  const ULONG format = pso->iBitmapFormat;
  if (format != BMF_1BPP && format != BMF_8BPP && format != BMF_24BPP) return FALSE;
  for (LONG y = 0; y < cy; ++y, row += pso->lDelta) {
    for (LONG a = 0, b = cx - 1; a < b; ++a, --b) {
      if (format == BMF_24BPP) {
        BYTE* pa = row + a * 3;
        BYTE* pb = row + b * 3;
        for (int k = 0; k < 3; ++k) {
          BYTE t = pa[k];
          pa[k] = pb[k];
          pb[k] = t;
        }
      } else if (format == BMF_8BPP) {
        BYTE t = row[a];
        row[a] = row[b];
        row[b] = t;
      } else {
        const BYTE ma = static_cast<BYTE>(0x80 >> (a & 7)), mb = static_cast<BYTE>(0x80 >> (b & 7));
        const bool va = (row[a >> 3] & ma) != 0, vb = (row[b >> 3] & mb) != 0;
        if (va == vb) continue;
        row[a >> 3] ^= ma;
        row[b >> 3] ^= mb;
      }
    }
  }
  return TRUE;
}

// ---------------------------------------------------------------- hand-off

static DWORD WINAPI BandThreadProc(LPVOID parameter) {
  auto* device = static_cast<CDGrxDevice*>(parameter);
  if (device->m_BackEnd.ProcessBand) {
    DWORD consumed = 0;
    if (!device->m_BackEnd.ProcessBand(device->m_pBackEndContext, device->m_pBandBuffer, device->m_cbHandOff,
                                       &consumed))
      InterlockedExchange(&device->m_BandFailed, 1);
  }
  SetEvent(device->m_hBandEvent);
  return 0;
}

BOOL CDGrxDevice::HandOffBand(SURFOBJ* pso) {
  m_cbHandOff = m_cbBandBuffer;
  if (m_BandCount != 0 && m_CurrentBand + 1 == m_BandCount) {
    const DWORD rowBytes = Landscape() ? DeviceRowBytes(GdiInfo()->ulVertRes, GdiInfo()->cBitsPixel)
                                       : static_cast<DWORD>(pso->lDelta < 0 ? -pso->lDelta : pso->lDelta);
    const ULONGLONG dropped = static_cast<ULONGLONG>(m_Overhang) * rowBytes;
    m_cbHandOff = dropped < m_cbHandOff ? m_cbHandOff - static_cast<DWORD>(dropped) : 0;
  }
  if (m_BandCount != 0) {
    m_hWorker = CreateThread(nullptr, 0, BandThreadProc, this, 0, nullptr);
    if (!m_hWorker) {
      // No worker owns the buffer: the next wait must not block.
      SetEvent(m_hBandEvent);
      return FALSE;
    }
    return TRUE;
  }
  if (m_BackEnd.ProcessBand) {
    DWORD consumed = 0;
    if (!m_BackEnd.ProcessBand(m_pBackEndContext, m_pBandBuffer, m_cbHandOff, &consumed)) return FALSE;
  }
  return TRUE;
}
