// What the launcher's source files share among themselves: the string
// library of the process, memory blocks from the launcher's allocator, the
// spooler reads, the bounded command-line builder and the program start.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "launcher/launcher.h"

namespace launcher {

// The string library of the process (loaded as a data file while any
// launcher object lives); NULL when it is not loaded.
HMODULE StringLibrary();
// Set while the string library is loaded (the low-ink text choice toggles it).
bool& SeveralLowTextFlag();

// A block from the launcher's allocator, freed by the destructor.
class Block {
 public:
  Block() = default;
  explicit Block(DWORD size) { Allocate(size); }
  ~Block() { Release(); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  bool Allocate(DWORD size);
  void Release();
  BYTE* get() const { return data_; }
  DWORD size() const { return size_; }

 private:
  BYTE* data_ = nullptr;
  DWORD size_ = 0;
};

// GetPrinter at a level into a block; false when it cannot be read.
bool ReadPrinterInfo(HANDLE printer, DWORD level, Block* block);
// A DWORD of the printer's data; `fallback` when missing or of another size.
DWORD ReadPrinterDword(HANDLE printer, const char* name, DWORD fallback);

// A command line of at most `size` - 1 characters. A piece that does not
// fit is refused whole: an argument is never cut.
class CommandLine {
 public:
  CommandLine(char* buffer, int size);
  bool Append(const char* text);
  // Appends text between double quotes; refused when it holds a quote itself.
  bool AppendQuoted(const char* text);
  int length() const { return length_; }
  void Truncate(int length);

 private:
  char* buffer_;
  int size_;
  int length_ = 0;
};

// Whether the caller runs as the system account (test builds can say so).
bool CallerRunsAsSystem();

// Full path of the properties program: beside the module the launcher is
// built into (the driver's folder), so the current folder and the path are
// never searched.
bool PropertiesProgramPath(char* path, DWORD size);

// Starts `application` (a full path) with the command line, shown normally;
// with a token in the token's user session. Nothing is inherited.
bool StartProgram(HANDLE token, const char* application, char* commandLine, PROCESS_INFORMATION* info);

// The token calls of advapi32.dll, bound by name: they are used only with a
// console user's token (Windows NT), and the print processor's build also
// loads on Windows 9x, whose advapi32 lacks some of them.
struct TokenCalls {
  BOOL(WINAPI* createProcessAsUser)(HANDLE, LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                    LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION);
  BOOL(WINAPI* impersonateLoggedOnUser)(HANDLE);
  BOOL(WINAPI* revertToSelf)();
};
const TokenCalls& Advapi();

// Whether the file name part of the calling program is one of the callers
// that may open the Control pages.
bool CallerMayOpenControlPages();

// The Windows directory's or the temporary folder, where exchange files go.
bool ExchangeFolder(char* folder, DWORD size);

}  // namespace launcher
