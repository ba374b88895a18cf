// A stand-in for the properties program the launcher starts, for the
// launcher's tests only (built as bin/uitest/CVTSYUI.EXE, never shipped).
//
// It writes what it was given to the file named by K940_CVTSYUI_LOG, one
// line each: "args <n>", "arg <text>" for each argument, "devmode <hex>" with
// the /DEVMODE file's bytes, "dialog <id> found|missing" on the /DIALOG road.
// K940_CVTSYUI_SCRIPT says what it then does:
//   ok:<offset>=<word>,...      sets the words in the /DEVMODE file, writes it,
//   apply:..., cancel           sends 0x471 (3, 4, 5) to /HWND; ok and cancel end
//   stay (the default)          a top-level window with a child until WM_CLOSE
//                               or "Global\CVTSYCloseUI"; logs "closed by ..."
//   nowindow                    no window; logs "event" when the close event
//                               comes, but keeps running
//   idle                        no window, no close event: runs until ended
//   exit                        ends at once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// WM_USER is 0x400, so this is 0x400 + 113 = 0x471.
constexpr UINT kPropertiesResult = WM_USER + 113;
constexpr DWORD kDevModeSize = 618;

std::string g_logPath;

// The file is opened and closed for each line. FILE_APPEND_DATA without FILE_WRITE_DATA puts every
// write at the current end of the file, and sharing for writing lets another double have it open
// at the same moment. With no log path nothing is written.
void Log(const std::string& line) {
  if (g_logPath.empty()) return;
  // Several doubles may write at once: one whole line a write.
  HANDLE file = CreateFileA(g_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// An unset variable gives length 0. One too long for the buffer gives the size it would need,
// which is not below sizeof value. Both come back as an empty string, so the longest value taken
// is 2047 characters.
std::string Env(const char* name) {
  char value[2048];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

struct Arguments {
  std::string devMode, printer, resource;
  HWND owner = nullptr;
  int dialog = 0;
};

// A key arms one slot and the next plain argument fills it. "/PRINTER P" points pending at
// parsed.printer, then stores "P" there. An unknown key such as /EXTPAGE arms nothing, so its
// value is logged and dropped. A value cannot begin with '/' or '-', as it would be taken for a
// key.
Arguments Parse() {
  Arguments parsed;
  std::string* pending = nullptr;
  int* pendingNumber = nullptr;
  bool pendingWindow = false;
  Log("args " + std::to_string(__argc - 1));
  for (int i = 1; i < __argc; ++i) {
    std::string arg = __argv[i];
    Log("arg " + arg);
    if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) {
      std::string key = arg.substr(1);
      // Disarms a key that got no value: in "/DEVMODE /PRINTER P" devMode stays empty and "P" goes
      // to printer.
      pending = nullptr;
      pendingNumber = nullptr;
      pendingWindow = false;
      if (lstrcmpiA(key.c_str(), "DEVMODE") == 0) pending = &parsed.devMode;
      if (lstrcmpiA(key.c_str(), "PRINTER") == 0) pending = &parsed.printer;
      if (lstrcmpiA(key.c_str(), "RESOURCE") == 0) pending = &parsed.resource;
      if (lstrcmpiA(key.c_str(), "DIALOG") == 0) pendingNumber = &parsed.dialog;
      if (lstrcmpiA(key.c_str(), "HWND") == 0) pendingWindow = true;
      continue;
    }
    if (pending) *pending = arg;
    if (pendingNumber) *pendingNumber = std::atoi(arg.c_str());
    // The handle arrives as decimal text. Text that is no number gives 0, a null owner, and
    // RunScriptedResult then sends no message.
    if (pendingWindow) parsed.owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::atoi(arg.c_str())));
    pending = nullptr;
    pendingNumber = nullptr;
    pendingWindow = false;
  }
  return parsed;
}

