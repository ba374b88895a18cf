// The script runner of twainscan --script: parsing, targets, the steps with
// real input through the window test kit, and what it does when a step
// fails.
#include "tools/twainscan/ui_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "common/testing/patience.h"
#include "device/scanner/scanner.h"
#include "platform/classlib/testing/ui_input.h"
#include "platform/classlib/testing/window_kit.h"

namespace {

constexpr DWORD kStepDeadlineMs = 20000;   // a window or a control to show up (stretched)
constexpr DWORD kScanDeadlineMs = 60000;   // a scan in progress keeps the window disabled (stretched)
constexpr DWORD kPollMs = 50;
constexpr DWORD kSettleMs = 150;
constexpr DWORD kSettleSliceMs = 500;  // one try of the round trip after an action

const std::map<std::string, size_t> kWordsWanted = {
    {"wait-window", 1}, {"click", 1}, {"drag", 3}, {"key", 1}, {"choose", 2},
    {"capture", 1},     {"expect-text", 2}, {"dialog", 3}, {"sleep", 1}};

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::string word;
    if (text[i] == '"') {
      size_t end = text.find('"', i + 1);
      if (end == std::string::npos) end = text.size();
      word = text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < text.size() && !isspace(static_cast<unsigned char>(text[i]))) word += text[i++];
    }
    words.push_back(word);
  }
  return words;
}

