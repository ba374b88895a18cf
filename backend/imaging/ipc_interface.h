// CDIPCInterface: one print job's link to the device maker's imaging library.
// It loads the library, reads the cartridges and the print-head alignment
// from the ink library, turns the job's settings into the library's job
// block, feeds it the page's rows and reports the job's ink use at the end.
// Used by the NT back end and by the Windows 9x print processor.
#pragma once

#include <windows.h>

#include "backend/imaging/imaging_library.h"
#include "common/devmode.h"
#include "common/ink/ink_records.h"

// The imaging library qzvjicur.dll and its seven entries.
class CDIPCLibrary {
 public:
  CDIPCLibrary() = default;
  ~CDIPCLibrary() { Free(); }
  CDIPCLibrary(const CDIPCLibrary&) = delete;
  CDIPCLibrary& operator=(const CDIPCLibrary&) = delete;

  // Loads the library by its full path from the folder the imaging library is
  // installed in (ImagingFolder) and resolves the entries. The current
  // directory is left alone; the library's own imports are looked for in its
  // folder first.
  void Load();
  void Free();
  bool Complete() const;

  HMODULE m_hModule = nullptr;
  PFN_IPCcreate_job m_pfnCreateJob = nullptr;
  PFN_IPCcreate_printer m_pfnCreatePrinter = nullptr;
  PFN_IPCdestroy_printer m_pfnDestroyPrinter = nullptr;
  PFN_IPCend_job m_pfnEndJob = nullptr;
  PFN_IPCend_page m_pfnEndPage = nullptr;
  PFN_IPCsend_rgb_image m_pfnSendRgbImage = nullptr;
  PFN_IPCstart_page m_pfnStartPage = nullptr;
};

// The folder of the imaging and colour libraries, with a closing backslash:
// the system directory on Windows 9x, else the local printer-driver directory
// of the current environment followed by "3\". False when it cannot be read.
bool ImagingFolder(char* folder, DWORD size);
bool IsWindows9x();

class CDIPCInterface {
 public:
  // A null callback sends the output through the device context instead
  // (EscapeOutputCallback).
  CDIPCInterface(IPCOutputCallback callback, void* context);
  ~CDIPCInterface();
  CDIPCInterface(const CDIPCInterface&) = delete;
  CDIPCInterface& operator=(const CDIPCInterface&) = delete;

  // `printer` names the printer whose ink library state the job uses; null
  // takes dmDeviceName of the settings (at most 31 characters).
  BOOL StartJob(int jobNumber, HDC dc, EXTDEVMODE* settings, const char* printer = nullptr);
  BOOL StartPage(int left, int top);
  BOOL OutputBand(const RECT* band, const BYTE* bits, BOOL hasData);
  BOOL EndPage();
  BOOL EndJob(BOOL abort);

  DWORD GetInkSet(short dmColor, WORD colorType) const;
  bool IsBannerPaper() const;
  void AddPageInkUsage();

  static DWORD IPCAPI EscapeOutputCallback(void* context, const BYTE* data, DWORD size);

  // Read by tests and by the owners' diagnostics.
  const IPCJobInfo& JobInfo() const { return m_JobInfo; }
  const _INKDOTUSAGE& DotUsage() const { return m_DotUsage; }
  const BYTE* Alignment() const { return m_Alignment; }
  const char* ColorLibraryPath() const { return m_szColorLibrary; }
  const CDIPCLibrary& Library() const { return m_Library; }

 private:
  void MapSettings();
  bool IsLandscape() const;
  bool ReadInkData();

  char m_szPrinter[MAX_PATH];
  char m_szColorLibrary[MAX_PATH];
  INKCART_TYPE m_LeftCartType = INKCART_TYPE_NONE;
  INKCART_TYPE m_RightCartType = INKCART_TYPE_NONE;
  EXTDEVMODE* m_pSettings = nullptr;
  HDC m_hdc = nullptr;
  IPCOutputCallback m_pfnOutput = nullptr;
  void* m_pOutputContext = nullptr;
  DWORD m_PageCount = 0;
  DWORD m_RowOffset = 0;
  _INKDOTUSAGE m_DotUsage = {};
  BYTE* m_pRowBuffer = nullptr;
  DWORD m_cbRowBuffer = 0;
  BYTE m_Alignment[6] = {};
  IPCOutput m_Output = {};
  IPCJobInfo m_JobInfo = {};
  CDIPCLibrary m_Library;
  bool m_bPrinterCreated = false;
};

// The private escape that carries printer data to the Windows 9x driver.
inline constexpr int ESCAPE_WRITE_DATA = 15002;
inline constexpr DWORD kEscapePieceSize = 65520;

// Starts a job as _IPCStartJob@20 does; `printer` as in StartJob.
CDIPCInterface* IPCStartJobFor(int jobNumber, HDC dc, EXTDEVMODE* settings,
                               IPCOutputCallback callback, void* context, const char* printer);

extern "C" {
CDIPCInterface* WINAPI IPCStartJob(int jobNumber, HDC dc, EXTDEVMODE* settings,
                                   IPCOutputCallback callback, void* context);
BOOL WINAPI IPCStartPage(CDIPCInterface* ipc, int left, int top);
BOOL WINAPI IPCOutputBand(CDIPCInterface* ipc, const RECT* band, const BYTE* bits, BOOL hasData);
BOOL WINAPI IPCEndPage(CDIPCInterface* ipc);
BOOL WINAPI IPCEndJob(CDIPCInterface* ipc, BOOL abort);
}
