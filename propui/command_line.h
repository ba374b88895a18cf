// The properties program's command line: switches with and without values,
// keys compared without regard to case, behind "/" or "-".
#pragma once

#include "platform/classlib/classlib.h"

// What the command line asks for.
struct PropertiesOptions {
  HWND hOwnerWnd = nullptr;           // /HWND
  CString strDevModeFile;             // /DEVMODE
  CString strDefaultDevModeFile;      // /DEFAULTDEVMODE
  BOOL bDisableControls = FALSE;      // /DISABLECONTROLS
  CStringArray extPages;              // /EXTPAGE, in order
  int nDialogId = 0;                  // /DIALOG
  HMODULE hDialogResource = nullptr;  // /RESOURCE, loaded as a data file
  CString strPrinterName;             // /PRINTER
  BOOL bStatusOnly = FALSE;           // /STSONLY
};

class CPropertiesCommandLineInfo : public CCommandLineInfo {
 public:
  explicit CPropertiesCommandLineInfo(PropertiesOptions& options) : m_options(options) {}

  // One argument: a switch sets the key that waits for its value (or a flag);
  // a value is stored for the waiting key, and ignored when none waits.
  void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override;

  int m_nPendingKey = -1;

 private:
  PropertiesOptions& m_options;
};
