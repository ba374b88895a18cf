// Message boxes of the calling thread are logged and answered at once, so
// that a scan never waits for a person; other dialogs the thread opens (the
// source's status dialog) are counted.
#pragma once

#include <windows.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

class BoxAnswerer {
 public:
  // `answer`: "yes", "no" or "ok" (the first visible button otherwise).
  // With `print` each box is also printed as "message box: caption | text".
  BoxAnswerer(const std::string& answer, bool print);
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // "caption | text" of every box answered.
  std::vector<std::string> boxes() const;
  // Dialogs created that were not message boxes.
  int otherDialogs() const;

 private:
  static DWORD WINAPI Watch(void* self);
  static BOOL CALLBACK Visit(HWND window, LPARAM self);
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  void Answer(HWND box);

  DWORD thread_ = 0;  // the thread whose boxes are answered
  int wanted_ = IDOK;
  bool print_ = false;
  HANDLE stop_ = nullptr;
  HANDLE watcher_ = nullptr;
  HHOOK hook_ = nullptr;
  mutable std::mutex lock_;
  std::vector<std::string> boxes_;
  std::set<HWND> answered_;
  int dialogsCreated_ = 0;
};
