/*
 * Runs the data source and its scanner window inside the test process, against the simulated
 * scanner, a temporary folder, a manual clock and recording callbacks. The constructor installs
 * these as process-wide overrides and the destructor removes them, so two sessions must not
 * overlap. Open, Enable and Close call the source's entry points in that order and write the
 * matching TWAIN state into g_session. Window handles are read from g_store.layout, which the
 * window code fills.
 */
#include "scanner/testing/ui_session.h"

#include "platform/classlib/testing/ui_input.h"
#include "scanner/core/attributes.h"
#include "scanner/core/capabilities.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/session_state.h"
#include "scanner/core/source_session.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/window_link.h"
#include "scanner/window/frame.h"

namespace scannerui {
namespace {

const std::string& DeviceFolder() {
  return scannertest::DeviceFolder("k940-scanner-window", simdevice::kDeviceDirVariable);
}

// Global because RecordingManager is a plain callback without a context pointer. The messages
// outlive a session and stay until ClearManagerMessages.
std::vector<TW_UINT16> g_managerMessages;

TW_UINT16 WINAPI RecordingManager(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
  g_managerMessages.push_back(msg);
  return TWRC_SUCCESS;
}

}  // namespace

UiSession::UiSession() : scanner_(DeviceFolder()) {
  scanner_.device().Reset();
  scanner_.Reset();
  for (const char* file : {"DLL32.DLL", "BvndMSG.loc", "Fotivo.loc"}) {
    CopyFileA((scannertest::ProgramFolder() + "\\" + file).c_str(), windows_.File(file).c_str(), FALSE);
  }
  SetWindowsDirectoryOverride(windows_.path());
  SetCurrentDirectoryOverride(windows_.path());
  SetLocModule(GetModuleHandleA(nullptr));
  // Each box is answered with IDOK at once, so no modal dialog halts a test. The lambda holds
  // `this`, which is why the destructor has to take the handler out.
  SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
    boxes_.push_back({text, caption});
    return IDOK;
  });
  SetSourceManagerEntry(RecordingManager);
  SetClock(&clock_);
  ResetAttributeStore();
  ResetWindowLink();
  UI_InstallWindowLink();
  g_session.HostAppCode = 0;
  g_session.NetworkMode = FALSE;
  g_session.DSState = STATE3;
}

UiSession::~UiSession() {
  // Comes first, while the clock, the folder overrides and the recording manager are still
  // installed for CloseSource.
  Close();
  FreeCapabilities();
  ResetWindowLink();
  SetSourceManagerEntry(nullptr);
  SetMessageBoxHandler({});
  SetClock(nullptr);
  SetWindowsDirectoryOverride("");
  SetCurrentDirectoryOverride("");
  scanner_.device().Reset();
  scanner_.Reset();
}

bool UiSession::Open() {
  if (OpenSource() != TWRC_SUCCESS) {
    failure = "the source did not open";
    for (const RecordedBox& b : boxes_) failure += "\nbox " + b.caption + ": " + b.text;
    return false;
  }
  opened_ = true;
  g_session.DSState = STATE4;
  return true;
}

bool UiSession::Enable() {
  if (EnableSource(TRUE) != TWRC_SUCCESS) {
    failure = "the scanner window was not made";
    return false;
  }
  g_session.DSState = STATE5;
  // Lets messages queued while the window was made be handled before the test looks at it.
  Pump(50);
  return true;
}

void UiSession::Close() {
  if (!opened_) return;
  CloseSource();
  opened_ = false;
  g_session.DSState = STATE3;
}

HWND UiSession::Main() const { return g_store.layout.mainWindow; }

// The index is not range-checked and must fit the group's array. Slider and Edit read two handles
// of the same slot.
HWND UiSession::Control(Group group, int index) const {
  const UiLayout& l = g_store.layout;
  switch (group) {
    case Group::Menu: return l.commandMenuButtons[index].window;
    case Group::Option: return l.optionButtons[index].window;
    case Group::Push: return l.pushButtons[index].window;
    case Group::Bitmap: return l.bitmapButtons[index].window;
    case Group::Toggle: return l.toggles[index].window;
    case Group::Check: return l.checkBoxes[index].window;
    case Group::Tool: return l.tools[index].window;
    case Group::Slider: return l.sliders[index].slider;
    case Group::Edit: return l.sliders[index].edit;
    case Group::Text: return l.texts[index].window;
  }
  return nullptr;
}

void UiSession::Pump(DWORD ms) const { uitest::PumpFor(ms); }

bool UiSession::PumpUntil(bool (*done)(), DWORD deadlineMs) const { return uitest::PumpUntil(done, deadlineMs); }

const std::vector<TW_UINT16>& UiSession::ManagerMessages() { return g_managerMessages; }
void UiSession::ClearManagerMessages() { g_managerMessages.clear(); }

}  // namespace scannerui
