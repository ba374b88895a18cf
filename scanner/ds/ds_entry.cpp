// The dispatch of every TWAIN request: the connection guard, the events the
// application hands in while the source is enabled, and the two handler
// tables.
#include "scanner/ds/data_source.h"

#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/session_state.h"
#include "scanner/ds/request_handlers.h"

namespace {

struct HandlerRow {
  TW_UINT16 dat;
  RequestHandler handler;
};

// First matching row wins; the empty handler ends a table.
const HandlerRow kControlHandlers[] = {
    {DAT_IDENTITY, DS_Identity},         {DAT_USERINTERFACE, DS_UserInterface},
    {DAT_CAPABILITY, DS_CapabilityRequest}, {DAT_STATUS, DS_Status},
    {DAT_PENDINGXFERS, DS_PendingXfers}, {DAT_SETUPMEMXFER, DS_SetupMemXfer},
    {DAT_SETUPFILEXFER, DS_SetupFileXfer}, {DAT_XFERGROUP, DS_XferGroup},
    {0, nullptr},
};
const HandlerRow kImageHandlers[] = {
    {DAT_IMAGEINFO, DS_ImageInfo},           {DAT_IMAGELAYOUT, DS_ImageLayout},
    {DAT_IMAGEMEMXFER, DS_ImageMemXfer},     {DAT_IMAGENATIVEXFER, DS_ImageNativeXfer},
    {DAT_IMAGEFILEXFER, DS_ImageFileXfer},   {DAT_PALETTE8, DS_Palette8},
    {0, nullptr},
};

constexpr char kAcceleratorTable[] = "NALO_ACCE_KEY";

bool Enabled() { return g_session.DSState >= STATE5 && g_session.DSState <= STATE7; }

// An event of the application's message loop: the scanner window's key
// table (Alt+P preview, Alt+S and Alt+J scan, Alt+X), then its dialog
// navigation. A key of the table is the window's command and ends there,
// whichever of its controls has the focus: handed to the navigation as
// well, the key reached the focused window too, and the scanner window
// answers these Alt keys itself, so one key would run its command twice.
// Messages of the application's own windows stay the application's.
TW_UINT16 ProcessEvent(TW_EVENT* event) {
  if (!Enabled()) return RequestFailed(TWCC_SEQERROR);
  HWND main = nullptr;
  GetAttribute(ATTR_MAIN_WND, &main);
  if (main == nullptr || event == nullptr || event->pEvent == nullptr) return TWRC_NOTDSEVENT;
  MSG* message = static_cast<MSG*>(event->pEvent);
  if (message->hwnd != main && !IsChild(main, message->hwnd)) return TWRC_NOTDSEVENT;
  event->TWMessage = MSG_NULL;
  HACCEL keys = LoadAcceleratorsA(LocModule(), kAcceleratorTable);
  if (keys && TranslateAcceleratorA(main, keys, message)) return TWRC_DSEVENT;
  return IsDialogMessageA(main, message) ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
}

// A request of another application while one is served: its identity
// question is answered, its status says the source is taken, and nothing
// else is done (the served application's condition code is kept).
TW_UINT16 ForeignRequest(const DSRequest& request) {
  if (request.group == DG_CONTROL && request.dat == DAT_IDENTITY && request.msg == MSG_GET) {
    return DS_Identity(request);
  }
  if (request.group == DG_CONTROL && request.dat == DAT_STATUS && request.msg == MSG_GET && request.data) {
    auto* status = static_cast<TW_STATUS*>(request.data);
    status->ConditionCode = TWCC_MAXCONNECTIONS;
    status->Reserved = 0;
    return TWRC_SUCCESS;
  }
  return TWRC_FAILURE;
}

}  // namespace

TW_UINT16 RequestFailed(TW_UINT16 condition) {
  g_session.ConditionCode = condition;
  return TWRC_FAILURE;
}

void InitDataSource(HINSTANCE module) {
  InitSessionState(module);
  g_store.instance = module;
  char name[kProductNameChars + 1] = {};
  if (LoadStringA(module, kStringProductName, name, sizeof name) <= 0) name[0] = '\0';
  g_session.NetworkMode = IsNetworkScanner(name);
}

TW_UINT16 DispatchRequest(TW_IDENTITY* origin, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  const DSRequest request{origin, group, dat, msg, data};
  if (origin == nullptr) return TWRC_FAILURE;
  if (g_session.appIdentity.Id != 0 && origin->Id != g_session.appIdentity.Id) return ForeignRequest(request);
  if (msg == MSG_PROCESSEVENT && dat == DAT_EVENT) return ProcessEvent(static_cast<TW_EVENT*>(data));
  // Image requests start with a clear code; control requests keep the last
  // failure for a later DAT_STATUS.
  if (group != DG_CONTROL && dat != DAT_STATUS) g_session.ConditionCode = TWCC_SUCCESS;
  const HandlerRow* table = group == DG_CONTROL ? kControlHandlers : group == DG_IMAGE ? kImageHandlers : nullptr;
  for (const HandlerRow* row = table; row && row->handler; ++row) {
    if (row->dat == dat) return row->handler(request);
  }
  return RequestFailed(TWCC_BADPROTOCOL);
}

int CopyDataSourceName(HINSTANCE module, char* buffer) {
  if (buffer == nullptr) return 0;
  const int n = LoadStringA(module, kStringProductName, buffer, kProductNameChars + 1);
  if (n <= 0) buffer[0] = '\0';
  return n > 0 ? n : 0;
}
