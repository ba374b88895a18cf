// CBandDataProcessor: the rendering back end's context. The graphics driver
// creates it with _LoadDLL@24, hands it the job's device mode, the document
// and page starts and ends and the rendered bands, and destroys it through
// its virtual destructor. The back end cuts the bands into strips for the
// imaging library interface and writes the printer data that comes back into
// the print job.
#pragma once

#include <windows.h>

#include <vector>

#include "backend/imaging/ipc_interface.h"
#include "common/devmode.h"

// The spooler calls the output writer makes; tests replace them.
struct BackEndSpoolerCalls {
  BOOL(WINAPI* GetPrinterA)(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
  BOOL(WINAPI* WritePrinter)(HANDLE printer, LPVOID data, DWORD size, LPDWORD written);
};
extern BackEndSpoolerCalls g_BackEndSpooler;
// Where the band's strips go: the interface's band entry; tests watch it.
extern BOOL(WINAPI* g_pfnOutputStrip)(CDIPCInterface* ipc, const RECT* band, const BYTE* bits, BOOL hasData);

// Writes that fail with an error other than a cancel are tried this many
// times without progress, a second apart, before the job is given up.
inline constexpr int kWriteAttempts = 10;
inline constexpr DWORD kWriteRetryDelayMs = 1000;
// A paused printer is looked at this often.
inline constexpr DWORD kPausePollMs = 500;
// Strips handed to the imaging library are at most this many rows.
inline constexpr DWORD kStripRows = 256;

// Codes of _AddedFunction@24.
inline constexpr DWORD kAddedGetPendingSize = 0x42000000;
inline constexpr DWORD kAddedGetPendingData = 0x42000001;
inline constexpr DWORD kAddedSetCancelFlag = 0x44000000;

class CBandDataProcessor {
 public:
  // hdev is the graphics engine's device handle (an HDEV).
  CBandDataProcessor(HANDLE hdev, HANDLE printer, HINSTANCE module);
  virtual ~CBandDataProcessor();
  CBandDataProcessor(const CBandDataProcessor&) = delete;
  CBandDataProcessor& operator=(const CBandDataProcessor&) = delete;

  // The first three members are read and rewritten in place by the driver.
  HANDLE m_hdev;  // the engine's HDEV
  HANDLE m_hPrinter;
  HINSTANCE m_hModule;
  CDIPCInterface* m_pIPC = nullptr;
  const EXTDEVMODEW* m_pDevModeW = nullptr;
  EXTDEVMODE m_DevMode;
  DWORD m_RowCounter = 0;
  BYTE* m_pCancelFlag = nullptr;
  DWORD m_cbPending = 0;
  DWORD m_cbPendingHeld = 0;
  BYTE* m_pPendingHeld = nullptr;
  const BYTE* m_pLastOutput = nullptr;
  DWORD m_cbLastOutput = 0;
  // The printer's whole name, for the ink library (dmDeviceName keeps 31
  // characters of it).
  char m_szPrinterName[MAX_PATH] = {};
  // The output could not be written and the job was given up; stays set
  // until the next document, also when the driver gave no cancel byte.
  bool m_bOutputFailed = false;

  BOOL NewSettings(const EXTDEVMODEW* devmode);
  BOOL StartDocument();
  BOOL BeginPage();
  BOOL ProcessBand(const BYTE* bits, DWORD bytes, DWORD* consumed);
  BOOL FinishPage();
  BOOL EndDocument();
  int AddedFunction(DWORD code, DWORD inSize, void* in, DWORD outSize, void* out);

  static DWORD IPCAPI OutputCallback(void* context, const BYTE* data, DWORD size);
  DWORD WriteOutput(const BYTE* data, DWORD size);
  BOOL GetPrinterName(char* buffer, DWORD size);

  bool Cancelled() const { return m_bOutputFailed || (m_pCancelFlag && *m_pCancelFlag); }
  bool IsLandscape() const;
  // Bytes of one device row of a band; 0 before the first settings.
  DWORD RowBytes() const;
  DWORD RowPixels() const;

 private:
  // PRINTER_INFO_2 of the pause check, kept from block to block.
  std::vector<BYTE> m_PrinterInfo;

  void GiveUp();
  // Waits while the printer is paused; false when the job was cancelled meanwhile.
  bool WaitWhilePaused();
};

// The job's device mode in the print side's 618-byte form.
void ConvertToExtDevmode(const EXTDEVMODEW* from, EXTDEVMODE* to);
void ConvertQualitySettings(const DevColorBlock& color, EXTDEVMODE* to);

// Fields of the GDIINFO kept in DevGraphicsBlock::dgGdiInfo.
struct GdiInfoFields {
  DWORD horzRes, vertRes, bitsPixel;
  LONG physOffsetX, physOffsetY;
};
GdiInfoFields ReadGdiInfo(const DevGraphicsBlock& block);

// The process-wide job counter.
extern volatile LONG g_JobNumber;
