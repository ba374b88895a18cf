// Parsing the properties program's arguments, one at a time. Nothing reaches
// the class library's own parse: its meanings of arguments are not used.
#include "propui/command_line.h"

#include <mbstring.h>

#include <cstdlib>

namespace {

enum Key { kHwnd, kDevMode, kDefaultDevMode, kExtPage, kDialog, kResource, kPrinter };

constexpr struct {
  const char* name;
  int key;
} kValueKeys[] = {
    {"HWND", kHwnd},       {"DEVMODE", kDevMode}, {"DEFAULTDEVMODE", kDefaultDevMode}, {"EXTPAGE", kExtPage},
    {"DIALOG", kDialog},   {"RESOURCE", kResource}, {"PRINTER", kPrinter},
};

bool SameKey(LPCSTR a, LPCSTR b) {
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
}

}  // namespace

void CPropertiesCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL) {
  if (!pszParam) return;
  if (bFlag) {
    m_nPendingKey = -1;
    if (SameKey(pszParam, "DISABLECONTROLS")) {
      m_options.bDisableControls = TRUE;
    } else if (SameKey(pszParam, "STSONLY")) {
      m_options.bStatusOnly = TRUE;
    } else {
      for (const auto& k : kValueKeys) {
        if (SameKey(pszParam, k.name)) m_nPendingKey = k.key;
      }
    }
    return;
  }
  const int key = m_nPendingKey;
  m_nPendingKey = -1;
  switch (key) {
    case kHwnd:
      m_options.hOwnerWnd = (HWND)(INT_PTR)atoi(pszParam);
      break;
    case kDevMode:
      m_options.strDevModeFile = pszParam;
      break;
    case kDefaultDevMode:
      m_options.strDefaultDevModeFile = pszParam;
      break;
    case kExtPage:
      m_options.extPages.Add(pszParam);
      break;
    case kDialog:
      m_options.nDialogId = atoi(pszParam);
      break;
    case kResource: {
      // Only a template is wanted from it: loaded as data, none of its code runs.
      HMODULE library = LoadLibraryExA(pszParam, nullptr, LOAD_LIBRARY_AS_DATAFILE);
      if (m_options.hDialogResource) FreeLibrary(m_options.hDialogResource);
      m_options.hDialogResource = library;
      break;
    }
    case kPrinter:
      m_options.strPrinterName = pszParam;
      break;
    default:
      break;  // a value nobody waits for
  }
}
