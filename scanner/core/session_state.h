// The data source's process-wide state: its TWAIN state, the condition code
// of the last failure, the application it serves and its own identity, the
// calling application's quirk code, the transfer file name, and the paths
// made at load. One copy a loaded library; there is no per-application
// object (the source serves one application at a time).
#pragma once

#include <windows.h>

#include <string>

#include "common/twain/twain_types.h"

// TWAIN states times 100; states 1 and 2 belong to the source manager.
inline constexpr LONG STATE3 = 300;  // loaded, not open
inline constexpr LONG STATE4 = 400;  // open
inline constexpr LONG STATE5 = 500;  // enabled
inline constexpr LONG STATE6 = 600;  // transfer ready
inline constexpr LONG STATE7 = 700;  // transferring

inline constexpr char kDefaultXferFileName[] = "NALOXFER.BMP";
inline constexpr char kPrescanFileName[] = "Prescan.dib";
inline constexpr char kBatchFileName[] = "nalobtch.xxx";
inline constexpr char kRawScanFileName[] = "nalotmp.xxx";
inline constexpr char kNetworkSuffix[] = "/Network";

// String resources of the module that describe the source.
inline constexpr UINT kStringManufacturer = 0;
inline constexpr UINT kStringProductFamily = 1;
inline constexpr UINT kStringProductName = 2;
inline constexpr UINT kStringVersionInfo = 3;
inline constexpr int kProductNameChars = 20;  // the name GetDataSourceName hands out

struct SessionState {
  LONG DSState = STATE3;
  TW_UINT16 ConditionCode = TWCC_SUCCESS;
  TW_IDENTITY appIdentity = {};  // Id 0: no application
  TW_IDENTITY dsIdentity = {};
  LONG HostAppCode = 0;
  BOOL NetworkMode = FALSE;
  char XferFileName[256] = {};
  BOOL SourceDisabledOnce = FALSE;
  std::string prescanPath;   // current directory + Prescan.dib
  std::string batchPath;     // Windows directory + nalobtch.xxx
  std::string rawScanPath;   // Windows directory + nalotmp.xxx
  int windowsKind = 0;       // GetWindowsKind
  BOOL windows4OrLater = FALSE;
};

extern SessionState g_session;

// The load-time part of the state: module kept for resources, state 3, no
// application, the source's identity from the module's strings (version
// 3.1, protocol 1.5, control and image groups), the paths and the Windows
// kind. The network flag is the device channel's to set.
void InitSessionState(HINSTANCE module);

// The code of the calling application, from its product name (quirks the
// source works around; 0 for every application without one).
LONG GetHostAppCode(const char* productName);

// Tells the application through the source manager that an image is ready
// (the state becomes 6 first), or that the user closed the scanner window.
// Each returns the manager's return code; TWRC_FAILURE when no manager.
TW_UINT16 NotifyXferReady();
TW_UINT16 NotifyCloseDSReq();

// The source manager's entry: TWAIN_32.DLL already loaded in the process,
// else loaded, ordinal 1. Test seam: an entry set here is used instead;
// nullptr goes back to looking it up.
DSMENTRYPROC SourceManagerEntry();
void SetSourceManagerEntry(DSMENTRYPROC entry);
