// The data source's process-wide state, the calling-application table and
// the two notifications the source sends through the source manager.
#include "scanner/core/session_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scanner/core/loc_strings.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/windows_version.h"

// Sets up the state shared by the whole process, works out a code for the calling application from
// its product name, and sends notices to that application. InitSessionState has to run first,
// since the notices carry the two identities held in g_session. Both notices go through Notify,
// which asks SourceManagerEntry for the entry point and reports failure when there is none.
SessionState g_session;

namespace {

constexpr char kManagerLibrary[] = "TWAIN_32.DLL";
constexpr WORD kManagerEntryOrdinal = 1;
constexpr int kIdentityTextChars = 33;
constexpr size_t kHostNameChars = 50;  // copied into a 52-byte buffer

// An entry in g_injectedEntry takes precedence over the looked-up one, which stays cached in
// g_foundEntry, so setting the first back to null restores the earlier result without a new
// search.
DSMENTRYPROC g_injectedEntry = nullptr;
DSMENTRYPROC g_foundEntry = nullptr;

// The out buffer must hold chars + 1 bytes, because LoadStringA counts the closing zero. A string
// that cannot be loaded leaves empty text.
void LoadModuleString(HINSTANCE module, UINT id, char* out, int chars) {
  if (LoadStringA(module, id, out, chars + 1) <= 0) out[0] = '\0';
}

struct HostRow {
  const char* prefix;
  LONG code;
};

// In the order they are tried: the first prefix that matches wins.
const HostRow kHostRows[] = {
    {"Photoshop", 1},
    {"TypeReader", 6},
    {"OmniPage", 2},
    {"Caere Application", 11},
    {"WinFax", 3},
    {"ImagePals Enhancer", 4},
    {"PhotoStyler", 5},
    {"Micrografx Picture Publisher", 7},
    {"RU2", 30},
    {"Brevik Scan Manager", 30},
    {"TextBridge", 8},
    {"<?>", 8},
    {"Microsoft Publisher", 8},
    {"Laserfax", 8},
    {"Imaging", 8},
    {" Imaging", 8},
    {"PageManager", 9},
    {"Copier", 9},
    {"Xscan Module", 10},
    {"Microsoft Photo Editor", 15},
};

bool HasPrefix(const char* name, const char* prefix) { return strncmp(name, prefix, strlen(prefix)) == 0; }

// The source is passed as origin and the application as destination, the reverse of an
// application's own calls.
TW_UINT16 Notify(TW_UINT16 message) {
  DSMENTRYPROC entry = SourceManagerEntry();
  if (entry == nullptr) return TWRC_FAILURE;
  return entry(&g_session.dsIdentity, &g_session.appIdentity, DG_CONTROL, DAT_NULL, message, nullptr);
}

}  // namespace

void InitSessionState(HINSTANCE module) {
  SetLocModule(module);
  SessionState& s = g_session;
  s.DSState = STATE3;
  s.ConditionCode = TWCC_SUCCESS;
  s.appIdentity.Id = 0;
  s.dsIdentity = TW_IDENTITY{};
  s.HostAppCode = 0;
  s.NetworkMode = FALSE;
  s.SourceDisabledOnce = FALSE;
  lstrcpynA(s.XferFileName, kDefaultXferFileName, sizeof s.XferFileName);

  TW_IDENTITY& id = s.dsIdentity;
  id.Version.MajorNum = 3;
  id.Version.MinorNum = 1;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  LoadModuleString(module, kStringVersionInfo, id.Version.Info, kIdentityTextChars);
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 5;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  LoadModuleString(module, kStringManufacturer, id.Manufacturer, kIdentityTextChars);
  LoadModuleString(module, kStringProductFamily, id.ProductFamily, kIdentityTextChars);
  LoadModuleString(module, kStringProductName, id.ProductName, kIdentityTextChars);

  s.windowsKind = GetWindowsKind();
  s.windows4OrLater = UI_IsWindows4OrLater();
  // The path is fixed here, so a later change of the current directory does not move the prescan
  // file.
  s.prescanPath = JoinPath(CurrentDirectory(), kPrescanFileName);
  s.batchPath = WindowsFilePath(kBatchFileName);
  s.rawScanPath = WindowsFilePath(kRawScanFileName);
}

// A null or empty name gives 8, and a name that matches no row gives 0. The comparison is
// case-sensitive and starts at the first character, which is why the table lists "Imaging" both
// with and without a leading blank.
LONG GetHostAppCode(const char* productName) {
  char name[52] = {};
  // At most 50 characters go into 52 zeroed bytes, so the copy is terminated even when strncpy
  // fills its whole count.
  if (productName) strncpy(name, productName, kHostNameChars);
  LONG code = 0;
  if (name[0] == '\0') {
    code = 8;
  } else {
    for (const HostRow& row : kHostRows) {
      if (HasPrefix(name, row.prefix)) {
        code = row.code;
        break;
      }
    }
  }
  // Characters 9 to 14 reading "WinFax" win over whatever matched before.
  if (strlen(name) >= 14 && strncmp(name + 8, "WinFax", 6) == 0) code = 3;
  return code;
}

DSMENTRYPROC SourceManagerEntry() {
  if (g_injectedEntry) return g_injectedEntry;
  if (g_foundEntry) return g_foundEntry;
  HMODULE manager = GetModuleHandleA(kManagerLibrary);
  // Loaded here, the manager stays loaded for the life of the process: the
  // source lives inside the manager's own caller and unloads before it.
  if (manager == nullptr) manager = LoadLibraryA(kManagerLibrary);
  if (manager == nullptr) return nullptr;
  g_foundEntry = reinterpret_cast<DSMENTRYPROC>(
      reinterpret_cast<void*>(GetProcAddress(manager, MAKEINTRESOURCEA(kManagerEntryOrdinal))));
  // A failed lookup caches null, so the next call searches again.
  return g_foundEntry;
}

void SetSourceManagerEntry(DSMENTRYPROC entry) { g_injectedEntry = entry; }

TW_UINT16 NotifyXferReady() {
  g_session.DSState = STATE6;
  return Notify(MSG_XFERREADY);
}

TW_UINT16 NotifyCloseDSReq() { return Notify(MSG_CLOSEDSREQ); }
