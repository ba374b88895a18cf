// The band dump thread, and mirroring and turning of bands. Every band is
// checked before its bits are touched: the description comes from the
// printer driver, and a band with no address, an unknown depth, a rectangle
// outside the page or more rows than its buffer holds is not dumped.
#include "printproc/band_dump.h"

#include <cstring>
#include <new>
#include <utility>

#include "printproc/print_processor.h"

namespace {

using FixFn = LPVOID(WINAPI*)(DWORD, DWORD, BOOL);
using UnfixFn = VOID(WINAPI*)(DWORD);

HMODULE Wow32() {
  static HMODULE module = LoadLibraryA("wow32.dll");
  return module;
}

constexpr DWORD kOneStripRows = 512;
constexpr DWORD kStripRows = 256;

}  // namespace

void* WowFix(DWORD address16, DWORD size) {
  static const auto fix = reinterpret_cast<FixFn>(
      reinterpret_cast<void*>(GetProcAddress(Wow32(), "WOWGetVDMPointerFix")));
  return fix && address16 ? fix(address16, size, TRUE) : nullptr;
}

void WowUnfix(DWORD address16) {
  static const auto unfix = reinterpret_cast<UnfixFn>(
      reinterpret_cast<void*>(GetProcAddress(Wow32(), "WOWGetVDMPointerUnfix")));
  if (unfix && address16) unfix(address16);
}

CDBandDumpThread::CDBandDumpThread(CPrintProcessor* owner)
    : m_hGoEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hIdleEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hThread(nullptr),
      m_bStop(0),
      m_pOwner(owner),
      m_bFailed(0) {}

CDBandDumpThread::~CDBandDumpThread() {
  if (m_hThread) {
    InterlockedExchange(&m_bStop, 1);
    SetEvent(m_hGoEvent);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
  }
  if (m_hGoEvent) CloseHandle(m_hGoEvent);
  if (m_hIdleEvent) CloseHandle(m_hIdleEvent);
}

bool CDBandDumpThread::Start() {
  if (!m_hGoEvent || !m_hIdleEvent) return false;
  m_hThread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  if (!m_hThread) return false;
  SetThreadPriority(m_hThread, THREAD_PRIORITY_HIGHEST);
  return true;
}

void CDBandDumpThread::Go() {
  ResetEvent(m_hIdleEvent);
  SetEvent(m_hGoEvent);
}

void CDBandDumpThread::WaitIdle() {
  HANDLE both[2] = {m_hIdleEvent, m_hThread};
  WaitForMultipleObjects(2, both, FALSE, INFINITE);  // a thread that ended is idle too
}

DWORD WINAPI CDBandDumpThread::ThreadMain(void* self) {
  static_cast<CDBandDumpThread*>(self)->Run();
  return 0;
}

void CDBandDumpThread::Run() {
  // The idle event is set only once a band is dumped (or the thread ends).
  // Set whenever the go event is found clear, it could land just after the
  // spooler's thread reset it for the thread's first band (the thread had
  // looked at the go event before it was set), and that band would count as
  // dumped before it was: the page ended without it. The spooler's thread
  // sets go only after it saw idle, or right after the thread's start.
  for (;;) {
    WaitForSingleObject(m_hGoEvent, INFINITE);
    ResetEvent(m_hGoEvent);
    if (m_bStop) break;
    DumpBand();
    SetEvent(m_hIdleEvent);
  }
  SetEvent(m_hIdleEvent);
}

void CDBandDumpThread::DumpBand() {
  CPrintProcessor& p = *m_pOwner;
  const print9x::BandInfo band = p.m_BandInfo;
  if (!p.BandIsSound(band)) {
    InterlockedExchange(&m_bFailed, 1);
    return;
  }
  p.m_pBandBits = static_cast<BYTE*>(WowFix(band.address16, band.bufferSize));
  if (!p.m_pBandBits) {
    InterlockedExchange(&m_bFailed, 1);
    return;
  }
  const bool landscape = p.IsLandscape() != FALSE;
  const DWORD width = static_cast<DWORD>(band.right - band.left);
  const DWORD height = static_cast<DWORD>(band.bottom - band.top);
  BYTE* bits = p.m_pBandBits;
  bool ok = true;
  if (band.hasData) {
    if (p.IsMirrorImage()) p.MirrorBand();
    if (landscape) {
      ok = p.RotateBand() != FALSE;
      bits = p.m_pRotateBuffer;
    }
  }
  if (!ok || !bits) {
    InterlockedExchange(&m_bFailed, 1);
    WowUnfix(band.address16);
    return;
  }
  const DWORD number = band.bandNumber & 0xFFFF;
  RECT out;
  DWORD rowBytes, rows;
  if (landscape) {
    out.left = band.top;
    out.right = band.bottom;
    out.top = static_cast<LONG>((number - 1) * static_cast<DWORD>(p.m_sizeBand.cx));
    out.bottom = out.top + static_cast<LONG>(width);
    rowBytes = (height * band.bitsPerPixel + 7) / 8;
    rows = width;
  } else {
    out.left = band.left;
    out.right = band.right;
    out.top = static_cast<LONG>((number - 1) * static_cast<DWORD>(p.m_sizeBand.cy));
    out.bottom = out.top + static_cast<LONG>(height);
    rowBytes = ((width * band.bitsPerPixel + 31) / 8) & ~3u;
    rows = height;
  }
  if (!band.hasData) {
    p.BandDump(bits, &out, rowBytes, FALSE);
  } else {
    const DWORD stripRows = rows < kOneStripRows ? rows : (rows + rows / kStripRows - 1) / (rows / kStripRows);
    for (DWORD done = 0; done < rows;) {
      const DWORD n = rows - done < stripRows ? rows - done : stripRows;
      RECT strip = out;
      strip.top = out.top + static_cast<LONG>(done);
      strip.bottom = strip.top + static_cast<LONG>(n);
      p.BandDump(bits, &strip, rowBytes, TRUE);
      p.UpdatePercentComplete(n);
      bits += static_cast<size_t>(n) * rowBytes;
      done += n;
    }
  }
  WowUnfix(band.address16);
}

