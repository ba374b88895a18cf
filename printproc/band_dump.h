// The band dump thread of a job: maps each band the printer driver rendered,
// mirrors and turns it when the sheet needs it, and hands it in strips to
// the processor's BandDump, while the spooler's thread renders the next
// band. Two manual-reset events order the two threads: go and idle.
#pragma once

#include <windows.h>

class CPrintProcessor;

// WOW32's mapping of the printer driver's 16:16 buffers into this process.
void* WowFix(DWORD address16, DWORD size);
void WowUnfix(DWORD address16);


class CDBandDumpThread {
 public:
  explicit CDBandDumpThread(CPrintProcessor* owner);
  // Stops the thread and waits for it.
  ~CDBandDumpThread();
  CDBandDumpThread(const CDBandDumpThread&) = delete;
  CDBandDumpThread& operator=(const CDBandDumpThread&) = delete;

  bool Start();
  void Go();
  void WaitIdle();
  // A band of the current sheet side that could not be dumped (an unusable
  // description or a failed rotation): the side fails like a render failure.
  bool Failed() const { return m_bFailed != 0; }
  void ClearFailure() { m_bFailed = 0; }

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();
  void DumpBand();

  HANDLE m_hGoEvent;
  HANDLE m_hIdleEvent;
  HANDLE m_hThread;
  volatile LONG m_bStop;
  CPrintProcessor* m_pOwner;
  volatile LONG m_bFailed;
};
