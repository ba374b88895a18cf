// The library's application object: the shared progress block is created
// (or opened) when the library loads and closed when it unloads, with the
// print processor library of Windows 9x when it was loaded.
#include <initializer_list>

#include "common/job_progress.h"
#include "devstatus/devstatus_internal.h"

VEVOVurOvuredOre theStatusApp;

VEVOVurOvuredOre& StatusApp() { return theStatusApp; }

VEVOVurOvuredOre::VEVOVurOvuredOre() : CWinApp("CVGetSt") {}

BOOL VEVOVurOvuredOre::InitInstance() {
  JobProgressSecurity security;
  const char* name = devstatus::CurrentVersion().major >= 5 && !devstatus::CurrentVersion().is9x ? kJobProgressName
                                                                                                  : kJobProgressNameNT4;
  m_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, security.get(), PAGE_READWRITE, 0, sizeof(JobProgressBlock),
                                  name);
  return TRUE;
}

int VEVOVurOvuredOre::ExitInstance() {
  if (m_hMapping) CloseHandle(m_hMapping);
  m_hMapping = nullptr;
  if (m_hPrintProcessor) FreeLibrary(m_hPrintProcessor);
  m_hPrintProcessor = nullptr;
  return CWinApp::ExitInstance();
}

TSYGetPrintProcessorJobStatusFn VEVOVurOvuredOre::PrintProcessorJobStatus() {
  if (!m_hPrintProcessor && !m_printProcessorTried) {
    m_printProcessorTried = true;
    // By full path: never a library of that name from the current folder.
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length > 0 && length + sizeof "\\CVhvplib.dll" <= MAX_PATH) {
      lstrcatA(path, "\\CVhvplib.dll");
      m_hPrintProcessor = LoadLibraryA(path);
    }
  }
  if (!m_hPrintProcessor) {
    // A library that is put there later is found at the next need.
    m_printProcessorTried = false;
    return nullptr;
  }
  for (const char* name : {"TSYGetPrintProcessorJobStatus", "TSYGetPrintProcessorJobStatus@12",
                           "_TSYGetPrintProcessorJobStatus@12"}) {
    if (FARPROC entry = GetProcAddress(m_hPrintProcessor, name))
      return reinterpret_cast<TSYGetPrintProcessorJobStatusFn>(reinterpret_cast<void*>(entry));
  }
  return nullptr;
}

namespace devstatus {

SystemVersion CurrentVersion() {
  DWORD version = GetVersion();
  return {(version & 0x80000000u) != 0, static_cast<DWORD>(LOBYTE(LOWORD(version)))};
}

}  // namespace devstatus
