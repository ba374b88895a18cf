// The handlers of the control and image requests (capability negotiation
// has its own). Each answers a TWAIN return code and leaves the condition
// code of a failure in g_session.
#pragma once

#include <windows.h>

#include "common/twain/twain_types.h"

struct DSRequest {
  TW_IDENTITY* origin;
  TW_UINT32 group;
  TW_UINT16 dat;
  TW_UINT16 msg;
  TW_MEMREF data;
};

using RequestHandler = TW_UINT16 (*)(const DSRequest& request);

TW_UINT16 DS_Identity(const DSRequest& request);
TW_UINT16 DS_UserInterface(const DSRequest& request);
TW_UINT16 DS_CapabilityRequest(const DSRequest& request);
TW_UINT16 DS_Status(const DSRequest& request);
TW_UINT16 DS_PendingXfers(const DSRequest& request);
TW_UINT16 DS_SetupMemXfer(const DSRequest& request);
TW_UINT16 DS_SetupFileXfer(const DSRequest& request);
TW_UINT16 DS_XferGroup(const DSRequest& request);

TW_UINT16 DS_ImageInfo(const DSRequest& request);
TW_UINT16 DS_ImageLayout(const DSRequest& request);
TW_UINT16 DS_ImageMemXfer(const DSRequest& request);
TW_UINT16 DS_ImageNativeXfer(const DSRequest& request);
TW_UINT16 DS_ImageFileXfer(const DSRequest& request);
TW_UINT16 DS_Palette8(const DSRequest& request);

// A failure with its condition code.
TW_UINT16 RequestFailed(TW_UINT16 condition);
