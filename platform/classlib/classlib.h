// The class library stand-in: everything a window program, page plug-in or
// regular DLL of the suite includes.
#pragma once

#include "platform/classlib/classlib_api.h"
#include "platform/classlib/object.h"
#include "platform/classlib/text.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/collections.h"
#include "platform/classlib/msgmap.h"
#include "platform/classlib/cmdtarget.h"
#include "platform/classlib/module_state.h"
#include "platform/classlib/app.h"
#include "platform/classlib/gdi.h"
#include "platform/classlib/wnd.h"
#include "platform/classlib/menu.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/common_controls.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/propsheet.h"
#include "platform/classlib/common_dialogs.h"
#include "platform/classlib/rect_tracker.h"
