// CPrintProcessor: the print processor of the Windows 9x spooler side, one
// object a job. It reads the job from the spooler, despools the driver's own
// spool file sheet side by sheet side and band by band, writes the printer
// data its subclass produces, answers pause, resume and cancel, and keeps a
// job status record other processes read. Exported whole (g++ names);
// CVHVPLIB.def pins the key names.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "common/devmode.h"
#include "common/job_status.h"
#include "common/print_processor9x.h"
#include "common/spool_format.h"

#ifdef CVHVPLIB_BUILD
#define CVHVPLIB_API __declspec(dllexport)
#else
#define CVHVPLIB_API __declspec(dllimport)
#endif

class CDBandDumpThread;
class CPrintLayoutProcessor;

class CVHVPLIB_API CPrintProcessor {
 public:
  explicit CPrintProcessor(char* printerName);
  // Member-wise copies; a copy is not entered into the list of live processors.
  CPrintProcessor(const CPrintProcessor& other);
  CPrintProcessor& operator=(const CPrintProcessor& other);
  virtual ~CPrintProcessor();

  // Virtual operations, in the order subclasses rely on.
  virtual BOOL WriteChannel(const void* data, DWORD size, DWORD* written);
  virtual BOOL JobStart();
  virtual BOOL JobEnd();
  virtual BOOL BandDump(BYTE* bits, RECT* band, DWORD bytesPerRow, BOOL hasData);
  virtual BOOL PageStart(BOOL reset);
  virtual BOOL PageEnd();
  virtual BOOL PrintBlankPage();
  virtual BOOL IsPrinterReady(DWORD* error);
  virtual BOOL IsPrinterColor();
  virtual BOOL SupportsMono1bpp();
  virtual BOOL PrintManualDuplexInstructionPage();
  virtual int SelectColorMode(SIZE* page, PAGE_SUMMARY* summary);

  // The whole job the spooler hands over (Print of the table).
  BOOL PrintDocument(print9x::DocumentData* data);

  // 1 pause, 2 resume, 3 cancel; anything else is ignored. Always TRUE.
  BOOL Control(DWORD command, DWORD reserved, char* a, char* b);
  const TSYJobStatus* GetJobStatus();
  BOOL IsJobCancelled();
  BOOL IsJobPaused();
  CPrintProcessor* GetNextInList();
  static CPrintProcessor* GetHeadOfList();
  BOOL IsValidPrinter();
  BOOL PlayStartPage();
  BOOL PlayEndPage();

  // Despooling the driver's own spool file.
  BOOL InitDespoolProcess(char* spoolFile);
  void TermDespoolProcess();
  HDC SetupDC();
  BOOL ProcessPage();
  BOOL PlayNextBand();
  BOOL PlayStartDoc(DOCINFOA* info);
  BOOL PlayEndDoc();
  void MangleDM(EXTDEVMODE* devMode);

  // The first live processor of the spooler's process (shared section).
  static CPrintProcessor* m_pHead;

 protected:
  friend class CDBandDumpThread;
  friend class CPrintLayoutProcessor;

  // The roads of a job, chosen by its first bytes; the error of a failure
  // goes to *error.
  BOOL PrintOwnSpoolFile(print9x::DocumentData* data, DWORD* error);
  BOOL CopyRawJob(print9x::DocumentData* data, HANDLE reader, const BYTE* head, DWORD headBytes, DWORD* error);
  BOOL PlayEmfJob(print9x::DocumentData* data, HANDLE reader, const BYTE* head, DWORD headBytes, DWORD* error);
  // The separator page the job's separator file asks for, printed before
  // the job on a DC of its own; nothing when none is named or it fails.
  void PrintSeparatorPage(print9x::DocumentData* data);

  // Page order.
  BOOL IsBooklet();
  BOOL IsDuplex();
  BOOL IsPoster();
  BOOL IsRightToLeft();
  BOOL IsLandscape();
  BOOL IsBanner();
  BOOL IsMirrorImage();
  BOOL IsReverseOrder();
  BOOL IsNewPhysicalPageRequired(DWORD page);
  DWORD GetNUpImagesPerPage();
  DWORD GetPosterPagesPerImage();
  DWORD GetNumBookletPages();
  DWORD GetNumBookletPhysicalPages();
  DWORD GetSheetsPerBundle();
  DWORD GetNumLogicalPages();
  DWORD GetLogicalPage();
  DWORD GetPhysicalPage();
  DWORD GetNumPhysicalPages();
  DWORD GetNumPhysicalPrintedPages();
  DWORD LogicalToPhysicalPage(DWORD page);
  DWORD PhysicalToLogicalPage(DWORD side);
  DWORD GetNextLogicalPageOnSheet(DWORD page);
  BOOL IsPrintedPage(DWORD side);
  DWORD GetFirstPhysicalPage();
  DWORD GetNextPhysicalPage();
  void SetPage(DWORD side);
  BOOL GoToNextPhysicalPage();
  BOOL ManualDuplex();
  BOOL ManualDuplexInstruct();
  // Order state of a job from its first devmode: copies, collation, booklet,
  // duplex, reverse order, sheet sides; then the first side.
  void PrepareJobOrder();

  // Despooling.
  BOOL GetDevmode(DWORD page, EXTDEVMODE* devMode);
  BOOL StartPhysicalPage(BOOL reset);
  BOOL EndPhysicalPage();
  BOOL RotateBand();
  BOOL MirrorBand();
  void UpdatePercentComplete(DWORD rows);
  WORD GetDocumentIntent();
  BOOL IsNetworkPrinter();
  // The band just described, checked against the page and its buffer.
  BOOL BandIsSound(const print9x::BandInfo& band);

  TSYJobStatus m_JobStatus;
  HANDLE m_hPauseEvent;
  HANDLE m_hPrinter;
  BOOL m_bPrintToFile;
  HANDLE m_hOutputFile;
  BYTE* m_pBandBits;
  BYTE* m_pRotateBuffer;
  HDC m_hDC;
  EXTDEVMODE* m_lpDM;
  RECT m_rcBandRect;
  HRGN m_hBandRgn;
  HANDLE m_hSpoolFile;
  print9x::BandInfo m_BandInfo;
  DWORD m_dwNumPhysicalPages;
  BOOL m_bNUpChangeOrientation;
  BOOL m_bNewSheetOnDevmodeChange;
  WORD m_wDCOrientation;
  CPrintLayoutProcessor* m_pLayoutProcessor;
  SIZE m_sizeBand;
  CPrintProcessor* m_pNext;
  PROCESS_INFORMATION m_piStatusWindow;
  CDBandDumpThread* m_pBandDumpThread;
  BOOL m_bUpdatePercent;
  BOOL m_bDocStarted;
  DWORD m_hFixedBuffer16;
  BYTE* m_pFixedBuffer;
  DWORD m_dwFixedBufferSize;
  DOC_INFO_2A m_DocInfo;
  // Not in the list of the original members: the size of the rotation
  // buffer, so it can grow for a larger band.
  DWORD m_dwRotateBufferSize;
};