std::string Text(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  std::string plain;
  for (const char* p = text; *p; ++p) {
    if (*p != '&') plain += *p;
  }
  return plain;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool Usable(HWND window) {
  return IsWindow(window) && IsWindowVisible(window) && IsWindowEnabled(window) &&
         IsWindowEnabled(GetAncestor(window, GA_ROOT));
}

// A box or dialog of this process that holds `window` disabled: a shown
// message box, or a shown dialog the window owns. The scan status dialog
// has no owner.
struct HolderSearch {
  HWND window = nullptr;
  HWND found = nullptr;
};

BOOL CALLBACK VisitHolder(HWND top, LPARAM param) {
  auto* s = reinterpret_cast<HolderSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(top, &pid);
  if (pid != GetCurrentProcessId() || top == s->window || !IsWindowVisible(top) || ClassOf(top) != "#32770") return TRUE;
  if (GetDlgItem(top, 0xFFFF) == nullptr && GetWindow(top, GW_OWNER) != s->window) return TRUE;
  s->found = top;
  return FALSE;
}

HWND Holder(HWND window) {
  HolderSearch search;
  search.window = GetAncestor(window, GA_ROOT);
  EnumWindows(VisitHolder, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Whether `window` is kept disabled by a scan in progress, not by a box or
// a dialog of its own (which nobody may close: those get the short deadline).
bool Scanning(HWND window) { return IsWindow(window) && !IsWindowEnabled(window) && Holder(window) == nullptr; }

// "#32770 \"caption\": texts" of the box or dialog holding `window`, for a failure.
std::string HolderText(HWND window) {
  HWND holder = Holder(window);
  if (!holder) return "";
  std::string text = " (held by the dialog \"" + Text(holder) + "\"";
  if (HWND message = GetDlgItem(holder, 0xFFFF)) text += ": " + Text(message);
  return text + ")";
}

// A top-level window of this process with the class (and caption), shown and enabled.
struct TopSearch {
  std::string className, caption;
  bool anyCaption = true;
  HWND found = nullptr;
  HWND disabled = nullptr;  // the window, shown but disabled
};

BOOL CALLBACK VisitTop(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<TopSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  if (lstrcmpiA(ClassOf(window).c_str(), s->className.c_str()) != 0) return TRUE;
  if (!s->anyCaption && Text(window) != s->caption) return TRUE;
  if (!IsWindowEnabled(window)) {
    s->disabled = window;
    return TRUE;
  }
  s->found = window;
  return FALSE;
}

// The n-th descendant of a class, or the one with a text.
struct ChildSearch {
  std::string className, text;
  int nth = 0;
  int seen = 0;
  HWND found = nullptr;
};

BOOL CALLBACK VisitChild(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<ChildSearch*>(param);
  if (lstrcmpiA(ClassOf(window).c_str(), s->className.c_str()) != 0) return TRUE;
  if (s->nth > 0 ? ++s->seen == s->nth : Text(window) == s->text) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// "x,y" or "x%,y%" in the client area of `window`.
bool ParsePoint(HWND window, const std::string& text, POINT* point) {
  RECT client;
  GetClientRect(window, &client);
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  auto axis = [](const std::string& part, LONG size, LONG* out) {
    if (part.empty()) return false;
    char* end = nullptr;
    double v = strtod(part.c_str(), &end);
    if (*end == '%') {
      *out = static_cast<LONG>(v * size / 100.0);
      ++end;
    } else {
      *out = static_cast<LONG>(v);
    }
    return *end == '\0';
  };
  return axis(text.substr(0, comma), client.right, &point->x) &&
         axis(text.substr(comma + 1), client.bottom, &point->y);
}

bool ParseKeys(const std::string& text, std::vector<WORD>* keys) {
  static const std::map<std::string, WORD> named = {
      {"alt", VK_MENU},     {"ctrl", VK_CONTROL}, {"shift", VK_SHIFT}, {"enter", VK_RETURN},
      {"esc", VK_ESCAPE},   {"tab", VK_TAB},      {"space", VK_SPACE}, {"left", VK_LEFT},
      {"right", VK_RIGHT},  {"up", VK_UP},        {"down", VK_DOWN},   {"delete", VK_DELETE}};
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, '+')) {
    std::string lower;
    for (char c : part) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    auto it = named.find(lower);
    if (it != named.end()) {
      keys->push_back(it->second);
    } else if (lower.size() == 1 && isalnum(static_cast<unsigned char>(lower[0]))) {
      keys->push_back(static_cast<WORD>(toupper(static_cast<unsigned char>(lower[0]))));
    } else if (lower.size() >= 2 && lower[0] == 'f' && atoi(lower.c_str() + 1) >= 1 && atoi(lower.c_str() + 1) <= 12) {
      keys->push_back(static_cast<WORD>(VK_F1 + atoi(lower.c_str() + 1) - 1));
    } else {
      return false;
    }
  }
  return !keys->empty();
}

// For a failed click: what lies under the point and where the target is.
std::string Under(HWND target, POINT point) {
  ClientToScreen(target, &point);
  HWND hit = WindowFromPoint(point);
  RECT r = {};
  GetWindowRect(target, &r);
  char text[200];
  snprintf(text, sizeof text, " (at %ld,%ld lies %s \"%s\"; the target is %s \"%s\" at %ld,%ld-%ld,%ld)", point.x,
           point.y, hit ? ClassOf(hit).c_str() : "nothing", hit ? Text(hit).c_str() : "", ClassOf(target).c_str(),
           Text(target).c_str(), r.left, r.top, r.right, r.bottom);
  return text;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
  std::stringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::vector<std::string> words = SplitWords(line);
    // A comment line starts with '#' ("#32770" and Class#n are words).
    if (words.empty() || line[line.find_first_not_of(" \t")] == '#') continue;
    ScriptStep step;
    step.line = number;
    step.verb = words[0];
    step.words.assign(words.begin() + 1, words.end());
    auto wanted = kWordsWanted.find(step.verb);
    if (wanted == kWordsWanted.end()) {
      *error = "line " + std::to_string(number) + ": unknown step \"" + step.verb + "\"";
      return false;
    }
    if (step.words.size() < wanted->second || (step.verb == "dialog" && step.words[1] != "click")) {
      *error = "line " + std::to_string(number) + ": \"" + step.verb + "\" lacks its words";
      return false;
    }
    steps->push_back(step);
  }
  return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptStep>* steps, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseScript(text.str(), steps, error);
}

ScriptRunner::ScriptRunner(std::vector<ScriptStep> steps, std::string captureFolder)
    : steps_(std::move(steps)), captureFolder_(std::move(captureFolder)) {
  InitializeCriticalSection(&lock_);
}

ScriptRunner::~ScriptRunner() {
  Finish();
  DeleteCriticalSection(&lock_);
}

void ScriptRunner::Start() { thread_ = std::thread([this] { Run(); }); }

// The script's thread asks the session's thread for window texts and waits
// for it to answer input, so the session's thread (the caller) keeps
// answering until the script has seen the stop: joined without that, both
// would wait for each other.
void ScriptRunner::Finish() {
  stop_ = true;
  if (!thread_.joinable()) return;
  uitest::PumpUntil([this] { return over_.load(); }, kScanDeadlineMs);
  thread_.join();
}

std::string ScriptRunner::failure() const {
  EnterCriticalSection(&lock_);
  std::string f = failure_;
  LeaveCriticalSection(&lock_);
  return f;
}

void ScriptRunner::Run() {
  bool ok = true;
  for (const ScriptStep& step : steps_) {
    if (stop_) {
      ok = Fail("the session ended before this step");
      break;
    }
    std::string what = step.verb;
    for (const std::string& w : step.words) what += " " + w;
    EnterCriticalSection(&lock_);
    failure_.clear();
    LeaveCriticalSection(&lock_);
    if (!Step(step)) {
      EnterCriticalSection(&lock_);
      failure_ = "line " + std::to_string(step.line) + " (" + what + "): " + failure_;
      LeaveCriticalSection(&lock_);
      ok = false;
      break;
    }
  }
  // The last step should end the session (a scan, the close box); one that
  // goes on is closed rather than left waiting for a person.
  for (DWORD start = GetTickCount(), begun = start; ok && !stop_; Sleep(kPollMs)) {
    // A scan in progress (the window disabled) gets the longer deadline.
    if (Scanning(first_) && GetTickCount() - begun < Patient(kScanDeadlineMs)) {
      start = GetTickCount();
    }
    if (GetTickCount() - start >= Patient(kStepDeadlineMs)) {
      ok = Fail("the session goes on after the last step" + HolderText(first_));
    }
  }
  ok_ = ok;
  done_ = true;
  if (!ok) CloseEverything();
  over_ = true;
}

bool ScriptRunner::Fail(const std::string& what) {
  EnterCriticalSection(&lock_);
  failure_ = what;
  LeaveCriticalSection(&lock_);
  return false;
}

// Waits until the target shows up usable; nullptr (and a failure) at the deadline.
HWND ScriptRunner::Target(const std::string& name) {
  if (!IsWindow(current_)) return Fail("no current window (wait-window first)"), nullptr;
  ChildSearch search;
  size_t hash = name.find('#'), colon = name.find(':');
  if (name != "window") {
    if (hash != std::string::npos) {
      search.className = name.substr(0, hash);
      search.nth = atoi(name.c_str() + hash + 1);
    } else if (colon != std::string::npos) {
      search.className = name.substr(0, colon);
      search.text = name.substr(colon + 1);
    } else {
      search.className = name;
      search.nth = 1;
    }
  }
  // A window kept disabled (a scan in progress) is waited for longer than a
  // control that stays hidden.
  HWND found = nullptr;
  const DWORD deadline = Patient(kStepDeadlineMs);
  for (DWORD start = GetTickCount(), begun = start; !stop_; Sleep(kPollMs)) {
    if (Scanning(current_) && GetTickCount() - begun < Patient(kScanDeadlineMs)) start = GetTickCount();
    if (name == "window") {
      found = current_;
    } else {
      search.seen = 0;
      search.found = nullptr;
      EnumChildWindows(current_, VisitChild, reinterpret_cast<LPARAM>(&search));
      found = search.found;
    }
    if (found && Usable(found)) return found;
    if (GetTickCount() - start >= deadline) break;
  }
  Fail((found ? "the target stays hidden or disabled" : "no such control in the current window") + HolderText(current_));
  return nullptr;
}

// After an injected action: a moment for the input to arrive, then a round
// trip through the window's thread (which waits while that thread is busy).
// The round trip is tried in short slices: when the action ended the session
// (the close box, a last Scan) the session's thread stops pumping and waits
// for this thread in Finish(), so one long send would hold both until its
// time-out.
bool ScriptRunner::Settle(HWND window) {
  Sleep(Patient(kSettleMs));
  const HWND top = GetAncestor(window, GA_ROOT);
  for (DWORD start = GetTickCount(); !stop_ && IsWindow(top) && GetTickCount() - start < Patient(kScanDeadlineMs);) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutA(top, WM_NULL, 0, 0, SMTO_NORMAL, kSettleSliceMs, &result)) break;
  }
  return true;
}

