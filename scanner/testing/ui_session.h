// An in-process session of the data source with its scanner window, on the
// simulated scanner: a private Windows folder (DLL32.DLL, the localisation
// files, bvds32.ini), OpenSource, EnableSource with the window, pumping,
// the controls by group and index, CloseSource. Message boxes and the
// source manager's notifications are recorded. For the scanner window's
// tests (which take the CTest lock "screen").
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "common/twain/twain_types.h"
#include "device/scanner/scanner.h"
#include "scanner/core/test/scanner_test_support.h"

namespace scannerui {

struct RecordedBox {
  std::string text, caption;
};

// Groups of the scanner window's controls (the slots of the layout block).
enum class Group { Menu, Option, Push, Bitmap, Toggle, Check, Tool, Slider, Edit, Text };

class UiSession {
 public:
  UiSession();
  ~UiSession();
  UiSession(const UiSession&) = delete;
  UiSession& operator=(const UiSession&) = delete;

  simdevice::Scanner& scanner() { return scanner_; }
  const scannertest::TempFolder& windows() const { return windows_; }

  // OpenSource; false with what happened in `failure`.
  bool Open();
  // EnableSource(TRUE): the scanner window made (or shown again).
  bool Enable();
  void Close();
  bool opened() const { return opened_; }

  HWND Main() const;
  HWND Control(Group group, int index) const;
  // Handles the thread's messages for a while / until done (Patient deadline).
  void Pump(DWORD ms) const;
  bool PumpUntil(bool (*done)(), DWORD deadlineMs) const;

  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  // The source manager's messages to the application (MSG_CLOSEDSREQ, ...).
  static const std::vector<TW_UINT16>& ManagerMessages();
  static void ClearManagerMessages();

  std::string failure;

 private:
  simdevice::Scanner scanner_;
  scannertest::TempFolder windows_;
  ManualClock clock_;
  std::vector<RecordedBox> boxes_;
  bool opened_ = false;
};

}  // namespace scannerui
