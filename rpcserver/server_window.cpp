// The ink RPC server's hidden window and its messages.
#include "rpcserver/server_window.h"

#include <shellapi.h>

#include "common/address_format.h"
#include "common/trace.h"

namespace {

// Runs the hidden window through which the system reaches the server. CreateServerWindow hands the
// PrinterList to WM_NCCREATE, which stores it in the window for later messages. Creation and
// printer changes update the list, while shutdown and suspend queries ask it whether a printer is
// busy. The list must therefore outlive the window.
constexpr int kAddressChars = 260;
constexpr LRESULT kQueryDeny = 0x424D5144;  // BROADCAST_QUERY_DENY

// The window is a Unicode one: the spooler announces printer changes with a
// Unicode section name, which then reaches it as sent.
constexpr wchar_t kClassW[] = L"CV TSY RPC Server";
constexpr wchar_t kTitleW[] = L"TSY RPC Server Window";

// Null until WM_NCCREATE has stored the pointer, so callers test it.
PrinterList* ListOf(HWND window) { return reinterpret_cast<PrinterList*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      // The default handling must still run: its result lets the creation go on.
      return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_CREATE:
      if (PrinterList* list = ListOf(window)) list->UpdatePrinterList();
      return 0;
    case WM_WININICHANGE: {
      const wchar_t* section = reinterpret_cast<const wchar_t*>(lParam);
      if (section && lstrcmpiW(section, L"devices") == 0)
        if (PrinterList* list = ListOf(window)) list->UpdatePrinterList();
      return 0;
    }
    case WM_QUERYENDSESSION: {
      // A logoff is let through even while a printer prints; only the other session ends are
      // refused for that.
      if (lParam & ENDSESSION_LOGOFF) return TRUE;
      PrinterList* list = ListOf(window);
      return list && list->IsAnyPrinterPrinting() ? FALSE : TRUE;
    }
    case WM_ENDSESSION:
    // The window is not destroyed here. The quit message ends the loop in RunServer, which stops
    // the RPC server first and destroys the window afterwards.
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND) {
        PrinterList* list = ListOf(window);
        // A suspend is refused by this special value; a plain 0 would not refuse it.
        return list && list->IsAnyPrinterPrinting() ? kQueryDeny : 0;
      }
      return 0;
    case WM_OPEN_WEB_PAGE:
      OpenAddressText(static_cast<UINT>(wParam));
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ServerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing thrown may cross the system's frames.
  try {
    return HandleMessage(window, message, wParam, lParam);
  } catch (...) {
    TraceMessage("CVTSYSRV: message %u failed\n", message);
    return 0;
  }
}

}  // namespace

// The same texts as kClassW and kTitleW in narrow form; change them together.
const char kServerWindowClass[] = "CV TSY RPC Server";
const char kServerWindowTitle[] = "TSY RPC Server Window";

HWND CreateServerWindow(HINSTANCE instance, PrinterList* printers) {
  WNDCLASSW windowClass = {};
  if (!GetClassInfoW(instance, kClassW, &windowClass)) {
    windowClass.lpfnWndProc = ServerWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassW;
    if (!RegisterClassW(&windowClass)) return nullptr;
  }
  // Without WS_VISIBLE the window stays hidden, but it has no parent because broadcasts reach only
  // top-level windows.
  return CreateWindowW(kClassW, kTitleW, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr, instance, printers);
}

int OpenAddressText(UINT identifier) {
  if (identifier == 0) return 0;
  char pattern[kAddressChars + 1] = {};
  HMODULE strings = LoadLibraryA("CVtsystr.dll");
  if (!strings) return 0;
  int length = LoadStringA(strings, identifier, pattern, kAddressChars + 1);
  // The text is already copied into pattern, so the library can go.
  FreeLibrary(strings);
  if (length <= 0) return 0;
  char address[kAddressChars + 1];
  FormatAddress(pattern, GetUserDefaultLCID(), address, sizeof address);
  auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOW));
  // ShellExecuteA reports success by a value above 32; smaller ones are error codes.
  return result > 32 ? 1 : 0;
}
