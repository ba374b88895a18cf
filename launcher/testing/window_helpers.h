// Test helpers for windows the code under test opens: a closer that finds
// dialogs and message boxes by caption, keeps their text and presses their
// buttons, so no test ever waits on a box nobody closes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace window_testing {

// The text of every static control of a dialog or message box, one line each.
std::string StaticTexts(HWND dialog);

// Watches, on a thread of its own, for top-level windows with the caption
// and presses the buttons in order on each (a button missing is skipped);
// runs until destroyed. Every window it handled is counted and its texts kept.
class BoxCloser {
 public:
  BoxCloser(const std::string& caption, std::vector<int> buttons);
  ~BoxCloser();
  BoxCloser(const BoxCloser&) = delete;
  BoxCloser& operator=(const BoxCloser&) = delete;

  // Waits until `count` windows were handled or the time is up.
  bool WaitForCount(int count, DWORD timeoutMs);
  int count() const;
  std::vector<std::string> texts() const;
  // The window class of the last one handled ("#32770" for dialogs and boxes).
  std::string lastClass() const;

 private:
  static DWORD WINAPI Run(LPVOID self);
  std::string caption_;
  std::vector<int> buttons_;
  HANDLE stop_;
  HANDLE thread_;
  mutable CRITICAL_SECTION lock_;
  std::vector<std::string> texts_;
  std::string lastClass_;
};

}  // namespace window_testing
