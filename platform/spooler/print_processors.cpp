// AddPrintProcessor, EnumPrintProcessors, DeletePrintProcessor,
// EnumPrintProcessorDatatypes and GetPrintProcessorDirectory of the spooler
// stand-in. A processor's file must already lie in the environment's print
// processor directory, as the Windows spooler requires.
#include "platform/spooler/print_processors.h"

#include <winspool.h>

#include <cstring>
#include <vector>

#include "common/print_processor9x.h"
#include "platform/spooler/packing.h"
#include "platform/spooler/store.h"

using namespace spooler;

namespace spooler {
namespace {

constexpr wchar_t kEnvironmentsKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments";
constexpr wchar_t kNtEnvironment[] = L"Windows NT x86";
constexpr wchar_t k9xEnvironment[] = L"Windows 4.0";

// GetVersion sets its top bit on the Windows 9x line and leaves it clear on NT.
bool IsWindows9x() { return (GetVersion() & 0x80000000u) != 0; }

// The environment named, or the running system's; empty when unknown.
std::wstring Environment(const std::wstring& given) {
  if (given.empty()) return CurrentEnvironment();
  // Answers with the constant, not the caller's spelling, so that PrintProcessorDirectory can
  // compare the result with == and registry paths come out uniform.
  if (SameText(given, kNtEnvironment)) return kNtEnvironment;
  if (SameText(given, k9xEnvironment)) return k9xEnvironment;
  return {};
}

std::wstring ProcessorsKey(const std::wstring& environment) {
  return std::wstring(kEnvironmentsKey) + L"\\" + environment + L"\\Print Processors";
}

// The part before the last separator, of either kind: "C:\a\b.dll" gives "C:\a", and a bare
// "b.dll" gives an empty text, which AddProcessor takes as "no folder stated".
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring LeafOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::wstring CurrentEnvironment() { return IsWindows9x() ? k9xEnvironment : kNtEnvironment; }

// Asking for the NT directory also creates it, so even a plain query can leave new folders behind.
// An unknown environment is turned away before anything is created.
std::wstring PrintProcessorDirectory(const std::wstring& given) {
  const std::wstring environment = Environment(given);
  if (environment.empty()) return {};
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::wstring folder = system;
  if (environment == k9xEnvironment) return folder;
  // CreateDirectoryW makes one level at a time, hence the walk from spool down to w32x86. Its
  // result is ignored because the folder usually exists already; a caller that needs the directory
  // finds out when it looks for a file there.
  for (const wchar_t* part : {L"\\spool", L"\\prtprocs", L"\\w32x86"}) {
    folder += part;
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  return folder;
}

// Rebuilds the path from the directory and the Driver value, since AddProcessor stores the file
// name alone. A path returned here means that the processor is registered; the file itself is not
// looked for.
std::wstring PrintProcessorFile(const std::wstring& name) {
  if (name.empty()) return {};
  Key key;
  if (key.Open(HKEY_LOCAL_MACHINE, ProcessorsKey(CurrentEnvironment()) + L"\\" + name) != ERROR_SUCCESS) return {};
  const std::wstring file = key.String(L"Driver");
  if (file.empty()) return {};
  return PrintProcessorDirectory(CurrentEnvironment()) + L"\\" + file;
}

}  // namespace spooler

namespace {

// A null argument becomes an empty text, which the functions below read as the local machine for a
// server, the running system's for an environment, and missing for a name or path.
std::wstring Str(LPCWSTR s) { return s ? s : L""; }
std::wstring Str(LPCSTR s) { return Widen(s); }

// Records of one name each (PRINTPROCESSOR_INFO_1, DATATYPES_INFO_1).
BOOL PackNames(const std::vector<std::wstring>& names, BYTE* buf, DWORD size, DWORD* needed, DWORD* returned,
               bool wide) {
  // PackInto runs this once to measure and, if the buffer is large enough, again to write, so it
  // must do the same work both times. With 4-byte pointers the wide names "RAW" and "TEXT" need 8
  // bytes of records plus 8 and 12 of text: 28.
  BOOL ok = PackInto(buf, size, needed, wide, [&](Packer& p) {
    for (const auto& name : names) {
      auto* info = reinterpret_cast<void**>(p.Fixed(sizeof(void*)));
      void* text = p.String(name);
      // The record pointer is null during the measuring run.
      if (info) *info = text;
    }
  });
  // Set on success alone; after a failure the count keeps the zero the callers stored first.
  if (ok) *returned = static_cast<DWORD>(names.size());
  return ok;
}

BOOL AddProcessor(const std::wstring& server, const std::wstring& environment, const std::wstring& path,
                  const std::wstring& name) {
  if (!server.empty()) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  const std::wstring env = Environment(environment);
  if (env.empty()) return SetLastError(ERROR_INVALID_ENVIRONMENT), FALSE;
  // A backslash in the name would make the registry path one level deeper, and the processor would
  // no longer be a direct subkey that EnumProcessors lists.
  if (name.empty() || path.empty() || name.find(L'\\') != std::wstring::npos)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // The file must already be in the environment's directory.
  const std::wstring directory = PrintProcessorDirectory(env);
  const std::wstring folder = FolderOf(path);
  // A path may be a bare file name or name the environment's directory itself; any other folder is
  // refused, because only the leaf is stored and the folder would be lost.
  if (!folder.empty() && !SameText(folder, directory)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const std::wstring file = LeafOf(path);
  if (GetFileAttributesW((directory + L"\\" + file).c_str()) == INVALID_FILE_ATTRIBUTES)
    return SetLastError(ERROR_FILE_NOT_FOUND), FALSE;
  // Taken after the checks, so that a refused call does not touch the store; it lives until the
  // function returns.
  StoreLock lock;
  Key key;
  LONG rc = key.Create(HKEY_LOCAL_MACHINE, ProcessorsKey(env) + L"\\" + name);
  if (rc == ERROR_SUCCESS) rc = key.SetString(L"Driver", file);
  if (rc != ERROR_SUCCESS) return SetLastError(rc), FALSE;
  return TRUE;
}

BOOL DeleteProcessor(const std::wstring& server, const std::wstring& environment, const std::wstring& name) {
  if (!server.empty()) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  const std::wstring env = Environment(environment);
  if (env.empty()) return SetLastError(ERROR_INVALID_ENVIRONMENT), FALSE;
  // With an empty name the path below would end at the Print Processors key, the parent of every
  // registration.
  if (name.empty()) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  StoreLock lock;
  Key key;
  // Opening the key serves as the test for existence, so an unknown name gets the print processor
  // error and not a registry code.
  if (key.Open(HKEY_LOCAL_MACHINE, ProcessorsKey(env) + L"\\" + name) != ERROR_SUCCESS)
    return SetLastError(ERROR_UNKNOWN_PRINTPROCESSOR), FALSE;
  // Our own handle is closed before the key it refers to is deleted. Only the registration goes;
  // the processor's file stays in its directory.
  key.Close();
  const LONG rc = DeleteKeyTree(HKEY_LOCAL_MACHINE, ProcessorsKey(env) + L"\\" + name);
  if (rc != ERROR_SUCCESS) return SetLastError(rc), FALSE;
  return TRUE;
}

BOOL EnumProcessors(const std::wstring& server, const std::wstring& environment, DWORD level, BYTE* buf, DWORD size,
                    DWORD* needed, DWORD* returned, bool wide) {
  // Both counts are required here, although PackInto itself would accept a null needed, because
  // returned is written at once.
  if (!needed || !returned) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *returned = 0;
  if (!server.empty()) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  const std::wstring env = Environment(environment);
  if (env.empty()) return SetLastError(ERROR_INVALID_ENVIRONMENT), FALSE;
  if (level != 1) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  Key key;
  key.Open(HKEY_LOCAL_MACHINE, ProcessorsKey(env));
  const std::vector<std::wstring> names = key.SubkeyNames();
  // An empty list needs no bytes, so it succeeds even without a buffer and returned stays 0.
  return PackNames(names, buf, size, needed, returned, wide);
}

// The processor's data types, from its own enumeration entry: the Windows
// NT export by name, else the Windows 9x table's first entry (ANSI).
BOOL EnumDatatypes(const std::wstring& server, const std::wstring& processor, DWORD level, BYTE* buf, DWORD size,
                   DWORD* needed, DWORD* returned, bool wide) {
  if (!needed || !returned) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *returned = 0;
  if (!server.empty()) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  if (level != 1) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  // Looks in the running system's environment only, as the processor is about to be loaded into
  // this process.
  const std::wstring file = PrintProcessorFile(processor);
  if (file.empty()) return SetLastError(ERROR_UNKNOWN_PRINTPROCESSOR), FALSE;
  HMODULE module = LoadLibraryW(file.c_str());
  if (!module) return SetLastError(ERROR_MOD_NOT_FOUND), FALSE;
  auto init = reinterpret_cast<print9x::InitializePrintProcessorFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintProcessor")));
  // Zeroed first, so that an entry the processor leaves unfilled reads as null and is caught by
  // the check below.
  print9x::PrintProcessorTable table = {};
  if (!init || !init(&table, sizeof(table)) || !table.enumDatatypes)
    return SetLastError(ERROR_UNKNOWN_PRINTPROCESSOR), FALSE;
  // Ask the processor in ANSI, then hand the names on in the caller's form.
  std::string nameA = Narrow(processor.c_str());
  DWORD need = 0, count = 0;
  // This call only asks for the size. Its result is ignored, since failing for want of a buffer is
  // the expected answer.
  table.enumDatatypes(nullptr, nameA.data(), 1, nullptr, 0, &need, &count);
  // At least one byte, so that the second call gets a real address even when the list is empty.
  std::vector<BYTE> raw(need ? need : 1);
  if (!table.enumDatatypes(nullptr, nameA.data(), 1, raw.data(), need, &need, &count)) return FALSE;
  std::vector<std::wstring> names;
  auto* infos = reinterpret_cast<DATATYPES_INFO_1A*>(raw.data());
  // The records point into raw, so each name is copied out while raw still exists.
  for (DWORD i = 0; i < count; ++i) names.push_back(Widen(infos[i].pName));
  // The caller's buffer is measured anew against the converted names; need above counts the
  // processor's ANSI form. "RAW" takes 4 bytes there and 8 as wide text.
  return PackNames(names, buf, size, needed, returned, wide);
}

// The answer is a single text without a record in front, so it is copied directly and its size is
// exact, not rounded as in Packer.
BOOL ProcessorDirectory(const std::wstring& server, const std::wstring& environment, DWORD level, BYTE* buf,
                        DWORD size, DWORD* needed, bool wide) {
  if (!needed) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!server.empty()) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  if (level != 1) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  const std::wstring folder = PrintProcessorDirectory(environment);
  if (folder.empty()) return SetLastError(ERROR_INVALID_ENVIRONMENT), FALSE;
  const std::string narrow = Narrow(folder.c_str());
  // The terminator is counted: a folder of 19 characters needs 40 bytes as wide text, or 20 in a
  // single-byte ANSI code page.
  const DWORD bytes =
      wide ? static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)) : static_cast<DWORD>(narrow.size() + 1);
  *needed = bytes;
  // needed is already set at this point, so a call without a buffer still learns the size.
  if (!buf || size < bytes) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  memcpy(buf, wide ? static_cast<const void*>(folder.c_str()) : narrow.c_str(), bytes);
  return TRUE;
}

}  // namespace

