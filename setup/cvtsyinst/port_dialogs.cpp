// The port dialogs: the user picks a parallel (LPT) or USB port of the
// spooler's list; the name comes back upper-cased.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <vector>

#include "setup/cvtsyinst/install_common.h"
#include "setup/cvtsyinst/resource.h"

namespace {

// Shows a modal list of the spooler's ports whose names start with a given prefix and hands back
// the one chosen. SelectPort clears g_port, runs the dialog with the prefix as its start parameter
// and reads g_port once the dialog has ended. In between, ListPorts fills the list and
// PortDialogProc stores the choice on OK. As g_port is shared, two of these dialogs must not run
// at the same time.
constexpr int kPrefixChars = 3;

char g_port[kTextChars];  // the chosen port until the export copies it out

bool HasPrefix(const std::string& name, const char* prefix) { return name.compare(0, kPrefixChars, prefix) == 0; }

void ListPorts(HWND list, const char* prefix) {
  DWORD needed = 0, count = 0;
  EnumPortsA(nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return;
  // The names that pPortName points to lie in this same buffer, so it must outlive the loop.
  std::vector<BYTE> buffer(needed);
  if (!EnumPortsA(nullptr, 2, buffer.data(), needed, &needed, &count)) return;
  const auto* ports = reinterpret_cast<const PORT_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    std::string name = Upper(ports[i].pPortName ? ports[i].pPortName : "");
    if (HasPrefix(name, prefix)) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

INT_PTR CALLBACK PortDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ListPorts(GetDlgItem(dialog, IDC_PORT_LIST), reinterpret_cast<const char*>(lParam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    // The entry's length first: a name that does not fit is not copied.
    HWND list = GetDlgItem(dialog, IDC_PORT_LIST);
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    LRESULT length = selected == LB_ERR ? LB_ERR : SendMessageA(list, LB_GETTEXTLEN, selected, 0);
    if (length != LB_ERR && length < kTextChars) SendMessageA(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(g_port));
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

int SelectPort(int dialogId, const char* prefix, char* buffer, HWND parent) {
  // Cleared first, so that a cancelled or failed dialog leaves an empty name, which fails the
  // prefix test below, and not an earlier choice.
  std::memset(g_port, 0, sizeof g_port);
  DialogBoxParamA(InstallModule(), MAKEINTRESOURCEA(dialogId), parent, PortDialogProc,
                  reinterpret_cast<LPARAM>(prefix));
  std::string chosen = Upper(g_port);
  if (!HasPrefix(chosen, prefix) || !buffer) return 0;
  // The caller's buffer must have room for kTextChars characters; it is left untouched when the
  // result is 0.
  lstrcpynA(buffer, chosen.c_str(), kTextChars);
  return 1;
}

}  // namespace

TSY_EXPORT TSY_SelectPort(char* buffer, HWND parent) { return SelectPort(IDD_LPTSELECT, "LPT", buffer, parent); }

TSY_EXPORT TSY_SelectUSBPort(char* buffer, HWND parent) { return SelectPort(IDD_USBSELECT, "USB", buffer, parent); }
