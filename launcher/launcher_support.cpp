// The launcher's small services: memory through the build's allocator,
// spooler reads into such memory, the bounded command line, and where the
// properties program and the exchange files are.
#include <cstring>
#include <initializer_list>

#include "launcher/launcher_internal.h"

namespace {

void* DefaultAlloc(SIZE_T size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
void DefaultFree(void* block) { HeapFree(GetProcessHeap(), 0, block); }

LauncherAllocFn g_alloc = DefaultAlloc;
LauncherFreeFn g_free = DefaultFree;

}  // namespace

// A block goes back through whatever g_free is at that moment, so both functions must be set as a
// matching pair before the first block is allocated. A null argument restores the process heap for
// that one function only.
void SetLauncherAllocator(LauncherAllocFn alloc, LauncherFreeFn free) {
  g_alloc = alloc ? alloc : DefaultAlloc;
  g_free = free ? free : DefaultFree;
}

void* LauncherAlloc(SIZE_T size) { return g_alloc(size); }
void LauncherFree(void* block) {
  // Block::Release relies on this check, since an empty Block passes null.
  if (block) g_free(block);
}

namespace launcher {

// The old block is released first, so a Block can be allocated again in a loop. Size 0 still takes
// one byte, so get() is not null on success while size() stays 0. The memory is cleared here
// because an allocator set from outside need not do it.
bool Block::Allocate(DWORD size) {
  Release();
  data_ = static_cast<BYTE*>(LauncherAlloc(size ? size : 1));
  if (!data_) return false;
  std::memset(data_, 0, size ? size : 1);
  size_ = size;
  return true;
}

void Block::Release() {
  LauncherFree(data_);
  data_ = nullptr;
  size_ = 0;
}

bool ReadPrinterInfo(HANDLE printer, DWORD level, Block* block) {
  if (!printer) return false;
  // The printer may change between the size query and the read: ask again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD needed = 0;
    GetPrinterA(printer, level, nullptr, 0, &needed);
    // The size query is meant to fail; a need of 0 means it failed for another reason than the
    // missing buffer.
    if (needed == 0) return false;
    if (!block->Allocate(needed)) return false;
    // The strings of the structure lie in the same block, so pointers taken from it die with the
    // block.
    if (GetPrinterA(printer, level, block->get(), needed, &needed)) return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  block->Release();
  return false;
}

DWORD ReadPrinterDword(HANDLE printer, const char* name, DWORD fallback) {
  DWORD type = 0, value = 0, needed = 0;
  // The type is not looked at: a value of exactly 4 bytes is taken. A shorter one is caught by the
  // size check, a longer one by the error code.
  if (GetPrinterDataA(printer, const_cast<char*>(name), &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof value)
    return fallback;
  return value;
}

CommandLine::CommandLine(char* buffer, int size) : buffer_(buffer), size_(size) {
  if (size_ > 0) buffer_[0] = 0;
}

bool CommandLine::Append(const char* text) {
  int add = static_cast<int>(std::strlen(text));
  // Keeps length_ below size_, which leaves room for the NUL: with size 10 and length 6, three
  // more characters fit and four do not.
  if (length_ + add >= size_) return false;
  std::memcpy(buffer_ + length_, text, add + 1);
  length_ += add;
  return true;
}

bool CommandLine::AppendQuoted(const char* text) {
  // A quote inside the text would end the argument early.
  if (std::strchr(text, '"')) return false;
  int add = static_cast<int>(std::strlen(text)) + 2;
  if (length_ + add >= size_) return false;
  buffer_[length_++] = '"';
  std::memcpy(buffer_ + length_, text, add - 2);
  length_ += add - 2;
  buffer_[length_++] = '"';
  buffer_[length_] = 0;
  return true;
}

// Takes back pieces appended since an earlier length(); a length beyond the current one is
// ignored.
void CommandLine::Truncate(int length) {
  if (length >= 0 && length <= length_) {
    length_ = length;
    buffer_[length_] = 0;
  }
}

#if defined(K940_LAUNCHER_TEST_SWITCHES)
namespace {
volatile LONG g_runsAsSystemForTest = 0;
}
}  // namespace launcher
// Declared outside the namespace in launcher.h, which is why the namespace is closed and opened
// again around it.
void SetLauncherRunsAsSystemForTest(bool asSystem) {
  InterlockedExchange(&launcher::g_runsAsSystemForTest, asSystem ? 1 : 0);
}
namespace launcher {
#endif

bool CallerRunsAsSystem() {
#if defined(K940_LAUNCHER_TEST_SWITCHES)
  if (g_runsAsSystemForTest) return true;
#endif
  char user[257] = {};
  // GetUserNameA names the user of the calling thread, so the answer changes while the thread
  // impersonates someone. A failed call counts as not being the system account.
  DWORD size = sizeof user;
  if (!GetUserNameA(user, &size)) return false;
  return lstrcmpiA(user, "SYSTEM") == 0;
}

bool PropertiesProgramPath(char* path, DWORD size) {
  // The module holding this code, found the way every Windows version
  // allows (the print processor's build runs on Windows 9x and NT 4.0).
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<LPCVOID>(&PropertiesProgramPath), &region, sizeof region) != sizeof region ||
      !region.AllocationBase)
    return false;
  // For a loaded module the base of its memory allocation is also its module handle.
  HMODULE self = static_cast<HMODULE>(region.AllocationBase);
  char module[MAX_PATH];
  DWORD length = GetModuleFileNameA(self, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  char* slash = std::strrchr(module, '\\');
  if (!slash) return false;
  slash[1] = 0;
  // CVTSYUI.EXE has 11 characters, so behind the 7 of "C:\DRV\" the path needs a size of at least
  // 19 with its NUL.
  if (std::strlen(module) + std::strlen(kPropertiesProgram) >= size) return false;
  lstrcpyA(path, module);
  lstrcatA(path, kPropertiesProgram);
  return true;
}

bool StartProgram(HANDLE token, const char* application, char* commandLine, PROCESS_INFORMATION* info) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  // Cleared first, so the handles are null after a failure. After a success the caller has to
  // close both.
  ZeroMemory(info, sizeof *info);
  if (token) {
    auto createAsUser = Advapi().createProcessAsUser;
    return createAsUser && createAsUser(token, application, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, info);
  }
  return CreateProcessA(application, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info) !=
         FALSE;
}

template <typename Fn>
void Bind(HMODULE module, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const TokenCalls& Advapi() {
  static const TokenCalls calls = [] {
    TokenCalls found = {};
    // advapi32 stays loaded for the process: this module imports it anyway.
    if (HMODULE advapi = LoadLibraryA("advapi32.dll")) {
      Bind(advapi, "CreateProcessAsUserA", &found.createProcessAsUser);
      Bind(advapi, "ImpersonateLoggedOnUser", &found.impersonateLoggedOnUser);
      Bind(advapi, "RevertToSelf", &found.revertToSelf);
    }
    return found;
  }();
  return calls;
}

bool CallerMayOpenControlPages() {
  char module[MAX_PATH];
  // A null module asks for the program of the process, not for the library holding this code.
  DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const char* name = std::strrchr(module, '\\');
  name = name ? name + 1 : module;
  for (const char* caller : {"EXPLORER.EXE", "VIEWPRN.EXE", "COR940SU.exe"})
    if (lstrcmpiA(name, caller) == 0) return true;
  return false;
}

bool ExchangeFolder(char* folder, DWORD size) {
  DWORD length = GetTempPathA(size, folder);
  // GetTempPathA returns the size it needs when the buffer is too small, and does not check that
  // the folder exists, hence both tests.
  if (length > 0 && length < size) {
    DWORD attributes = GetFileAttributesA(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  // The temporary path ends in a backslash but the Windows directory normally does not, so a
  // caller must check before adding a file name.
  length = GetWindowsDirectoryA(folder, size);
  return length > 0 && length < size;
}

}  // namespace launcher
