// Small text and folder helpers of the driver installer: trimming, INF
// section lines and their comma-separated fields, the system and Windows
// folders, the running Windows version.
#include "printproc/driver_installer.h"

namespace installer9x {

namespace {

// Line ends count as blanks too, so Trim also removes a stray carriage return from an INF line.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A system folder without its trailing backslash; empty when it is too long.
std::string FolderFrom(UINT(WINAPI* get)(LPSTR, UINT)) {
  char folder[MAX_PATH] = {};
  // The call returns the length on success, the size needed when the buffer is too small and 0 on
  // failure; the last two both lead to an empty path. The backslash of a root such as "C:\" is
  // kept, as only paths longer than three characters lose theirs.
  const UINT n = get(folder, MAX_PATH);
  std::string path(folder, n < MAX_PATH ? n : 0);
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

// Text made only of blanks gives an empty string; blanks between words stay.
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && Blank(text[begin])) ++begin;
  while (end > begin && Blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// A path that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsBareFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "." && name != "..";
}

std::string SystemFolder() { return FolderFrom(GetSystemDirectoryA); }

std::string WindowsFolder() { return FolderFrom(GetWindowsDirectoryA); }

std::vector<std::string> SectionLines(const std::string& file, const char* section, DWORD chars) {
  std::vector<std::string> lines;
  // The two spare zeros guarantee that the last line is terminated. A missing section gives no
  // lines.
  std::vector<char> text(chars + 2, '\0');
  const DWORD n = GetPrivateProfileSectionA(section, text.data(), chars, file.c_str());
  for (DWORD at = 0; at < n && text[at];) {
    std::string line(text.data() + at);
    at += static_cast<DWORD>(line.size()) + 1;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  // Starting with one field means that even an empty line yields one, so callers may read
  // fields[0] unchecked.
  std::vector<std::string> raw(1);
  bool quoted = false;
  for (char c : line) {
    // Quotes are kept in the raw field and only switch the meaning of commas: 11,"a,b", c gives
    // 11, then a,b, then c.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      raw.emplace_back();
      continue;
    }
    raw.back() += c;
  }
  std::vector<std::string> fields;
  for (const auto& field : raw) {
    std::string value = Trim(field);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    fields.push_back(value);
  }
  return fields;
}

bool IsWindowsMeOrLater() {
  const DWORD version = GetVersion();
  // The minor version is the high byte of the low word: Windows 98 (4.10) gives 10, Windows Me
  // (4.90) gives 90.
  return HIBYTE(LOWORD(version)) >= 90;
}

}  // namespace installer9x
