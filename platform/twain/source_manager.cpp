// The source manager's state and its answer to every request: the manager's
// own requests (no destination), requests routed to an open source, and a
// source's notifications to the application. The state is guarded by one
// lock, never held while a source's code runs (a source calls back into the
// manager from inside its own entry).
#include "platform/twain/source_manager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// ManagerEntry tells an application's request from a source's notice by looking Ids up, so source
// Ids must not coincide with application Ids, which count from 1.
constexpr TW_UINT32 kFirstSourceId = 100;
constexpr char kSourceFolder[] = "twain_32";

// What discovery keeps of a source once its library is freed again: the path to load it from, and
// the identity that listing and name matching use without loading it.
struct Installed {
  std::string path;
  TW_IDENTITY identity;
};

// `entry` points into `module`, so the library may be freed only after the last call through it.
// Callers copy the record out under the lock and work on the copy, because a source's code runs
// unlocked.
struct OpenSource {
  TW_UINT32 id;
  HMODULE module;
  DSENTRYPROC entry;
  TW_IDENTITY identity;
};

// `sourceId` lets ProcessEvent pick out the notices of the source being asked, and lets
// CloseDataSource drop those of a source that has gone.
struct Notice {
  TW_UINT32 sourceId;
  TW_UINT16 msg;
};

struct ManagerState {
  CRITICAL_SECTION lock;
  bool open = false;
  TW_UINT32 nextAppId = 1;
  TW_UINT32 nextSourceId = kFirstSourceId;
  TW_IDENTITY app = {};
  HWND parent = nullptr;
  DWORD openerThread = 0;
  std::vector<Installed> installed;
  // Index of the entry ListIdentity hands out next; a value equal to the list's size means the end
  // was reached.
  size_t cursor = 0;
  std::vector<OpenSource> sources;
  std::deque<Notice> notices;
  // The reason for the latest failure, kept until the application asks for it with DAT_STATUS,
  // which sets it back to TWCC_SUCCESS.
  TW_UINT16 condition = TWCC_SUCCESS;

  ManagerState() { InitializeCriticalSection(&lock); }
};

// The state is built on the first call, so its critical section is initialised before Locked can
// enter it.
ManagerState& State() {
  static ManagerState state;
  return state;
}

