/*
 * Watches one thread from two sides. A hook running on that thread counts dialogs as they are
 * created, while a watcher thread looks through the thread's windows every 20 ms and hands visible
 * message boxes to Answer. Both sides write to the same object under lock_, and otherDialogs takes
 * the difference. The object must be constructed on the thread whose boxes it is to answer.
 */
#include "tools/twainscan/box_answerer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kPollMs = 20;
const int kButtons[] = {IDOK, IDYES, IDNO, IDCANCEL};

// The answerer of the thread that installed the creation hook.
thread_local BoxAnswerer* g_hooked = nullptr;

bool IsDialog(HWND window) {
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  return strcmp(cls, "#32770") == 0;
}

// A message box holds its text in the static control 0xFFFF.
bool IsMessageBox(HWND dialog) { return IsDialog(dialog) && GetDlgItem(dialog, 0xFFFF) != nullptr; }

}  // namespace

// Boxes are found by a watcher thread that looks at the thread's windows,
// so a box is answered whether or not it was ever activated.
BoxAnswerer::BoxAnswerer(const std::string& answer, bool print)
    : thread_(GetCurrentThreadId()),
      wanted_(answer == "yes" ? IDYES : answer == "no" ? IDNO : IDOK),
      print_(print) {
  g_hooked = this;
  hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, thread_);
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  watcher_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

BoxAnswerer::~BoxAnswerer() {
  // The watcher uses this object and stop_, so it has to end before the event is closed and the
  // members go.
  if (stop_) SetEvent(stop_);
  if (watcher_) {
    WaitForSingleObject(watcher_, 5000);  // it ends within one poll
    CloseHandle(watcher_);
  }
  if (stop_) CloseHandle(stop_);
  if (hook_) UnhookWindowsHookEx(hook_);
  if (g_hooked == this) g_hooked = nullptr;
}

DWORD WINAPI BoxAnswerer::Watch(void* self) {
  auto* a = static_cast<BoxAnswerer*>(self);
  while (WaitForSingleObject(a->stop_, kPollMs) == WAIT_TIMEOUT) {
    EnumThreadWindows(a->thread_, Visit, reinterpret_cast<LPARAM>(a));
  }
  return 0;
}

BOOL CALLBACK BoxAnswerer::Visit(HWND window, LPARAM self) {
  if (IsWindowVisible(window) && IsMessageBox(window)) reinterpret_cast<BoxAnswerer*>(self)->Answer(window);
  return TRUE;
}

void BoxAnswerer::Answer(HWND box) {
  {
    // The watcher meets a box again at each poll until it closes; the set lets only the first
    // meeting through. The lock is dropped before the texts are read, since reading them sends
    // messages to the box's thread, which may be waiting for lock_ in Hook.
    std::lock_guard<std::mutex> guard(lock_);
    if (!answered_.insert(box).second) return;
  }
  char caption[256] = {}, text[1024] = {};
  GetWindowTextA(box, caption, sizeof caption);
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  {
    std::lock_guard<std::mutex> guard(lock_);
    boxes_.push_back(std::string(caption) + " | " + text);
  }
  if (print_) {
    printf("message box: %s | %s\n", caption, text);
    fflush(stdout);
  }
  int press = 0;
  // The wanted button wins if the box shows it, else the first visible one in the order of
  // kButtons: "no" on a box with OK and Cancel presses OK.
  HWND button = GetDlgItem(box, wanted_);
  if (button && IsWindowVisible(button)) press = wanted_;
  for (int id : kButtons) {
    HWND b = GetDlgItem(box, id);
    if (press == 0 && b && IsWindowVisible(b)) press = id;
  }
  if (press) PostMessageA(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
}

LRESULT CALLBACK BoxAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam) {
  BoxAnswerer* a = g_hooked;
  // The dialog has no child windows yet, so a message box can't be told from another dialog here;
  // both are counted, and otherDialogs subtracts the boxes later.
  if (code == HCBT_CREATEWND && a != nullptr && IsDialog(reinterpret_cast<HWND>(wParam))) {
    std::lock_guard<std::mutex> guard(a->lock_);
    ++a->dialogsCreated_;
  }
  return CallNextHookEx(a ? a->hook_ : nullptr, code, wParam, lParam);
}

std::vector<std::string> BoxAnswerer::boxes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return boxes_;
}

int BoxAnswerer::otherDialogs() const {
  std::lock_guard<std::mutex> guard(lock_);
  return dialogsCreated_ - static_cast<int>(boxes_.size());
}
