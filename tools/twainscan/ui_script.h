// Scripts that drive a data source's own window with real input from a
// helper thread of the scanning process, while the session's thread pumps
// the window's messages. One step a line (a line starting with '#' is a
// comment):
//
//   wait-window <class> [caption]   a shown, enabled top-level window of this
//                                   process; it becomes the current window
//   click <target> [point]          a left click (the target's centre)
//   drag <target> <from> <to>       a left-button drag
//   key <keys>                      e.g. Alt+P, Ctrl+S, Enter, Esc, Tab, F1
//   choose <target> <command>       clicks a choice list and picks the item
//   capture <name> [target]         the current window (or the target) into
//                                   <name>.bmp
//   expect-text <target> <text>     waits until the target shows the text
//   dialog <title> click <id>       clicks a button of a dialog, waits until
//                                   the dialog is gone
//   sleep <ms>
//
// A target is a descendant of the current window: Class#n (the n-th of that
// class, from 1, in the order the window lists its children), Class:Text
// (the one whose text is Text, '&' left out) or "window" (the current window
// itself). A point is x,y in the target's client pixels or x%,y% of its
// client area. Before each step the target is waited for until it is shown
// and enabled (a scan in progress disables the window), and each injected
// action checks that the point lands on the target.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct ScriptStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> words;  // the rest, split at blanks ("..." keeps blanks)
};

// False with "line N: ..." in `error` for an unknown verb or a step
// without its words.
bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);
bool LoadScript(const std::string& path, std::vector<ScriptStep>* steps, std::string* error);

class ScriptRunner {
 public:
  // Captures go to `captureFolder` ("" the current folder).
  ScriptRunner(std::vector<ScriptStep> steps, std::string captureFolder);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs the steps on a thread of its own. A step that fails ends the
  // script and closes what is open (dialogs, menus, then the source's
  // window by its close box) so that the session ends instead of waiting.
  void Start();
  // Tells the script the session is over; waits stop, the thread is joined.
  void Finish();
  bool done() const { return done_; }
  bool ok() const { return ok_; }
  // "line N (<step>): what went wrong", empty while nothing failed.
  std::string failure() const;

 private:
  void Run();
  bool Step(const ScriptStep& step);
  HWND Target(const std::string& name);
  bool Fail(const std::string& what);
  bool Settle(HWND window);
  void CloseEverything();

  std::vector<ScriptStep> steps_;
  std::string captureFolder_;
  HWND current_ = nullptr;
  HWND first_ = nullptr;  // the first window waited for: the source's, closed when a step fails
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<bool> over_{false};  // the thread has nothing more to do
  std::atomic<bool> ok_{false};
  std::string failure_;
  mutable CRITICAL_SECTION lock_;
  std::thread thread_;
};

// Preview scans the simulated scanner's log shows from entry `from` on:
// starts (49) after a window (33) set with quality 0.
int CountPreviewScans(size_t from);
// The number of entries in the simulated scanner's log now.
size_t ScanLogSize();
