// The properties program's test plug-in: a page whose copies field (1 to 50)
// is read from the device mode and written back by the pages that were
// shown, with a button that asks for a help topic by command 100. It appends what the program makes it do to the
// file named by K940_PROPUI_LOG, one line each, so a test can read the order
// back. Built with one page and with two.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "pages/framework/plugin_entry.h"
#include "propui/test/test_ids.h"

namespace {

PluginModule g_plugin;

void Log(const char* format, ...) {
  const char* path = getenv("K940_PROPUI_LOG");
  if (!path || !*path) return;
  FILE* file = fopen(path, "a");
  if (!file) return;
  va_list args;
  va_start(args, format);
  vfprintf(file, format, args);
  va_end(args);
  fputc('\n', file);
  fclose(file);
}

class CTestSettingsPage : public CExtPropPage {
 public:
  explicit CTestSettingsPage(int index) : CExtPropPage(IDD_PT_PAGE), m_index(index) {
    m_nHelpContext = PT_HELP_CONTEXT + index;
  }
  ~CTestSettingsPage() override { Log("destroy %d", m_index); }

  int m_index;
  int m_copies = 1;
  bool m_bShown = false;

  void FillReadOnlyIds() override { m_readOnlyIds.Add(IDC_PT_VALUE); }
  BOOL ReadDevMode(EXTDEVMODE* devMode, CString printerName) override {
    Log("read %d %s", m_index, (LPCSTR)printerName);
    if (devMode) m_copies = devMode->dmPublic.dmCopies > 0 ? devMode->dmPublic.dmCopies : 1;
    if (m_hWnd) UpdateData(FALSE);
    return TRUE;
  }
  BOOL WriteDevMode(EXTDEVMODE* devMode) override {
    Log("write %d%s", m_index, m_bApplying ? " applying" : "");
    // Only a page that was shown writes the copies (several pages share them).
    if (devMode && m_bShown) devMode->dmPublic.dmCopies = (short)m_copies;
    return TRUE;
  }
  BOOL LoadDataFiles(CString directory) override {
    Log("load %d %s defaults %d", m_index, (LPCSTR)directory,
        m_pDefaultDevMode ? m_pDefaultDevMode->dmPublic.dmCopies : -1);
    return TRUE;
  }
  BOOL SaveDataFiles(CString directory) override {
    Log("save %d %s", m_index, (LPCSTR)directory);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_PT_VALUE, m_copies);
    DDV_MinMaxInt(pDX, m_copies, 1, 50);
  }
  BOOL OnSetActive() override {
    m_bShown = true;
    OnPageActivate();
    return CExtPropPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    if (!CExtPropPage::OnKillActive()) return FALSE;
    OnPageDeactivate();
    return TRUE;
  }
  afx_msg void OnValueChange() { SetModified(TRUE); }
  afx_msg void OnTopic() { AfxGetApp()->WinHelp(PT_HELP_TOPIC, 100); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestSettingsPage, CExtPropPage)
  ON_EN_CHANGE(IDC_PT_VALUE, OnValueChange)
  ON_BN_CLICKED(IDC_PT_TOPIC, OnTopic)
END_MESSAGE_MAP()

int g_nextIndex = 0;
CExtPropPage* MakePage() { return new CTestSettingsPage(g_nextIndex); }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    Log("attach");
    return PluginAttach(g_plugin, hInstance, "K940PUIT.RDL");
  }
  if (reason == DLL_PROCESS_DETACH) PluginDetach(g_plugin);
  return TRUE;
}

extern "C" CExtPropPage* CreatePropPage(int index) {
#ifdef TWO_PAGES
  const int pages = 2;
#else
  const int pages = 1;
#endif
  if (index < 0 || index >= pages) return nullptr;
  g_nextIndex = index;
  return PluginCreatePage(g_plugin, &MakePage);
}

extern "C" void DestroyPropPage(CExtPropPage* page) { PluginDestroyPage(page); }
