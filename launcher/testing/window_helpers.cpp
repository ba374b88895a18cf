// Finds boxes by caption on a thread of its own and closes them.
#include "launcher/testing/window_helpers.h"

namespace window_testing {

namespace {

constexpr DWORD kPollMs = 50;

// Passed through EnumWindows as its parameter: the caption goes in, the matches come out. The
// caption is borrowed and must outlive the search.
struct Search {
  const std::string* caption;
  std::vector<HWND> found;
};

// The caption must match exactly, case included. A box not yet visible is left for a later poll.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectByCaption(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  char text[512];
  GetWindowTextA(window, text, sizeof text);
  if (IsWindowVisible(window) && *search->caption == text) search->found.push_back(window);
  return TRUE;
}

// Statics without text, such as a box's icon, add no line. Texts "A" and "B" give "A\nB".
BOOL CALLBACK CollectStatic(HWND child, LPARAM parameter) {
  char className[64];
  GetClassNameA(child, className, sizeof className);
  if (lstrcmpiA(className, "Static") == 0) {
    char text[2048];
    GetWindowTextA(child, text, sizeof text);
    if (text[0]) {
      auto* all = reinterpret_cast<std::string*>(parameter);
      if (!all->empty()) *all += "\n";
      *all += text;
    }
  }
  return TRUE;
}

}  // namespace

std::string StaticTexts(HWND dialog) {
  std::string all;
  EnumChildWindows(dialog, CollectStatic, reinterpret_cast<LPARAM>(&all));
  return all;
}

// The lock and the stop event must exist before the thread starts, since Run uses both.
BoxCloser::BoxCloser(const std::string& caption, std::vector<int> buttons)
    : caption_(caption), buttons_(std::move(buttons)) {
  InitializeCriticalSection(&lock_);
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

BoxCloser::~BoxCloser() {
  // The thread must have ended before its event and lock are destroyed.
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(stop_);
  DeleteCriticalSection(&lock_);
}

DWORD WINAPI BoxCloser::Run(LPVOID parameter) {
  auto* self = static_cast<BoxCloser*>(parameter);
  std::vector<HWND> handled;
  // The wait is also the pause between searches: a timeout means search again, and a set event
  // ends the loop.
  while (WaitForSingleObject(self->stop_, kPollMs) == WAIT_TIMEOUT) {
    Search search{&self->caption_, {}};
    EnumWindows(CollectByCaption, reinterpret_cast<LPARAM>(&search));
    for (HWND box : search.found) {
      bool seen = false;
      for (HWND old : handled) seen = seen || (old == box && IsWindow(box));
      if (seen) continue;
      handled.push_back(box);
      // Read outside the lock, because getting the text can send messages to the box's thread,
      // which would hang if that thread were waiting in count().
      std::string text = StaticTexts(box);
      char className[64] = {};
      GetClassNameA(box, className, sizeof className);
      // The box is counted before its buttons are pressed, so WaitForCount can return while it is
      // still open.
      EnterCriticalSection(&self->lock_);
      self->texts_.push_back(text);
      self->lastClass_ = className;
      LeaveCriticalSection(&self->lock_);
      for (int id : self->buttons_) {
        HWND button = GetDlgItem(box, id);
        // IDCANCEL is posted even without such a button, as a dialog gets the same command for
        // Esc.
        if (!button && id != IDCANCEL) continue;
        // Posted as the button's own click, so the owner's thread handles it.
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        Sleep(200);
      }
    }
  }
  return 0;
}

bool BoxCloser::WaitForCount(int count, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    // Checked before the time, so a timeout of 0 still tests once.
    if (this->count() >= count) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(kPollMs);
  }
}

int BoxCloser::count() const {
  EnterCriticalSection(&lock_);
  int n = static_cast<int>(texts_.size());
  LeaveCriticalSection(&lock_);
  return n;
}

std::vector<std::string> BoxCloser::texts() const {
  EnterCriticalSection(&lock_);
  std::vector<std::string> copy = texts_;
  LeaveCriticalSection(&lock_);
  return copy;
}

std::string BoxCloser::lastClass() const {
  EnterCriticalSection(&lock_);
  std::string copy = lastClass_;
  LeaveCriticalSection(&lock_);
  return copy;
}

}  // namespace window_testing
