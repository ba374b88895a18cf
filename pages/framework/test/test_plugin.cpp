// The test plug-in: a page that logs what the framework and the host call,
// lists two read-only controls and carries a numeric edit with its spin
// control. Built in variants: two pages, no DestroyPropPage, and one whose
// resource library is missing.
#include <string>
#include <vector>

#include "pages/framework/num_edit.h"
#include "pages/framework/plugin_entry.h"
#include "pages/framework/test/test_ids.h"

namespace {

#ifdef MISSING_RDL
// Builds a plug-in whose page uses the framework from the inside: the exports make and destroy
// pages through the shared entry functions, and several overrides add a line to a log. The log is
// one vector for the whole module, shared by its pages and read or cleared through the TestPageLog
// exports. OnSetActive and OnKillActive pass on to the base's activation pair, which switches the
// resource handle and calls the host.
constexpr char kResourceLib[] = "K940MISSING.RDL";
#else
constexpr char kResourceLib[] = "K940TEST.RDL";
#endif

PluginModule g_plugin;
std::vector<std::string> g_log;

class CTestPage : public CExtPropPage {
 public:
  CTestPage() : CExtPropPage(IDD_TEST_PAGE) {}
  CNumEdit m_num;
  CNumSpinCtrl m_spin;

  void FillReadOnlyIds() override {
    m_readOnlyIds.Add(IDC_TP_EDIT);
    m_readOnlyIds.Add(IDC_TP_CHECK);
  }
  void UpdateControls() override {
    CExtPropPage::UpdateControls();
    // Returning here keeps the loop below from enabling what the base has just disabled.
    if (m_bReadOnly) return;
    for (int id : {IDC_TP_EDIT, IDC_TP_CHECK}) GetDlgItem(id)->EnableWindow(TRUE);
  }
  BOOL ReadDevMode(EXTDEVMODE*, CString printerName) override {
    g_log.push_back("ReadDevMode " + std::string(printerName));
    return TRUE;
  }
  BOOL WriteDevMode(EXTDEVMODE*) override {
    g_log.push_back(m_bApplying ? "WriteDevMode applying" : "WriteDevMode");
    return TRUE;
  }
  BOOL LoadDataFiles(CString directory) override {
    g_log.push_back("LoadDataFiles " + std::string(directory));
    return TRUE;
  }
  BOOL SaveDataFiles(CString directory) override {
    g_log.push_back("SaveDataFiles " + std::string(directory));
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_TP_NUM, m_num);
    DDX_Control(pDX, IDC_TP_SPIN, m_spin);
  }
  BOOL OnInitDialog() override {
    g_log.push_back("OnInitDialog");
    // The base call runs DoDataExchange, which attaches m_num and m_spin to their controls, so the
    // buddy, range and position calls must come after it.
    CExtPropPage::OnInitDialog();
    m_spin.SetBuddy(&m_num);
    m_spin.SetRange(0.0, 1.0);
    m_spin.SetDelta(0.05);
    m_spin.SetPos(0.5);
    return TRUE;
  }
  BOOL OnSetActive() override {
    g_log.push_back("OnSetActive");
    // The result is not used, so the page also becomes active when no reload callback is set.
    OnPageActivate();
    return CExtPropPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    g_log.push_back("OnKillActive");
    OnPageDeactivate();
    return CExtPropPage::OnKillActive();
  }
};

CExtPropPage* MakePage() { return new CTestPage; }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  // A FALSE from PluginAttach makes the load itself fail, as in the build whose resource library
  // is missing.
  if (reason == DLL_PROCESS_ATTACH) return PluginAttach(g_plugin, hInstance, kResourceLib);
  if (reason == DLL_PROCESS_DETACH) PluginDetach(g_plugin);
  return TRUE;
}

extern "C" CExtPropPage* CreatePropPage(int index) {
#ifdef TWO_PAGES
  const int pages = 2;
#else
  const int pages = 1;
#endif
  // An index past the last page gives null, which ends a host's enumeration.
  return index >= 0 && index < pages ? PluginCreatePage(g_plugin, &MakePage) : nullptr;
}

extern "C" void DestroyPropPage(CExtPropPage* page) { PluginDestroyPage(page); }

extern "C" int TestPageLogCount() { return (int)g_log.size(); }
// The pointer belongs to the log entry, so it holds only until the log is cleared or grows.
extern "C" const char* TestPageLogLine(int i) { return i >= 0 && i < (int)g_log.size() ? g_log[i].c_str() : ""; }
extern "C" void TestPageLogClear() { g_log.clear(); }
