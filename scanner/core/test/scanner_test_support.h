// Helpers of the data source's in-process tests: a private folder, files
// written into it, the test program's own folder (where the build puts the
// shipped Fotivo.loc).
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "backend/cvvjcc32/test/install_file.h"
#include "scanner/core/system_paths.h"

namespace scannertest {

// A device folder of this test program's own under the temp folder, named
// once and set for the simulated device (the scanner library stand-in finds
// it through the environment).
inline const std::string& DeviceFolder(const char* name, const char* variable) {
  static const std::string folder = [&] {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string f = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
    SetEnvironmentVariableA(variable, f.c_str());
    return f;
  }();
  return folder;
}

inline std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

// A folder of its own under the temp folder, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%sfotivo-%lu-%lu", temp, GetCurrentProcessId(), ++Counter());
    path_ = name;
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TempFolder() { RemoveFolderWithFiles(path_); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = File(name);
    FILE* f = fopen(file.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return file;
  }

 private:
  static unsigned long& Counter() {
    static unsigned long counter = 0;
    return counter;
  }
  std::string path_;
};

// The files an opened source reads from the Windows directory (the scanner
// library and its texts, the source's texts, the image-file library),
// copied from the program's folder into `windows`; the Windows and current
// directories then point there. The name of a file that did not copy, or "".
inline std::string PrepareSourceFolder(const TempFolder& windows) {
  for (const char* file : {"DLL32.DLL", "BvndMSG.loc", "Fotivo.loc", "NFILE32.DLL"}) {
    if (!CopyFileA((ProgramFolder() + "\\" + file).c_str(), windows.File(file).c_str(), FALSE)) return file;
  }
  SetWindowsDirectoryOverride(windows.path());
  SetCurrentDirectoryOverride(windows.path());
  return "";
}

// A hidden popup window on the test's thread that shows each message it
// gets to `seen` (then the default handling).
class RecordingWindow {
 public:
  using Seen = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;
  explicit RecordingWindow(Seen seen) : seen_(std::move(seen)) {
    WNDCLASSA c{};
    c.lpfnWndProc = Proc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "ScannerTestRecordingWindow";
    RegisterClassA(&c);
    hwnd_ = CreateWindowA(c.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingWindow() { DestroyWindow(hwnd_); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (self) self->seen_(message, wParam, lParam);
    return DefWindowProcA(w, message, wParam, lParam);
  }
  Seen seen_;
  HWND hwnd_ = nullptr;
};

// One that counts one message (as a stand-in preview window: the
// end-of-transfer notice).
class CountingWindow : public RecordingWindow {
 public:
  explicit CountingWindow(UINT counted)
      : RecordingWindow([this, counted](UINT message, WPARAM, LPARAM) { count_ += message == counted ? 1 : 0; }) {}
  int count() const { return count_; }
  void Reset() { count_ = 0; }

 private:
  int count_ = 0;
};

// The message a preview window gets when a transfer or a scan ends.
inline constexpr UINT kPreviewTransferEnd = 1039;

}  // namespace scannertest
