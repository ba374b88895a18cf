// What the paper plug-in's tests share: a printer on the model driver
// (k940testui.dll) with per-printer capability answers, a scratch folder,
// the message boxes the class library would show, and the plug-in's
// resources made current.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/classlib/classlib.h"
#include "platform/spooler/testing/spooler_testing.h"

namespace paper_testing {

// A printer of this program's own on the model driver; its answers can be
// changed through printer data "DC <index>" (a number) and "DC <index>
// count" (entries). A printer the spooler does not create fails the test.
class ModelPrinter : public spooler_testing::ModelPrinter {
 public:
  explicit ModelPrinter(const std::wstring& suffix, std::vector<spooler_testing::PrinterValue> data = {});
};

// A fresh folder below the temporary folder, ending in "\"; removed at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* name);
  ~ScratchFolder();
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Takes the class library's message boxes for its lifetime and records them.
class MessageBoxes {
 public:
  MessageBoxes();
  ~MessageBoxes();
  static std::vector<std::string>& Shown();

 private:
  AfxMessageBoxHandler m_previous;
};

// What the code asked of the application's help (the test program's
// application stands in for the properties program, which shows the context
// of a request with command 100 itself; Wine's WinHelp drops such a command).
struct HelpAsked {
  DWORD data;
  UINT command;
};
std::vector<HelpAsked>& HelpRequests();

// CVPAPR.RDL as the current resource source for its lifetime.
class PaperResources {
 public:
  PaperResources();
  ~PaperResources();
  HMODULE module() const { return m_module; }

 private:
  HMODULE m_module;
  HINSTANCE m_saved;
};

}  // namespace paper_testing
