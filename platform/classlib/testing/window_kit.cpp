// The window test kit (see window_kit.h).
#include "platform/classlib/testing/window_kit.h"

#include <commctrl.h>

#include <cstdio>

#include "common/testing/patience.h"

namespace wkit {
namespace {

// Holds the criteria and the result together because an EnumWindows callback gets a single LPARAM.
// A zero processId or a null caption, className or accept leaves that test out. `found` must start
// null, as WaitForSearch takes any other value for a match.
struct Search {
  DWORD processId;
  const char* caption;
  const char* className;
  bool visibleOnly;
  HWND found;
  bool (*accept)(HWND) = nullptr;  // a further test of a matching window
};

// TRUE sends EnumWindows on to the next window and FALSE stops it, so `found` is the first match
// of the enumeration.
BOOL CALLBACK Visit(HWND hwnd, LPARAM lParam) {
  auto* s = reinterpret_cast<Search*>(lParam);
  if (s->visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (s->processId && pid != s->processId) return TRUE;
  char text[256] = {};
  if (s->className) {
    GetClassNameA(hwnd, text, sizeof text);
    // Class names compare without regard to case, while the caption below must match exactly. The
    // buffer cuts captions at 255 characters, so a longer wanted caption finds nothing.
    if (lstrcmpiA(text, s->className) != 0) return TRUE;
  }
  if (s->caption) {
    GetWindowTextA(hwnd, text, sizeof text);
    if (lstrcmpA(text, s->caption) != 0) return TRUE;
  }
  // Runs last so that only windows passing the plain tests pay for it: IsFilledMessageBox sends
  // messages that may have to time out.
  if (s->accept && !s->accept(hwnd)) return TRUE;
  s->found = hwnd;
  return FALSE;
}

// Deadlines stretch on slow test machines (Patient); every wait goes through here.
template <class F>
bool Poll(DWORD deadlineMs, F done) {
  deadlineMs = Patient(deadlineMs);
  DWORD start = GetTickCount();
  for (;;) {
    // Tested before the clock, so even a deadline of 0 gets one try; CancelModalWindows and the
    // second search in CloseMessageBox count on that.
    if (done()) return true;
    // Unsigned subtraction survives the wrap of the tick count: start 0xFFFFFFF0 and now 0x10 give
    // 32 ms.
    if (GetTickCount() - start >= deadlineMs) return false;
    // Sleeps without handling messages. A condition that depends on this same thread painting or
    // dispatching can't come true here unless `done` does that work itself.
    Sleep(20);
  }
}

// A message box's text is its static control 0xFFFF.
std::string MessageText(HWND box) {
  HWND text = GetDlgItem(box, 0xFFFF);
  return text ? WindowText(text) : std::string();
}

}  // namespace

namespace {
// `s` is this call's own copy, and the callback writes `found` into it through the pointer. The
// result is null when the deadline passes.
HWND WaitForSearch(Search s, DWORD deadlineMs) {
  Poll(deadlineMs, [&] {
    EnumWindows(&Visit, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  });
  return s.found;
}
}  // namespace

HWND WaitForWindow(DWORD processId, const char* caption, const char* className, DWORD deadlineMs, bool visibleOnly) {
  return WaitForSearch({processId, caption, className, visibleOnly, nullptr}, deadlineMs);
}

// A hidden window still counts as present; only its destruction ends the wait.
bool WaitForWindowGone(HWND window, DWORD deadlineMs) {
  return Poll(deadlineMs, [&] { return !IsWindow(window); });
}

namespace {
BOOL CALLBACK FindUnpainted(HWND child, LPARAM found) {
  // With a null rectangle and FALSE, GetUpdateRect merely asks whether something is left to paint
  // and leaves the update region as it is. Hidden children are passed over because they get no
  // paint.
  if (!IsWindowVisible(child) || !GetUpdateRect(child, nullptr, FALSE)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}
}  // namespace

bool WaitForPainted(HWND window, DWORD deadlineMs) {
  return Poll(deadlineMs, [&] {
    bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    // Children are looked at only once the window itself has nothing pending, so `unpainted`
    // enters the enumeration as false and one dirty child at any depth sets it.
    if (!unpainted) EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
  });
}

// Sends WM_GETTEXT itself because GetWindowText can't read a control of another process. Text is
// cut at 1023 characters. A window that doesn't answer leaves the zeroed buffer, so the result is
// empty, just as for a window without text.
std::string WindowText(HWND window) {
  char text[1024] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, Patient(2000),
                      &length);
  return text;
}

bool ClickButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Posted, since a sent click that opens a modal dialog would hold the caller until that dialog
  // closed. True means the click was queued, not that it was handled.
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

// True means the control answered in time; its own verdict in `result` is not looked at.
// CloseFileDialog therefore reads the text back.
bool SetControlText(HWND control, const char* text) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, Patient(2000),
                             &result) != 0;
}

bool SelectSheetPage(HWND sheet, int index) { return PostMessageA(sheet, PSM_SETCURSEL, index, 0); }

// The lParam values copy real keystrokes: 1 is a repeat count of one, and 0xC0000001 adds the "was
// down" and "being released" bits. Posted keys don't change the keyboard state, so a modifier
// posted here won't combine with the next key.
void PostKeys(HWND target, std::initializer_list<WORD> keys) {
  for (WORD key : keys) {
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
  }
}

namespace {
bool IsMessageBox(HWND hwnd) { return GetDlgItem(hwnd, 0xFFFF) != nullptr; }
// Wine can show a box before its caption and message are set: such a box is
// taken only when no box with both comes before the deadline.
bool IsFilledMessageBox(HWND hwnd) {
  return IsMessageBox(hwnd) && !WindowText(hwnd).empty() && !MessageText(hwnd).empty();
}
}  // namespace

// `found` false means no box came; `found` true with `gone` false means the box was still there at
// the deadline after the button's command was posted.
ClosedDialog CloseMessageBox(DWORD processId, int button, DWORD deadlineMs) {
  ClosedDialog result;
  // Every dialog of the process is looked at: the first may be a property
  // sheet or another dialog of the program, not the box.
  Search filled{processId, nullptr, "#32770", true, nullptr, &IsFilledMessageBox};
  HWND box = WaitForSearch(filled, deadlineMs);
  if (!box) box = WaitForSearch({processId, nullptr, "#32770", true, nullptr, &IsMessageBox}, 0);
  if (!box) return result;
  result.found = true;
  result.caption = WindowText(box);
  result.text = MessageText(box);
  // Posts the notification the button would send when clicked. Caption and text are read before
  // this, because the box may be destroyed as soon as the command is handled.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  result.gone = WaitForWindowGone(box, deadlineMs);
  return result;
}

namespace {
constexpr int kNameCombo = 0x47C;  // the file name box of the explorer-style dialog
constexpr int kNameEdit = 0x480;   // the old style's

// The edit inside a combo box (the name box of newer file dialogs).
BOOL CALLBACK VisitComboEdit(HWND hwnd, LPARAM lParam) {
  char className[32] = {};
  GetClassNameA(hwnd, className, sizeof className);
  if (lstrcmpiA(className, "Edit") != 0) return TRUE;
  char parentClass[32] = {};
  GetClassNameA(GetParent(hwnd), parentClass, sizeof parentClass);
  if (lstrcmpiA(parentClass, "ComboBox") != 0) return TRUE;
  *reinterpret_cast<HWND*>(lParam) = hwnd;
  return FALSE;
}

// The handle may be a combo box or an edit. CloseFileDialog only sets and reads its text, so it
// needn't know which. Null marks a dialog that isn't a file dialog, which is how HasFileNameBox
// filters.
HWND FileNameBox(HWND dialog) {
  if (HWND box = GetDlgItem(dialog, kNameCombo)) return box;
  if (HWND box = GetDlgItem(dialog, kNameEdit)) return box;
  HWND edit = nullptr;
  EnumChildWindows(dialog, &VisitComboEdit, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

bool HasFileNameBox(HWND dialog) { return FileNameBox(dialog) != nullptr; }

// "class "caption" visible|hidden" for each top-level window of the process.
BOOL CALLBACK ListWindow(HWND hwnd, LPARAM lParam) {
  auto* s = reinterpret_cast<std::pair<DWORD, std::string>*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->first) return TRUE;
  char className[64] = {}, caption[128] = {};
  GetClassNameA(hwnd, className, sizeof className);
  GetWindowTextA(hwnd, caption, sizeof caption);
  s->second += std::string("[") + className + " \"" + caption + "\"" + (IsWindowVisible(hwnd) ? " visible] " : " hidden] ");
  return TRUE;
}
}  // namespace

std::string ProcessWindows(DWORD processId) {
  std::pair<DWORD, std::string> list{processId, ""};
  EnumWindows(&ListWindow, reinterpret_cast<LPARAM>(&list));
  return list.second;
}

// A null fileName cancels the dialog; otherwise the name is entered and OK pressed. Check `found`
// before using `caption`: when no dialog came, it holds the list of the process's windows for the
// failure message.
ClosedDialog CloseFileDialog(DWORD processId, const char* fileName, DWORD deadlineMs) {
  ClosedDialog result;
  // The file dialog among the process's dialogs: the one with a name box.
  HWND dialog = WaitForSearch({processId, nullptr, "#32770", true, nullptr, &HasFileNameBox}, deadlineMs);
  if (!dialog) {
    result.caption = "none among " + ProcessWindows(processId);
    return result;
  }
  result.found = true;
  // Shown is not yet ready: the dialog sets its caption and clears the name
  // box while it initialises, so the name is typed once that is over.
  Poll(deadlineMs, [&] { return !WindowText(dialog).empty(); });
  result.caption = WindowText(dialog);
  if (fileName) {
    HWND name = FileNameBox(dialog);
    // Sets the name again until it survives the pause, in case the dialog clears it meanwhile. The
    // outcome isn't checked: at the deadline OK is pressed anyway, and `text` shows what was in
    // the box.
    Poll(deadlineMs, [&] {
      SetControlText(name, fileName);
      Sleep(Patient(100));
      return WindowText(name) == fileName;
    });
    result.text = WindowText(name);  // what the dialog will read
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  } else {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  }
  result.gone = WaitForWindowGone(dialog, deadlineMs);
  return result;
}

ClosedDialog CloseDialog(DWORD processId, const char* caption, int button, DWORD deadlineMs) {
  ClosedDialog result;
  HWND dialog = WaitForWindow(processId, caption, "#32770", deadlineMs);
  if (!dialog) return result;
  result.found = true;
  result.caption = WindowText(dialog);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  result.gone = WaitForWindowGone(dialog, deadlineMs);
  return result;
}

// The keys go to the owner because the menu's modal loop takes keyboard messages from the queue of
// the thread that tracks it. `owner` must belong to that thread. True says the keys were posted,
// not that an item was chosen.
bool DriveMenu(DWORD processId, HWND owner, std::initializer_list<WORD> keys, DWORD deadlineMs) {
  if (!WaitForWindow(processId, nullptr, "#32768", deadlineMs)) return false;
  PostKeys(owner, keys);
  return true;
}

namespace {
void CALLBACK EndMenuTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // Timers repeat, so this one is removed on its first tick.
  KillTimer(nullptr, id);
  EndMenu();
}
}  // namespace

// Call it on the thread that will track the menu, before tracking starts: the menu's loop
// dispatches the timer there, and EndMenu acts on the calling thread's menu.
void EndMenuAfter(UINT ms) { SetTimer(nullptr, 0, ms, &EndMenuTimer); }

namespace {
// Cancels every dialog and menu of the process that is up now.
void CancelModalWindows(DWORD processId) {
  // Takes at most one menu and one dialog per call; ModalDriver repeats the call, so stacked
  // windows go one after another.
  for (const char* className : {"#32768", "#32770"}) {
    HWND window = WaitForWindow(processId, nullptr, className, 0);
    if (!window) continue;
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageA(window, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    if (lstrcmpA(className, "#32770") == 0) {  // a dialog: Cancel, then close
      PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      PostMessageA(window, WM_CLOSE, 0, 0);
    }
  }
}
}  // namespace

// `work` runs on the helper thread while the constructing thread can sit in a modal loop. If it
// returns false, dialogs and menus are cancelled every 200 ms until destruction, so that the modal
// call returns and the test can go on.
ModalDriver::ModalDriver(std::function<bool()> work)
    : m_thread([this, work = std::move(work)] {
        if (work()) return;
        while (!m_done) {
          CancelModalWindows(GetCurrentProcessId());
          Sleep(200);
        }
      }) {}

ModalDriver::~ModalDriver() {
  // Must come before the join, or a thread whose `work` failed would loop forever. It doesn't
  // interrupt `work`, which has to return by itself.
  m_done = true;
  m_thread.join();
}

// Windows on threads of their own.

ThreadWindow::ThreadWindow(const char* className, const char* title) : m_className(className), m_title(title) {}

ThreadWindow::~ThreadWindow() { Stop(); }

// Waits for Run's signal, which comes after the window is created or has failed to be, so a
// failure doesn't use up the deadline.
void ThreadWindow::Start() {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_thread = std::thread([this, ready] { Run(ready); });
  WaitForSingleObject(ready, Patient(kDeadlineMs));
  CloseHandle(ready);
}

void ThreadWindow::Stop() {
  if (!m_thread.joinable()) return;
  // Posted because only the thread that owns a window can destroy it. Proc then destroys it,
  // WM_DESTROY posts the quit message, the loop in Run ends and the join returns.
  if (m_hwnd) PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
  m_thread.join();
}

LRESULT CALLBACK ThreadWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<ThreadWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  // WM_CLOSE and WM_DESTROY are kept from OnMessage, so a derived class can't swallow the messages
  // Stop depends on. `self` is null for messages sent during creation, since Run stores the
  // pointer afterwards.
  if (self && message != WM_CLOSE && message != WM_DESTROY && self->OnMessage(message, wParam, lParam, &result)) {
    return result;
  }
  if (message == WM_CLOSE) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void ThreadWindow::Run(HANDLE ready) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = m_className;
  // Fails harmlessly when an earlier ThreadWindow registered the same class name, as that class
  // has the same Proc.
  RegisterClassA(&wc);
  m_hwnd = CreateWindowExA(0, m_className, m_title, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  if (m_hwnd) SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetEvent(ready);
  MSG msg;
  while (m_hwnd && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

bool ResultWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Keeps application messages and WM_COPYDATA; system messages go on to default handling. The
  // lParam of a recorded WM_COPYDATA points to data valid only during the call, so don't follow it
  // later.
  if (message < WM_USER && message != WM_COPYDATA) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  m_messages.push_back({hwnd(), message, wParam, lParam, (DWORD)GetMessageTime(), {}});
  *result = 0;
  return true;
}

std::vector<MSG> ResultWindow::Messages() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_messages;
}

// Searches everything recorded so far: a message that came before the call counts, and the
// earliest match is returned each time. The lock is released between tries so that the window's
// thread can add messages. `got` is untouched on failure.
bool ResultWindow::WaitFor(UINT message, MSG* got, DWORD deadlineMs) const {
  return Poll(deadlineMs, [&] {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const MSG& m : m_messages) {
      if (m.message == message) {
        if (got) *got = m;
        return true;
      }
    }
    return false;
  });
}

bool HelpCatcher::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_COPYDATA) return false;
  // The request: size, command, data, reserved, offset of the file name, offset of extra data.