BOOL CPrintProcessor::BandIsSound(const print9x::BandInfo& band) {
  if (!band.address16) return FALSE;
  if (band.bitsPerPixel != 1 && band.bitsPerPixel != 8 && band.bitsPerPixel != 24) return FALSE;
  const int width = GetDeviceCaps(m_hDC, HORZRES), height = GetDeviceCaps(m_hDC, VERTRES);
  if (band.left < 0 || band.top < 0 || band.right <= band.left || band.bottom <= band.top || band.right > width ||
      band.bottom > height)
    return FALSE;
  const ULONGLONG rowBytes = print9x::BandRowBytes(band.right - band.left, band.bitsPerPixel);
  return rowBytes * static_cast<ULONGLONG>(band.bottom - band.top) <= band.bufferSize;
}

// Each band is mirrored with its own width and row stride (the last strip
// of a landscape page is narrower than the first).
BOOL CPrintProcessor::MirrorBand() {
  const print9x::BandInfo& band = m_BandInfo;
  const DWORD bpp = band.bitsPerPixel;
  const LONG rows = band.bottom - band.top, width = band.right - band.left;
  const DWORD stride = print9x::BandRowBytes(width, bpp);
  for (LONG y = 0; y < rows; ++y) {
    BYTE* row = m_pBandBits + static_cast<size_t>(y) * stride;
    for (LONG a = 0, b = width - 1; a < b; ++a, --b) {
      if (bpp == 8) {
        std::swap(row[a], row[b]);
      } else if (bpp == 24) {
        for (int k = 0; k < 3; ++k) std::swap(row[a * 3 + k], row[b * 3 + k]);
      } else if (bpp == 1) {
        const BYTE ma = static_cast<BYTE>(0x80 >> (a % 8)), mb = static_cast<BYTE>(0x80 >> (b % 8));
        const bool va = row[a / 8] & ma, vb = row[b / 8] & mb;
        row[a / 8] = static_cast<BYTE>(vb ? row[a / 8] | ma : row[a / 8] & ~ma);
        row[b / 8] = static_cast<BYTE>(va ? row[b / 8] | mb : row[b / 8] & ~mb);
      }
    }
  }
  return TRUE;
}

// 90 degrees clockwise: source pixel (x, y) goes to row x, column H - 1 - y.
// Width and height are the band's own; the buffer grows for a larger band.
BOOL CPrintProcessor::RotateBand() {
  const print9x::BandInfo& band = m_BandInfo;
  const DWORD bpp = band.bitsPerPixel;
  if (bpp != 1 && bpp != 8 && bpp != 24) return FALSE;
  const DWORD W = static_cast<DWORD>(band.right - band.left), H = static_cast<DWORD>(band.bottom - band.top);
  const DWORD srcStride = print9x::BandRowBytes(static_cast<LONG>(W), bpp);
  const DWORD dstRow = (H * bpp + 7) / 8;
  const ULONGLONG need = static_cast<ULONGLONG>(W) * dstRow;
  if (need > 0x7FFFFFFF) return FALSE;
  if (!m_pRotateBuffer || m_dwRotateBufferSize < need) {
    delete[] m_pRotateBuffer;
    m_pRotateBuffer = new (std::nothrow) BYTE[static_cast<size_t>(need ? need : 1)];
    m_dwRotateBufferSize = m_pRotateBuffer ? static_cast<DWORD>(need) : 0;
    if (!m_pRotateBuffer) return FALSE;
  }
  const BYTE* src = m_pBandBits;
  if (bpp == 1) {
    memset(m_pRotateBuffer, 0xFF, static_cast<size_t>(need));
    for (DWORD x = 0; x < W; ++x) {
      BYTE* dst = m_pRotateBuffer + static_cast<size_t>(x) * dstRow;
      for (DWORD y = 0; y < H; ++y) {
        const BYTE* row = src + static_cast<size_t>(y) * srcStride;
        if (!(row[x / 8] & (0x80 >> (x % 8)))) {
          const DWORD col = H - 1 - y;
          dst[col / 8] &= static_cast<BYTE>(~(0x80 >> (col % 8)));
        }
      }
    }
  } else {
    const DWORD bytes = bpp / 8;
    for (DWORD x = 0; x < W; ++x) {
      BYTE* dst = m_pRotateBuffer + static_cast<size_t>(x) * dstRow;
      for (DWORD y = H; y-- > 0;) {
        memcpy(dst, src + static_cast<size_t>(y) * srcStride + x * bytes, bytes);
        dst += bytes;
      }
    }
  }
  return TRUE;
}
