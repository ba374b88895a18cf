// The status plug-in loaded by a test, its page shown in a property sheet of
// the test, with the status texts and pictures of bin/status/ named in the
// registry. Shared by the page's two test programs.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "common/testing/patience.h"

#include "pages/framework/ext_prop_page.h"
#include "pages/status/status_ids.h"
#include "pages/status/status_page.h"
#include "pages/status/status_texts.h"
#include "platform/classlib/testing/window_kit.h"

namespace status_page_testing {

inline std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.rfind('\\') + 1);
}

// Points HKLM's status locations at the installed data in `folder` (with a
// trailing backslash) for the life of the object.
class StatusLocations {
 public:
  explicit StatusLocations(const std::string& folder) {
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, status_texts::kStatusRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &m_key, nullptr) != ERROR_SUCCESS) {
      m_key = nullptr;
      return;
    }
    std::string ini = folder + "CVStatus.ini";
    RegSetValueExA(m_key, "ImagePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), (DWORD)folder.size() + 1);
    RegSetValueExA(m_key, "IniFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(ini.c_str()), (DWORD)ini.size() + 1);
  }
  ~StatusLocations() {
    if (!m_key) return;
    RegDeleteValueA(m_key, "ImagePath");
    RegDeleteValueA(m_key, "IniFile");
    RegCloseKey(m_key);
  }

 private:
  HKEY m_key = nullptr;
};

// The page's question before a cancel (a message box captioned with the
// printer's name), answered from another thread while the test's thread
// presses the cancel button.
struct CancelAnswer {
  bool found = false;
  bool gone = false;
  std::string text;
};
inline CancelAnswer AnswerCancel(const char* printer, int answer, std::function<void()> press) {
  CancelAnswer result;
  wkit::ModalDriver driver([&] {
    HWND box = wkit::WaitForWindow(GetCurrentProcessId(), printer, "#32770", Patient(wkit::kDeadlineMs));
    if (!box) return false;
    result.found = true;
    result.text = wkit::WindowText(::GetDlgItem(box, 0xFFFF));
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), (LPARAM)::GetDlgItem(box, answer));
    result.gone = wkit::WaitForWindowGone(box, Patient(wkit::kDeadlineMs));
    return result.gone;
  });
  press();
  return result;
}

template <class T>
T Export(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The plug-in's page (or `pages` of them, the last one active) in a sheet.
class StatusPage {
 public:
  StatusPage(const char* printerName, const EXTDEVMODE* devMode = nullptr, int pages = 1,
             PFN_PAGE_SHOW_ABOUT about = nullptr)
      : m_module(LoadLibraryA("CVVJsts.dll")), m_sheet("Status sheet") {
    if (!m_module) return;
    m_create = Export<CExtPropPage* (*)(int)>(m_module, "CreatePropPage");
    m_destroy = Export<void (*)(CExtPropPage*)>(m_module, "DestroyPropPage");
    if (!m_create || !m_destroy) return;
    for (int i = 0; i < pages; ++i) {
      CExtPropPage* page = m_create(0);
      if (!page) return;
      page->m_pfnShowAbout = about;
      page->ReadDevMode(const_cast<EXTDEVMODE*>(devMode), printerName);
      m_pages.push_back(page);
      m_sheet.AddPage(page);
    }
    m_saved = AfxGetResourceHandle();
    m_shown = m_sheet.Create();
    if (!m_shown) return;
    ::ShowWindow(m_sheet.m_hWnd, SW_SHOW);
    m_sheet.SetActivePage(pages - 1);
  }
  ~StatusPage() {
    if (m_shown) m_sheet.DestroyWindow();
    if (m_saved) AfxSetResourceHandle(m_saved);
    for (CExtPropPage* page : m_pages) m_destroy(page);
    if (m_module) FreeLibrary(m_module);
  }
  bool ok() const { return m_shown && !m_pages.empty(); }
  CStatusPage* Page(int i = -1) const {
    return static_cast<CStatusPage*>(m_pages[i < 0 ? m_pages.size() - 1 : (size_t)i]);
  }
  HWND Control(int id, int page = -1) const { return ::GetDlgItem(Page(page)->m_hWnd, id); }
  std::string Text(int id, int page = -1) const { return wkit::WindowText(Control(id, page)); }
  bool Visible(int id) const { return ::IsWindowVisible(Control(id)) != FALSE; }
  bool Enabled(int id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }
  int Progress() const { return (int)::SendMessageA(Control(IDC_STATUS_PROGRESS), PBM_GETPOS, 0, 0); }
  // The page's once-a-second poll, now.
  void Poll(int page = -1) const { ::SendMessageA(Page(page)->m_hWnd, WM_TIMER, 1, 0); }
  void Press(int id) const { ::SendMessageA(Control(id), BM_CLICK, 0, 0); }

  HMODULE m_module;
  CPropertySheet m_sheet;
  CExtPropPage* (*m_create)(int) = nullptr;
  void (*m_destroy)(CExtPropPage*) = nullptr;
  std::vector<CExtPropPage*> m_pages;
  HINSTANCE m_saved = nullptr;
  BOOL m_shown = FALSE;
};

}  // namespace status_page_testing
