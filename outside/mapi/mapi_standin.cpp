// MAPI32.DLL stand-in: a mail client that keeps each message it is handed
// as mail-NNNN.txt (and a copy of each attached file beside it) in the
// folder K940_MAIL_DIR names, with the parent window it was given and which
// of the calling program's windows took input during the call, and answers
// K940_MAIL_RESULT (default 0). Never shipped.
#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string MailFolder() {
  char folder[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA("K940_MAIL_DIR", folder, MAX_PATH);
  if (n > 0 && n < MAX_PATH) return folder;
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "K940Mail";
}

// K940_MAIL_RESULT is one answer or a list, "2,0": mail n gets the n-th
// (the last one repeats).
ULONG Result(int mail) {
  char value[128] = {};
  DWORD n = GetEnvironmentVariableA("K940_MAIL_RESULT", value, sizeof value);
  if (n == 0 || n >= sizeof value) return SUCCESS_SUCCESS;
  const char* item = value;
  for (int i = 1; i < mail; ++i) {
    const char* comma = std::strchr(item, ',');
    if (!comma) break;
    item = comma + 1;
  }
  return std::strtoul(item, nullptr, 10);
}

std::string Title(HWND window) {
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  return title;
}

// The calling program's top-level windows that take input now: the shown
// ones and the window handed to the call.
struct ProgramWindows {
  HWND parent;
  std::string enabled;
};

BOOL CALLBACK NoteEnabled(HWND window, LPARAM param) {
  auto* windows = reinterpret_cast<ProgramWindows*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !(IsWindowVisible(window) || window == windows->parent)) return TRUE;
  if (!IsWindowEnabled(window)) return TRUE;
  if (!windows->enabled.empty()) windows->enabled += ", ";
  windows->enabled += "\"" + Title(window) + "\"";
  return TRUE;
}

std::string EnabledWindows(HWND parent) {
  ProgramWindows windows{parent, ""};
  EnumWindows(NoteEnabled, reinterpret_cast<LPARAM>(&windows));
  return windows.enabled.empty() ? "none" : windows.enabled;
}

// The next free mail-NNNN.txt, made at once so two senders never share it.
std::string NewMailFile(int* number) {
  std::string folder = MailFolder();
  CreateDirectoryA(folder.c_str(), nullptr);
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "\\mail-%04d.txt", n);
    std::string path = folder + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      *number = n;
      return path;
    }
  }
  return "";
}

const char* Text(const char* s) { return s ? s : "(none)"; }

// Copies an attachment as mail-NNNN-<i>-<file name>, so the mail keeps what
// was sent even when the sender deletes its files.
void KeepCopy(int mail, ULONG index, const char* path) {
  if (!path) return;
  const char* name = std::strrchr(path, '\\');
  name = name ? name + 1 : path;
  char copy[MAX_PATH];
  std::snprintf(copy, sizeof copy, "%s\\mail-%04d-%lu-%s", MailFolder().c_str(), mail, index, name);
  CopyFileA(path, copy, FALSE);
}

ULONG Record(ULONG_PTR window, const MapiMessage* message, FLAGS flags, const char* call) {
  int number = 0;
  std::string path = NewMailFile(&number);
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  if (!f) return MAPI_E_FAILURE;
  ULONG result = Result(number);
  std::fprintf(f, "call: %s\nflags: 0x%08lX\nwindow: %s\nresult: %lu\n", call, static_cast<unsigned long>(flags),
               window ? "yes" : "none", static_cast<unsigned long>(result));
  HWND parent = reinterpret_cast<HWND>(window);
  if (parent) {
    std::fprintf(f, "window handle: %lu\nwindow title: %s\nwindow enabled: %s\n", static_cast<unsigned long>(window),
                 Title(parent).c_str(), IsWindowEnabled(parent) ? "yes" : "no");
  }
  std::fprintf(f, "enabled windows: %s\n", EnabledWindows(parent).c_str());
  std::fprintf(f, "subject: %s\nnote: [%s]\n", Text(message->lpszSubject), Text(message->lpszNoteText));
  for (ULONG i = 0; i < message->nRecipCount && message->lpRecips; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    std::fprintf(f, "recipient: class %lu name %s address %s\n", static_cast<unsigned long>(r.ulRecipClass),
                 Text(r.lpszName), Text(r.lpszAddress));
  }
  for (ULONG i = 0; i < message->nFileCount && message->lpFiles; ++i) {
    const MapiFileDesc& d = message->lpFiles[i];
    std::fprintf(f, "attachment: position %ld path %s name %s\n", static_cast<long>(d.nPosition),
                 Text(d.lpszPathName), Text(d.lpszFileName));
    KeepCopy(number, i, d.lpszPathName);
  }
  std::fclose(f);
  return result;
}

}  // namespace

extern "C" ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR window, lpMapiMessage message, FLAGS flags, ULONG) {
  if (!message) return MAPI_E_FAILURE;
  return Record(window, message, flags, "MAPISendMail");
}

// The paths are separated by the first character of `delimiters`; the
// names (when given) likewise.
extern "C" ULONG WINAPI MAPISendDocuments(ULONG_PTR window, LPSTR delimiters, LPSTR paths, LPSTR names, ULONG) {
  if (!paths || !delimiters || !*delimiters) return MAPI_E_FAILURE;
  auto split = [&](const char* list) {
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = list; p && *p; ++p) {
      if (*p == delimiters[0]) {
        parts.push_back(current);
        current.clear();
      } else {
        current += *p;
      }
    }
    if (list && *list) parts.push_back(current);
    return parts;
  };
  std::vector<std::string> pathList = split(paths), nameList = split(names);
  std::vector<MapiFileDesc> files(pathList.size());
  for (size_t i = 0; i < files.size(); ++i) {
    files[i] = MapiFileDesc{};
    files[i].nPosition = static_cast<ULONG>(-1);
    files[i].lpszPathName = pathList[i].data();
    files[i].lpszFileName = i < nameList.size() ? nameList[i].data() : nullptr;
  }
  MapiMessage message = {};
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  return Record(window, &message, MAPI_DIALOG, "MAPISendDocuments");
}