bool ScriptRunner::Step(const ScriptStep& step) {
  const std::string& verb = step.verb;
  const std::vector<std::string>& w = step.words;
  if (verb == "sleep") {
    Sleep(Patient(static_cast<DWORD>(atoi(w[0].c_str()))));
    return true;
  }
  if (verb == "wait-window") {
    TopSearch search;
    search.className = w[0];
    if (w.size() > 1) {
      search.anyCaption = false;
      search.caption = w[1];
    }
    // Not there yet: the step's deadline; there but kept disabled by a scan:
    // the scan's.
    for (DWORD start = GetTickCount(), begun = start; !stop_; Sleep(kPollMs)) {
      search.found = search.disabled = nullptr;
      EnumWindows(VisitTop, reinterpret_cast<LPARAM>(&search));
      if (search.found) {
        current_ = search.found;
        if (!first_) first_ = current_;
        return Settle(current_);
      }
      if (Scanning(search.disabled) && GetTickCount() - begun < Patient(kScanDeadlineMs)) start = GetTickCount();
      if (GetTickCount() - start >= Patient(kStepDeadlineMs)) break;
    }
    return Fail("no such window among " + wkit::ProcessWindows(GetCurrentProcessId()) +
                (search.disabled ? HolderText(search.disabled) : ""));
  }
  if (verb == "key") {
    std::vector<WORD> keys;
    if (!ParseKeys(w[0], &keys)) return Fail("unknown key");
    HWND top = Target("window");
    if (!top) return false;
    // An activated window's thread takes the keyboard's state anew from the
    // display (where no key is down): keys sent before that would lose Alt.
    SetForegroundWindow(top);
    Settle(top);
    for (WORD k : keys) {
      INPUT input = {};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = k;
      SendInput(1, &input, sizeof input);
      Sleep(30);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      INPUT input = {};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = *it;
      input.ki.dwFlags = KEYEVENTF_KEYUP;
      SendInput(1, &input, sizeof input);
      Sleep(30);
    }
    return Settle(top);
  }
  if (verb == "capture") {
    HWND top = Target(w.size() > 1 ? w[1] : "window");
    if (!top) return false;
    std::string name = w[0];
    if (name.find('.') == std::string::npos) name += ".bmp";
    std::string path = captureFolder_.empty() ? name : captureFolder_ + "\\" + name;
    return wkit::CaptureWindowToFile(top, path) || Fail("cannot capture into " + path);
  }
  if (verb == "dialog") {
    wkit::ClosedDialog closed;
    HWND dialog = wkit::WaitForWindow(GetCurrentProcessId(), w[0].c_str(), "#32770", kStepDeadlineMs);
    if (!dialog) return Fail("no dialog among " + wkit::ProcessWindows(GetCurrentProcessId()));
    HWND button = GetDlgItem(dialog, atoi(w[2].c_str()));
    if (!button) return Fail("the dialog has no such button");
    RECT r;
    GetClientRect(button, &r);
    if (!uitest::Click(button, {r.right / 2, r.bottom / 2})) return Fail("the click would not land on the button");
    return wkit::WaitForWindowGone(dialog, kStepDeadlineMs) || Fail("the dialog stays open");
  }
  HWND target = Target(w[0]);
  if (!target) return false;
  RECT client;
  GetClientRect(target, &client);
  POINT centre = {client.right / 2, client.bottom / 2};
  if (verb == "click") {
    POINT at = centre;
    if (w.size() > 1 && !ParsePoint(target, w[1], &at)) return Fail("bad point " + w[1]);
    if (!uitest::Click(target, at)) return Fail("the click would not land on the target" + Under(target, at));
    return Settle(target);
  }
  if (verb == "drag") {
    POINT from, to;
    if (!ParsePoint(target, w[1], &from) || !ParsePoint(target, w[2], &to)) return Fail("bad point");
    if (!uitest::Drag(target, from, to, 6)) return Fail("the drag would not start on the target" + Under(target, from));
    return Settle(target);
  }
  if (verb == "choose") {
    const UINT command = static_cast<UINT>(atoi(w[1].c_str()));
    std::atomic<bool> chosen{false};
    uitest::RunWhenWindow picker("#32768", nullptr, [&](HWND) { chosen = uitest::ChooseMenuItem(command); });
    if (!uitest::Click(target, centre)) return Fail("the click would not land on the choice list" + Under(target, centre));
    for (DWORD start = GetTickCount(); !picker.ran() && GetTickCount() - start < Patient(wkit::kDeadlineMs);) {
      Sleep(kPollMs);
    }
    // The picker's thread ends with the scope once it ran (or at its deadline).
    if (!picker.ran()) return Fail("no menu came");
    Sleep(Patient(kSettleMs));
    if (!chosen) return Fail("the menu has no item " + w[1]);
    return Settle(target);
  }
  if (verb == "expect-text") {
    std::string got;
    for (DWORD start = GetTickCount(); GetTickCount() - start < Patient(wkit::kDeadlineMs); Sleep(kPollMs)) {
      got = Text(target);
      if (got == w[1]) return true;
    }
    return Fail("it shows \"" + got + "\"");
  }
  return Fail("unknown step");
}

