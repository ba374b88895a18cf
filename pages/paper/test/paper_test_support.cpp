// The paper plug-in tests' printer, folders, message boxes and resources.
#include "pages/paper/test/paper_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace paper_testing {

namespace {

constexpr wchar_t kUiFile[] = L"k940testui.dll";

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.rfind(L'\\'));
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(folder + name + "\\");
      } else {
        SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((folder + name).c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

ModelPrinter::ModelPrinter(const std::wstring& suffix, std::vector<spooler_testing::PrinterValue> data) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = temp + std::wstring(L"k940-paper-") + std::to_wstring(GetCurrentProcessId());
  SetEnvironmentVariableW(L"K940_PRINTER_DRIVER_DIR", root.c_str());
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW((root + L"\\w32x86").c_str(), nullptr);
  CreateDirectoryW((root + L"\\w32x86\\3").c_str(), nullptr);
  CopyFileW((ExeFolder() + L"\\" + kUiFile).c_str(), (root + L"\\w32x86\\3\\" + kUiFile).c_str(), FALSE);
  spooler_testing::TestPrinter p;
  p.name = spooler_testing::UniqueName(L"Paper " + suffix);
  p.driver = spooler_testing::UniqueName(L"K940 Paper Driver");
  p.port = L"K940PAPER:";
  p.files.configFile = kUiFile;
  p.data = std::move(data);
  EXPECT_TRUE(spooler_testing::CreatePrinter(p));
  m_name = p.name;
  char narrow[MAX_PATH];
  WideCharToMultiByte(CP_ACP, 0, m_name.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
  m_nameA = narrow;
}

ModelPrinter::~ModelPrinter() { spooler_testing::DeletePrinter(m_name); }

ScratchFolder::ScratchFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  m_path = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + "\\";
  RemoveTree(m_path);
  CreateDirectoryA(m_path.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(m_path); }

namespace {
int RecordMessageBox(LPCSTR text, UINT, UINT) {
  MessageBoxes::Shown().push_back(text ? text : "");
  return IDOK;
}
}  // namespace

MessageBoxes::MessageBoxes() : m_previous(AfxSetMessageBoxHandler(&RecordMessageBox)) { Shown().clear(); }
MessageBoxes::~MessageBoxes() { AfxSetMessageBoxHandler(m_previous); }
std::vector<std::string>& MessageBoxes::Shown() {
  static std::vector<std::string> shown;
  return shown;
}

namespace {
class CPaperTestApp : public CWinApp {
 public:
  void WinHelp(DWORD dwData, UINT nCmd) override { HelpRequests().push_back({dwData, nCmd}); }
};
CPaperTestApp thePaperTestApp;
}  // namespace

std::vector<HelpAsked>& HelpRequests() {
  static std::vector<HelpAsked> requests;
  return requests;
}

PaperResources::PaperResources() : m_module(LoadLibraryA("CVPAPR.RDL")), m_saved(AfxGetResourceHandle()) {
  if (m_module) AfxSetResourceHandle(m_module);
}

PaperResources::~PaperResources() {
  AfxSetResourceHandle(m_saved);
  if (m_module) FreeLibrary(m_module);
}

}  // namespace paper_testing