// Reads at most 4096 bytes. A file that cannot be opened gives an empty vector, the same as an
// empty file.
std::vector<BYTE> ReadWhole(const std::string& path) {
  std::vector<BYTE> bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(4096);
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

std::string Hex(const std::vector<BYTE>& bytes) {
  std::string text;
  char pair[3];
  for (BYTE b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    text += pair;
  }
  return text;
}

// "ok:182=4,36=156": the verb and its word edits.
void RunScriptedResult(const std::string& script, const Arguments& args) {
  std::string verb = script.substr(0, script.find(':'));
  // Only the exact verbs "ok" and "apply" give 3 and 4; everything else is 5 and leaves the
  // /DEVMODE file untouched.
  WPARAM result = verb == "ok" ? 3 : verb == "apply" ? 4 : 5;
  if (result != 5 && !args.devMode.empty()) {
    std::vector<BYTE> bytes = ReadWhole(args.devMode);
    size_t colon = script.find(':');
    std::string edits = colon == std::string::npos ? "" : script.substr(colon + 1);
    // For "182=4,36=156" the first comma is at 5, so the first edit is "182=4" and start moves to
    // 6. The second search finds no comma, takes the rest and ends the loop. An edit without '='
    // is skipped.
    for (size_t start = 0; start < edits.size();) {
      size_t end = edits.find(',', start);
      std::string edit = edits.substr(start, end == std::string::npos ? std::string::npos : end - start);
      size_t equals = edit.find('=');
      if (equals != std::string::npos) {
        // Base 0 lets a script write offsets and words in decimal or, with 0x, in hexadecimal.
        size_t offset = std::strtoul(edit.substr(0, equals).c_str(), nullptr, 0);
        WORD word = static_cast<WORD>(std::strtoul(edit.substr(equals + 1).c_str(), nullptr, 0));
        // Both bytes must lie inside what was read: in a 618-byte file offset 616 is the last that
        // fits. The word is stored low byte first, so 182=4 puts 04 at 182 and 00 at 183.
        if (offset + 2 <= bytes.size()) std::memcpy(bytes.data() + offset, &word, 2);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // The file must be written and closed before the message goes out, because the receiver may
    // open it while handling the message.
    HANDLE file = CreateFileA(args.devMode.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(file);
    }
  }
  // SendMessage returns only after the owner has handled the result, so the "sent" line follows
  // that handling.
  if (args.owner) SendMessageA(args.owner, kPropertiesResult, result, 0);
  Log("sent " + std::to_string(result));
}

// Set before CloseEventThread is started, which reads it to know where to post. It stays null when
// no window is made.
HWND g_main = nullptr;

// DestroyWindow brings WM_DESTROY, whose quit message ends the loop in RunWindow. Closing by the
// event skips WM_CLOSE, so the log tells the two ways apart.
LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      Log("closed by WM_CLOSE");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Runs as a thread beside the window with a null parameter, or is called directly by WinMain with
// a non-null one. It opens the event but does not create it: if the event does not exist yet, the
// function returns at once and a later signal goes unnoticed.
DWORD WINAPI CloseEventThread(LPVOID keepRunning) {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, "Global\\CVTSYCloseUI");
  if (!event) return 0;
  WaitForSingleObject(event, INFINITE);
  CloseHandle(event);
  if (keepRunning) {
    Log("event");
    return 0;
  }
  Log("closed by event");
  // A window can be destroyed only by the thread that made it, so this thread posts a request that
  // RunWindow's loop carries out.
  if (g_main) PostMessageA(g_main, WM_USER + 1, 0, 0);
  return 0;
}

int RunWindow() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = MainProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "K940PropertiesDouble";
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&windowClass);
  g_main = CreateWindowA("K940PropertiesDouble", "Properties double", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                         120, nullptr, nullptr, windowClass.hInstance, nullptr);
  CreateWindowA("STATIC", "status", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, g_main, nullptr, windowClass.hInstance,
                nullptr);
  // Closing the handle does not stop the thread; it runs on until the event comes or the process
  // ends.
  CloseHandle(CreateThread(nullptr, 0, CloseEventThread, nullptr, 0, nullptr));
  MSG message;
  // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == g_main && message.message == WM_USER + 1) {
      DestroyWindow(g_main);
      continue;
    }
    DispatchMessageA(&message);
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Must come first: Parse already logs, and Log drops lines while the path is empty.
  g_logPath = Env("K940_CVTSYUI_LOG");
  Arguments args = Parse();
  // Logged before any script edits the file, so the log holds the bytes as the launcher passed
  // them.
  if (!args.devMode.empty()) Log("devmode " + Hex(ReadWhole(args.devMode)));
  std::string script = Env("K940_CVTSYUI_SCRIPT");
  if (args.dialog) {
    HMODULE library = args.resource.empty() ? nullptr : LoadLibraryExA(args.resource.c_str(), nullptr,
                                                                       LOAD_LIBRARY_AS_DATAFILE);
    // 5 is the resource type RT_DIALOG. Loading as a data file runs no code of the library.
    bool found = library && FindResourceA(library, MAKEINTRESOURCEA(args.dialog), MAKEINTRESOURCEA(5));
    Log("dialog " + std::to_string(args.dialog) + (found ? " found" : " missing"));
    // With /DIALOG only an explicit "stay" goes on to the window; even an empty script ends here.
    if (script != "stay") return 0;
  }
  if (script == "exit") return 0;
  // rfind with position 0 tests for a prefix, so "ok:182=4" matches "ok".
  if (script.rfind("ok", 0) == 0 || script.rfind("cancel", 0) == 0) {
    RunScriptedResult(script, args);
    return 0;
  }
  // Does not return: after sending 4 the program goes on to show its window.
  if (script.rfind("apply", 0) == 0) RunScriptedResult(script, args);
  if (script == "idle") Sleep(INFINITE);
  if (script == "nowindow") {
    // The parameter is only a non-null flag. The call returns once the event is logged, and the
    // endless sleep then keeps the process alive until it is ended from outside.
    CloseEventThread(reinterpret_cast<LPVOID>(1));
    Sleep(INFINITE);
  }
  return RunWindow();
}