// Holds the lock for one block. The bare braces in the functions below end that block before a
// source's entry is called.
class Locked {
 public:
  Locked() { EnterCriticalSection(&State().lock); }
  ~Locked() { LeaveCriticalSection(&State().lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Appends one line to the log that K940_TWAIN_LOG names, and does nothing when it is unset. Text
// beyond 511 characters is cut off.
void Trace(const char* format, ...) {
  char path[MAX_PATH];
  // A result as large as the buffer or larger means the path did not fit and `path` is not usable.
  DWORD n = GetEnvironmentVariableA("K940_TWAIN_LOG", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  FILE* f = fopen(path, "a");
  if (f) {
    fprintf(f, "%s\n", line);
    fclose(f);
  }
}

template <class T>
T Bind(HMODULE module, LPCSTR name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Looks the entry up by name first, then by ordinal 1; null when the library exports neither.
DSENTRYPROC SourceEntry(HMODULE module) {
  DSENTRYPROC entry = Bind<DSENTRYPROC>(module, "DS_Entry");
  return entry ? entry : Bind<DSENTRYPROC>(module, MAKEINTRESOURCEA(1));
}

// Every *.ds below `folder`, at any depth, each folder's entries in name order.
void FindSources(const std::string& folder, std::vector<std::string>& found) {
  std::vector<std::pair<std::string, bool>> entries;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = data.cFileName;
    // Following these two would make the recursion revisit the same folders without end.
    if (name == "." || name == "..") continue;
    entries.emplace_back(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  // The file system promises no order, and the order found here decides which source is the
  // default. Folders and files sort together: "a", "b", "FakeC.ds" yields everything in a, then b,
  // then FakeC.ds.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0; });
  for (const auto& [name, isFolder] : entries) {
    std::string path = folder + "\\" + name;
    // A folder is searched even if its own name ends in .ds. For files the extension is compared
    // without regard to case, and a file called just ".ds" does not count.
    if (isFolder) {
      FindSources(path, found);
    } else if (name.size() > 3 && lstrcmpiA(name.c_str() + name.size() - 3, ".ds") == 0) {
      found.push_back(path);
    }
  }
}

// Reads each source's identity by loading it for the one question.
std::vector<Installed> Discover(TW_IDENTITY* app) {
  // K940_TWAIN_DIR names a folder searched instead (a test program's own
  // sources, apart from every other program's).
  char folder[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA("K940_TWAIN_DIR", folder, MAX_PATH);
  std::string root;
  // A length of MAX_PATH or more means the value did not fit, so the Windows directory is used as
  // if the variable were unset.
  if (n > 0 && n < MAX_PATH) {
    root = folder;
  } else {
    GetWindowsDirectoryA(folder, MAX_PATH);
    root = std::string(folder) + "\\" + kSourceFolder;
  }
  std::vector<std::string> paths;
  FindSources(root, paths);
  std::vector<Installed> installed;
  for (const std::string& path : paths) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
      Trace("discover %s: not loadable (%lu)", path.c_str(), GetLastError());
      continue;
    }
    Installed source{path, {}};
    DSENTRYPROC entry = SourceEntry(module);
    // A library without an entry counts as a failed answer: it is traced below but not listed.
    TW_UINT16 rc = entry ? entry(app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &source.identity) : TWRC_FAILURE;
    // The identity was written into `source`, so nothing kept from here on points into the
    // library.
    FreeLibrary(module);
    Trace("discover %s: rc %u \"%s\"", path.c_str(), rc, source.identity.ProductName);
    if (rc == TWRC_SUCCESS) installed.push_back(source);
  }
  return installed;
}

// Records the reason and gives back the failure code, so that a caller can refuse a request in one
// statement.
TW_UINT16 Fail(TW_UINT16 condition) {
  State().condition = condition;
  return TWRC_FAILURE;
}

// The pointer leads into the vector and is good only until a source is added or removed, so use it
// under the lock and copy what must outlast it.
OpenSource* FindOpen(TW_UINT32 id) {
  for (OpenSource& s : State().sources) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// Posts rather than sends: the source that raised the notice is still inside its own call, and
// posting returns without running the application's window procedure.
void WakeApplication() {
  ManagerState& st = State();
  static const UINT wake = RegisterWindowMessageA(kTwainWakeUpMessage);
  if (st.parent && IsWindow(st.parent)) {
    PostMessageA(st.parent, wake, 0, 0);
  } else if (st.openerThread) {
    PostThreadMessageA(st.openerThread, wake, 0, 0);
  }
}

// Opens the manager for one application, then runs discovery outside the lock because it calls
// into every source found. `data`, when given, points to the parent window's handle.
TW_UINT16 OpenManager(TW_IDENTITY* origin, TW_MEMREF data) {
  {
    Locked lock;
    ManagerState& st = State();
    if (st.open) return Fail(TWCC_SEQERROR);
    // An application arriving with Id 0 is given the next number, written back to its own
    // identity; later requests are matched against that Id. A nonzero Id is kept.
    if (origin->Id == 0) origin->Id = st.nextAppId++;
    st.app = *origin;
    st.parent = data ? *static_cast<HWND*>(data) : nullptr;
    st.openerThread = GetCurrentThreadId();
    // Set before discovery, so a second open arriving meanwhile is refused with TWCC_SEQERROR.
    st.open = true;
    st.cursor = 0;
  }
  std::vector<Installed> installed = Discover(origin);
  Locked lock;
  State().installed = std::move(installed);
  Trace("open manager: application %lu, %u sources", origin->Id, static_cast<unsigned>(State().installed.size()));
  return TWRC_SUCCESS;
}

// Refused while a source is open, since that source still needs its application and its notices
// routed.
TW_UINT16 CloseManager() {
  Locked lock;
  ManagerState& st = State();
  if (!st.open) return Fail(TWCC_SEQERROR);
  if (!st.sources.empty()) return Fail(TWCC_SEQERROR);
  st.open = false;
  st.installed.clear();
  st.notices.clear();
  st.parent = nullptr;
  Trace("close manager");
  return TWRC_SUCCESS;
}

// Walks the installed list with the shared cursor. GETFIRST, GETDEFAULT and USERSELECT rewind it;
// USERSELECT shows no dialog and answers with the first source, just as GETDEFAULT does. An empty
// list gives TWCC_NODS for those last two and TWRC_ENDOFLIST for the others.
TW_UINT16 ListIdentity(TW_UINT16 msg, TW_IDENTITY* out) {
  Locked lock;
  ManagerState& st = State();
  if (!st.open) return Fail(TWCC_SEQERROR);
  if (out == nullptr) return Fail(TWCC_BADVALUE);
  if (msg == MSG_GETFIRST || msg == MSG_GETDEFAULT || msg == MSG_USERSELECT) st.cursor = 0;
  if (st.installed.empty() || st.cursor >= st.installed.size()) {
    if (msg == MSG_GETDEFAULT || msg == MSG_USERSELECT) return Fail(TWCC_NODS);
    return TWRC_ENDOFLIST;
  }
  *out = st.installed[st.cursor].identity;
  // GETDEFAULT and USERSELECT leave the cursor at 0, so a GETNEXT after them returns the first
  // source again.
  if (msg == MSG_GETFIRST || msg == MSG_GETNEXT) ++st.cursor;
  return TWRC_SUCCESS;
}

// Works in three steps: choose the source and reserve its Id under the lock, load the library
// unlocked, then register it and call its open. A failure after registration undoes the
// registration and unloads the library.
TW_UINT16 OpenDataSource(TW_IDENTITY* origin, TW_IDENTITY* wanted) {
  std::string path;
  TW_IDENTITY identity = {};
  TW_UINT32 id;
  {
    Locked lock;
    ManagerState& st = State();
    if (!st.open || origin->Id != st.app.Id) return Fail(TWCC_SEQERROR);
    if (wanted == nullptr) return Fail(TWCC_BADVALUE);
    if (!st.sources.empty()) return Fail(TWCC_MAXCONNECTIONS);
    const Installed* match = nullptr;
    for (const Installed& s : st.installed) {
      // An empty product name accepts the first installed source; otherwise the name must match
      // exactly, including case.
      if (wanted->ProductName[0] == '\0' || strcmp(s.identity.ProductName, wanted->ProductName) == 0) {
        match = &s;
        break;
      }
    }
    if (match == nullptr) return Fail(TWCC_NODS);
    path = match->path;
    identity = match->identity;
    // The number is used up even if the load or the open fails afterwards.
    id = st.nextSourceId++;
  }
  HMODULE module = LoadLibraryA(path.c_str());
  DSENTRYPROC entry = module ? SourceEntry(module) : nullptr;
  if (entry == nullptr) {
    if (module) FreeLibrary(module);
    return Fail(TWCC_OPERATIONERROR);
  }
  // The caller's identity gets the Id before the source sees it, because the source may keep a
  // copy to name itself in its notices.
  identity.Id = id;
  *wanted = identity;
  {
    // Registered before the open: the source may call back from inside it.
    Locked lock;
    State().sources.push_back(OpenSource{id, module, entry, identity});
  }
  TW_UINT16 rc = entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, wanted);
  Trace("open source %lu \"%s\": rc %u", id, identity.ProductName, rc);
  if (rc != TWRC_SUCCESS) {
    // The source's reason outlives it: the application asks the manager.
    TW_STATUS status = {};
    entry(origin, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    {
      Locked lock;
      // Fetched while the library is still loaded, and stored as the manager's own condition
      // because the source can no longer be asked.
      State().condition = status.ConditionCode;
      auto& sources = State().sources;
      sources.erase(std::remove_if(sources.begin(), sources.end(), [&](const OpenSource& s) { return s.id == id; }),
                    sources.end());
    }
    FreeLibrary(module);
    // An Id of 0 tells the caller that no source is open under this identity.
    wanted->Id = 0;
  }
  return rc;
}

// The source decides: if it refuses MSG_CLOSEDS, it stays registered and loaded, and its answer is
// returned unchanged.
TW_UINT16 CloseDataSource(TW_IDENTITY* origin, TW_IDENTITY* source) {
  OpenSource closing;
  {
    Locked lock;
    OpenSource* s = source ? FindOpen(source->Id) : nullptr;
    if (s == nullptr) return Fail(TWCC_BADDEST);
    closing = *s;
  }
  TW_UINT16 rc = closing.entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, source);
  Trace("close source %lu: rc %u", closing.id, rc);
  if (rc == TWRC_SUCCESS) {
    {
      Locked lock;
      ManagerState& st = State();
      st.sources.erase(std::remove_if(st.sources.begin(), st.sources.end(),
                                      [&](const OpenSource& s) { return s.id == closing.id; }),
                       st.sources.end());
      // Notices go after the close call, so those the source queued while closing are dropped too.
      st.notices.erase(std::remove_if(st.notices.begin(), st.notices.end(),
                                      [&](const Notice& n) { return n.sourceId == closing.id; }),
                       st.notices.end());
    }
    FreeLibrary(closing.module);
  }
  return rc;
}

// Answers requests without a destination. A combination not handled here ends in TWCC_BADPROTOCOL.
TW_UINT16 ManagerRequest(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dg != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
  switch (dat) {
    case DAT_PARENT:
      if (msg == MSG_OPENDSM) return OpenManager(origin, data);
      if (msg == MSG_CLOSEDSM) return CloseManager();
      break;
    case DAT_IDENTITY:
      switch (msg) {
        case MSG_GETFIRST:
        case MSG_GETNEXT:
        case MSG_GETDEFAULT:
        case MSG_USERSELECT:
          return ListIdentity(msg, static_cast<TW_IDENTITY*>(data));
        case MSG_OPENDS:
          return OpenDataSource(origin, static_cast<TW_IDENTITY*>(data));
        case MSG_CLOSEDS:
          return CloseDataSource(origin, static_cast<TW_IDENTITY*>(data));
        default:
          break;
      }
      break;
    case DAT_STATUS:
      if (msg == MSG_GET && data) {
        Locked lock;
        auto* status = static_cast<TW_STATUS*>(data);
        status->ConditionCode = State().condition;
        status->Reserved = 0;
        // Reading clears the condition, so a second query reports TWCC_SUCCESS unless something
        // failed in between.
        State().condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
      }
      break;
    default:
      break;
  }
  return Fail(TWCC_BADPROTOCOL);
}

// A source tells the application something: kept until the application's
// next event comes in, and the application woken to send one.
TW_UINT16 QueueNotice(TW_UINT32 sourceId, TW_UINT16 msg) {
  {
    Locked lock;
    State().notices.push_back(Notice{sourceId, msg});
  }
  Trace("notice from source %lu: 0x%04x", sourceId, msg);
  // Woken only once the notice is queued; otherwise the application could send its event and find
  // nothing.
  WakeApplication();
  return TWRC_SUCCESS;
}

// The source sees the event first; then its oldest queued notice, if there is one, replaces its
// answer. Each event delivers at most one notice, so two queued notices need two events.
TW_UINT16 ProcessEvent(const OpenSource& source, TW_IDENTITY* origin, TW_MEMREF data) {
  TW_UINT16 rc = source.entry(origin, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, data);
  auto* event = static_cast<TW_EVENT*>(data);
  Locked lock;
  auto& notices = State().notices;
  for (auto it = notices.begin(); it != notices.end(); ++it) {
    if (it->sourceId != source.id) continue;
    // Written after the source's call, since a source may set TWMessage itself.
    if (event) event->TWMessage = it->msg;
    notices.erase(it);
    return TWRC_DSEVENT;
  }
  return rc;
}

}  // namespace

// Sorts requests by who speaks to whom: no destination is for the manager, application to open
// source is forwarded, and open source to application is a notice. Other pairs get TWCC_BADDEST.
TW_UINT16 ManagerEntry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                       TW_MEMREF data) {
  if (origin == nullptr) return TWRC_FAILURE;
  if (dest == nullptr) return ManagerRequest(origin, dg, dat, msg, data);

  OpenSource target = {};
  bool toSource = false;
  bool fromSource = false;
  {
    Locked lock;
    ManagerState& st = State();
    // Both Ids must fit. The source is copied so that the forwarded call can run without the lock.
    if (OpenSource* s = FindOpen(dest->Id); s && origin->Id == st.app.Id) {
      target = *s;
      toSource = true;
    } else if (FindOpen(origin->Id) && dest->Id == st.app.Id) {
      fromSource = true;
    }
  }
  if (fromSource) {
    // These three messages are the ones a source may send; others are refused with
    // TWCC_BADPROTOCOL.
    if (dg == DG_CONTROL && dat == DAT_NULL &&
        (msg == MSG_XFERREADY || msg == MSG_CLOSEDSREQ || msg == MSG_CLOSEDSOK)) {
      return QueueNotice(origin->Id, msg);
    }
    return Fail(TWCC_BADPROTOCOL);
  }
  if (!toSource) return Fail(TWCC_BADDEST);
  // Closing by destination must take the same path as closing through the manager, or the source
  // would stay registered and loaded.
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_CLOSEDS) return CloseDataSource(origin, dest);
  if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) return ProcessEvent(target, origin, data);
  return target.entry(origin, dg, dat, msg, data);
}
