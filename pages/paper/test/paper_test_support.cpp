// The paper plug-in tests' printer, folders, message boxes and resources.
#include "pages/paper/test/paper_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace paper_testing {

namespace {

// Gives the paper tests real Win32 state and puts it back afterwards. ScratchFolder, MessageBoxes
// and PaperResources each change something in the constructor (a folder, the message box handler,
// the resource handle) and undo it in the destructor, so their scope bounds the effect. Recorded
// message texts and help requests sit in function-local statics shared by the whole process.
// RemoveTree deletes depth first and needs a path ending in a backslash, since names are appended
// directly.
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
        // DeleteFileA refuses a read-only file, which would then keep its folder from being
        // removed.
        SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((folder + name).c_str());
      }
    } while (FindNextFileA(search, &found));
    // An open search handle would hold the folder, so it is closed before the removal.
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

ModelPrinter::ModelPrinter(const std::wstring& suffix, std::vector<spooler_testing::PrinterValue> data)
    : spooler_testing::ModelPrinter(L"Paper " + suffix, std::move(data)) {
  EXPECT_TRUE(created());
}

ScratchFolder::ScratchFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  m_path = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + "\\";
  // Clears what an earlier process with the same id may have left.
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
  // The old handle comes back first, so the current one never names a freed module.
  AfxSetResourceHandle(m_saved);
  if (m_module) FreeLibrary(m_module);
}

}  // namespace paper_testing