#pragma pack(push, 1)
  struct Request {
    WORD size;
    WORD command;
    LONG data;
    LONG reserved;
    WORD ofsFilename;
    WORD ofsData;
  };
#pragma pack(pop)
  auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
  // A block shorter than the 16-byte header is acknowledged but not recorded.
  if (cds && cds->lpData && cds->cbData >= sizeof(Request)) {
    auto* r = static_cast<const Request*>(cds->lpData);
    HelpRequest request = {r->command, (DWORD)r->data, {}};
    // Offset 0 means no file name. The length is bounded by the block, in case no terminator
    // follows: with cbData 40 and offset 16, at most 24 characters are read. The name is copied
    // because the sender's data is gone after the message.
    if (r->ofsFilename && r->ofsFilename < cds->cbData) {
      const char* file = static_cast<const char*>(cds->lpData) + r->ofsFilename;
      request.file.assign(file, strnlen(file, cds->cbData - r->ofsFilename));
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_requests.push_back(request);
  }
  *result = TRUE;
  return true;
}

std::vector<HelpRequest> HelpCatcher::Requests() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_requests;
}

bool HelpCatcher::WaitForRequest(DWORD deadlineMs) const {
  return Poll(deadlineMs, [&] {
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_requests.empty();
  });
}

// Pictures.

