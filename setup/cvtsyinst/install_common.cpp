// The library's entry, trace and small text helpers.
#include "setup/cvtsyinst/install_common.h"

#include <cctype>
#include <cstdarg>

namespace {

HINSTANCE g_module = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    DisableThreadLibraryCalls(module);
  }
  return TRUE;
}

HINSTANCE InstallModule() { return g_module; }

// Formats with wvsprintfA, which knows no floating-point formats.
void DebugPrint(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  wvsprintfA(line, format, args);
  va_end(args);
  OutputDebugStringA(line);
}

std::string WindowsInfFile(const char* name) {
  char folder[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(folder, sizeof folder);
  // When the folder cannot be read or does not fit, the path simply begins at "\\Inf\\".
  std::string path = n > 0 && n < sizeof folder ? folder : "";
  return path + "\\Inf\\" + name;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  // A text of blanks only has no first character to cut from, so it becomes empty here.
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Without a separator the whole text is used. "A = B = C" with '=' gives "C".
std::string TextAfterLast(const std::string& text, char separator) {
  size_t at = text.rfind(separator);
  return Trimmed(at == std::string::npos ? text : text.substr(at + 1));
}

std::string Upper(std::string text) {
  // The cast matters for characters above 127, which a signed char would pass to toupper as
  // negative values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
