// CDOrsellaPrintProcessor: the suite's Windows 9x print processor object.
// CPrintProcessor (CVHVPLIB) despools the job and hands each finished band
// here; this class sends the bands through the imaging library interface
// and writes the printer data it produces into the job.
#pragma once

#include <windows.h>

#include "backend/imaging/ipc_interface.h"
#include "printproc/print_processor.h"

class CDOrsellaPrintProcessor : public CPrintProcessor {
 public:
  explicit CDOrsellaPrintProcessor(char* printerName);
  ~CDOrsellaPrintProcessor() override;

  BOOL JobStart() override;
  BOOL JobEnd() override;
  BOOL BandDump(BYTE* bits, RECT* band, DWORD bytesPerRow, BOOL hasData) override;
  BOOL PageStart(BOOL reset) override;
  BOOL PageEnd() override;
  int SelectColorMode(SIZE* page, PAGE_SUMMARY* summary) override;

  // The imaging library's output: written into the job until it is cancelled.
  static DWORD IPCAPI OutputCallback(void* context, const BYTE* data, DWORD size);

 protected:
  CDIPCInterface* m_pIPC;
  DWORD m_RowCounter;
};