namespace {
// Pumps this thread's messages for a while, so its own windows paint.
void Settle(DWORD ms) {
  DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < ms) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

BOOL CALLBACK NoteOtherThreadsChild(HWND child, LPARAM found) {
  if (GetWindowThreadProcessId(child, nullptr) == GetCurrentThreadId()) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// Whether the window and all its children belong to the calling thread.
bool AllOfThisThread(HWND window) {
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return false;
  bool other = false;
  EnumChildWindows(window, NoteOtherThreadsChild, reinterpret_cast<LPARAM>(&other));
  return !other;
}

// Lets this thread's windows paint what is pending and puts it on the
// screen: Wine hands a process's window pictures to the display when one of
// its threads waits for messages.
void PaintOwnWindows() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // A timeout of 0 returns at once; the call is made for its side effect alone.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}
}  // namespace

bool CaptureWindow(HWND window, const char* name) {
  return CaptureWindowToFile(window, ScreensFolder() + "\\" + name + ".bmp");
}

bool CaptureWindowToFile(HWND window, const std::string& path) {
  if (!IsWindow(window)) return false;
  // One way for every window, own or not: on top, then from the screen.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Windows of other threads paint on their own time.
  if (AllOfThisThread(window)) {
    PaintOwnWindows();
  } else {
    Settle(Patient(300));
  }
  RECT r;
  GetWindowRect(window, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height stores the rows bottom-up, the order of a BMP file, so the bits can be
  // written out unchanged.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BOOL copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // GDI may batch drawing calls; the copy must be complete before `bits` is read directly.
  GdiFlush();
  // A bitmap can't be deleted while it is selected into a device context.
  SelectObject(memory, old);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  bool written = false;
  if (copied && bits) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a stride
    // of 16.
    DWORD stride = ((DWORD)width * 3 + 3) & ~3u;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    // For 5 by 2 pixels: headers of 14 + 40 = 54 bytes plus 2 rows of 16 make 86.
    file.bfSize = file.bfOffBits + stride * height;
    if (FILE* out = fopen(path.c_str(), "wb")) {
      written = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                fwrite(bits, stride * height, 1, out) == 1;
      fclose(out);
    }
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return written;
}

}  // namespace wkit