// Cancels the process's dialogs and menus and asks the source's window to
// close, until the session is over.
void ScriptRunner::CloseEverything() {
  while (!stop_) {
    for (const char* cls : {"#32768", "#32770"}) {
      HWND window = wkit::WaitForWindow(GetCurrentProcessId(), nullptr, cls, 0);
      if (!window) continue;
      PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
      PostMessageA(window, WM_KEYUP, VK_ESCAPE, 0xC0000001);
      if (lstrcmpA(cls, "#32770") == 0) PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    if (IsWindow(first_)) PostMessageA(first_, WM_CLOSE, 0, 0);
    Sleep(Patient(200));
  }
}

size_t ScanLogSize() { return simdevice::ScannerFromEnvironment().ReadScanLog().size(); }

int CountPreviewScans(size_t from) {
  std::vector<simdevice::ScanLogEntry> log = simdevice::ScannerFromEnvironment().ReadScanLog();
  int previews = 0;
  bool previewWindow = false;
  for (size_t i = from; i < log.size(); ++i) {
    const simdevice::ScanLogEntry& e = log[i];
    if (e.call == "33" && e.result == 0) previewWindow = e.Field("quality") == "0";
    if (e.call == "49" && e.result == 0 && previewWindow) ++previews;
  }
  return previews;
}