extern "C" {

// The W and A exports differ only in how their texts become wide strings; both end in the same
// function, which does all the checking.
BOOL WINAPI AddPrintProcessorW(LPWSTR server, LPWSTR environment, LPWSTR path, LPWSTR name) {
  return AddProcessor(Str(server), Str(environment), Str(path), Str(name));
}
BOOL WINAPI AddPrintProcessorA(LPSTR server, LPSTR environment, LPSTR path, LPSTR name) {
  return AddProcessor(Str(server), Str(environment), Str(path), Str(name));
}
BOOL WINAPI DeletePrintProcessorW(LPWSTR server, LPWSTR environment, LPWSTR name) {
  return DeleteProcessor(Str(server), Str(environment), Str(name));
}
BOOL WINAPI DeletePrintProcessorA(LPSTR server, LPSTR environment, LPSTR name) {
  return DeleteProcessor(Str(server), Str(environment), Str(name));
}
// The last argument picks the character set of the answer, independent of the texts passed in.
BOOL WINAPI EnumPrintProcessorsW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buf, DWORD size,
                                 LPDWORD needed, LPDWORD returned) {
  return EnumProcessors(Str(server), Str(environment), level, buf, size, needed, returned, true);
}
BOOL WINAPI EnumPrintProcessorsA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buf, DWORD size,
                                 LPDWORD needed, LPDWORD returned) {
  return EnumProcessors(Str(server), Str(environment), level, buf, size, needed, returned, false);
}
BOOL WINAPI EnumPrintProcessorDatatypesW(LPWSTR server, LPWSTR processor, DWORD level, LPBYTE buf, DWORD size,
                                         LPDWORD needed, LPDWORD returned) {
  return EnumDatatypes(Str(server), Str(processor), level, buf, size, needed, returned, true);
}
BOOL WINAPI EnumPrintProcessorDatatypesA(LPSTR server, LPSTR processor, DWORD level, LPBYTE buf, DWORD size,
                                         LPDWORD needed, LPDWORD returned) {
  return EnumDatatypes(Str(server), Str(processor), level, buf, size, needed, returned, false);
}
BOOL WINAPI GetPrintProcessorDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buf, DWORD size,
                                        LPDWORD needed) {
  return ProcessorDirectory(Str(server), Str(environment), level, buf, size, needed, true);
}
BOOL WINAPI GetPrintProcessorDirectoryA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buf, DWORD size,
                                        LPDWORD needed) {
  return ProcessorDirectory(Str(server), Str(environment), level, buf, size, needed, false);
}

}  // extern "C"
