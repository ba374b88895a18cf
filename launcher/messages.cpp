// The print side's messages to the user: dialogs of the string library (in
// the console user's session through the properties program when the caller
// runs as the system account, else on a thread of the caller), message boxes
// as the console user, the low-ink warning, the cartridge configuration
// error, the manual-duplex instruction and the support web page.
#include "launcher/launcher_internal.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "common/address_format.h"
#include "common/clock.h"

using namespace launcher;

namespace {

constexpr int kMessageChars = 260;
constexpr int kDuplexTextChars = 400;
constexpr int kBrowserCommandChars = 520;
constexpr int kAddressChars = 1024;
constexpr char kBrowserProgram[] = "IEXPLORE.EXE";

// GetVersion sets its top bit on Windows 95, 98 and Me, so a clear bit means an NT system.
bool RunsOnNT() { return (GetVersion() & 0x80000000u) == 0; }

// The text warning about a newly low cartridge of the type; 0: none.
UINT LowInkTextOfType(INKCART_TYPE type) {
  switch (type) {
    case INKCART_TYPE_BLACK:
    case INKCART_TYPE_BLACK_B:
    case INKCART_TYPE_BLACK_C:
      return kTextLowInkBlack;
    case INKCART_TYPE_PHOTO:
      return kTextLowInkPhoto;
    case INKCART_TYPE_COLOR:
    case INKCART_TYPE_COLOR_B:
    case INKCART_TYPE_COLOR_C:
      return kTextLowInkOther;
    default:
      return 0;
  }
}

// One low color is enough. The count is clamped to 0..3 so that a bad nColors can't carry the
// index past the third color.
bool CartridgeIsLow(const _INKCARTINFO& cart) {
  int colors = cart.nColors < 0 ? 0 : (cart.nColors > 3 ? 3 : cart.nColors);
  for (int i = 0; i < colors; ++i) {
    const _INKCOLORINFO& color = cart.aColor[i];
    // Low means that what is left is less than the threshold: capacity 100 and threshold 20 give
    // low at 85 used (100 < 105) but not yet at 80 (100 < 100 is false). The 64-bit sum can't wrap
    // around.
    if (static_cast<ULONGLONG>(color.dwCapacity) <
        static_cast<ULONGLONG>(color.dwUsed) + static_cast<ULONGLONG>(color.dwLowThreshold))
      return true;
  }
  return false;
}

}  // namespace

// The null title matches a window of the class whatever its caption. The result is null when there
// is none, and MessageDialogProc then opens the page itself.
HWND FindRpcServerWindow() { return FindWindowA(kRpcServerWindowClass, nullptr); }

// On NT, starts Internet Explorer directly when it is the registered http handler. In the other
// cases, and after any failure on that way, the shell opens the address with whatever is
// registered. A null or empty address is refused.
BOOL OpenWebPage(LPCSTR address) {
  if (!address || !address[0]) return FALSE;
  if (RunsOnNT()) {
    char command[kBrowserCommandChars] = {};
    LONG size = sizeof command;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", command, &size) == ERROR_SUCCESS) {
      // A registry string need not end with a NUL, so the last character is forced to one before
      // the string functions run.
      command[sizeof command - 1] = 0;
      char upper[kBrowserCommandChars];
      // The program name is searched for in an upper-case copy, which makes the search ignore
      // case. The offset found there is then used on the untouched command.
      lstrcpynA(upper, command, sizeof upper);
      CharUpperA(upper);
      const char* found = std::strstr(upper, kBrowserProgram);
      // A quote inside the address would end its argument early on the command line, so such an
      // address is left to the shell.
      if (found && !std::strchr(address, '"')) {
        // The browser's full path, without the quotes around it, is the
        // program to start; it and the address go as one argument each.
        size_t end = (found - upper) + std::strlen(kBrowserProgram);
        // Cuts off the closing quote and any switches. With "C:\IE\iexplore.exe" -nohome the name
        // is found at 7, end is 7 + 12 = 19, and the quote there becomes the NUL.
        command[end] = 0;
        const char* program = command[0] == '"' ? command + 1 : command;
        char line[kBrowserCommandChars + kAddressChars + 8];
        int written = std::snprintf(line, sizeof line, "\"%s\" \"%s\"", program, address);
        // snprintf returns the length it needed, so a value of the buffer size or more means a
        // truncated line, which must not be started.
        if (written > 0 && written < static_cast<int>(sizeof line)) {
          STARTUPINFOA startup = {};
          startup.cb = sizeof startup;
          PROCESS_INFORMATION info = {};
          if (CreateProcessA(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            // Closing the handles does not end the browser; it just gives up this process's
            // references.
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
            return TRUE;
          }
        }
      }
    }
  }
  HINSTANCE result = ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOW);
  // ShellExecute reports success by a value above 32; smaller values are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

// The default procedure for ResourceDialogThread. The DialogRequest arrives with WM_INITDIALOG and
// is kept in DWLP_USER for the support button, so it must live as long as the dialog.
INT_PTR CALLBACK MessageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* request = reinterpret_cast<DialogRequest*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      RECT box;
      GetWindowRect(dialog, &box);
      // Centers on the primary screen: a dialog 400 wide on a screen 1024 wide starts at (1024 -
      // 400) / 2 = 312.
      int x = (GetSystemMetrics(SM_CXSCREEN) - (box.right - box.left)) / 2;
      int y = (GetSystemMetrics(SM_CYSCREEN) - (box.bottom - box.top)) / 2;
      SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      if (request && request->caption) SetWindowTextA(dialog, request->caption);
      if (request && request->body) SetDlgItemTextA(dialog, kControlMessageBody, request->body);
      SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Esc and the close box arrive as IDCANCEL too, so they end the dialog like the buttons.
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
      } else if (id == kControlSupportButton) {
        HWND server = RunsOnNT() && CallerRunsAsSystem() ? FindRpcServerWindow() : nullptr;
        if (server) {
          // The server runs in the user's session and opens the page there.
          SendMessageA(server, WM_OPEN_WEB_PAGE, kTextSupportPageAddress, 0);
          // The dialog gives up its topmost place so that it doesn't cover the browser.
          SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        } else {
          auto* request = reinterpret_cast<DialogRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
          char pattern[kAddressChars] = {};
          // The instance was set by ResourceDialogThread before the dialog opened. The loaded text
          // is a pattern that FormatAddress completes with the user's locale.
          if (request && request->instance &&
              LoadStringA(request->instance, kTextSupportPageAddress, pattern, sizeof pattern) > 0) {
            char address[kAddressChars];
            FormatAddress(pattern, GetUserDefaultLCID(), address, sizeof address);
            OpenWebPage(address);
          }
        }
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Loads the library a second time as a normal module for the dialog's lifetime, since the shared
// one is mapped as a data file. This reference also keeps it in place if the last launcher object
// goes meanwhile.
DWORD WINAPI ResourceDialogThread(LPVOID parameter) {
  auto* request = static_cast<DialogRequest*>(parameter);
  if (!request || !StringLibrary()) return 0;
  request->instance = LoadLibraryA("CVtsystr.dll");
  if (!request->instance) return 0;
  DialogBoxParamA(request->instance, MAKEINTRESOURCEA(LOWORD(request->dialogId)), nullptr,
                  request->dialogProc ? request->dialogProc : MessageDialogProc, reinterpret_cast<LPARAM>(request));
  // The dialog is modal, so its template and strings are no longer in use here.
  FreeLibrary(request->instance);
  request->instance = nullptr;
  return 0;
}

// Blocks until the program or the thread it started has ended. A missing template gives FALSE,
// which lets callers fall back to a message box. exitCode is written on the thread's way alone,
// and ResourceDialogThread returns 0.
BOOL CDPrintProcessorUI::ShowResourceDialog(DialogRequest* request, DWORD* exitCode) {
  if (!request || !StringLibrary() ||
      !FindResourceA(StringLibrary(), MAKEINTRESOURCEA(LOWORD(request->dialogId)), MAKEINTRESOURCEA(5) /*RT_DIALOG*/))
    return FALSE;
  HANDLE token = GetConsoleUserToken();
  if (token) {
    // In the user's session the properties program shows the template as it is.
    char program[MAX_PATH];
    char commandLine[MAX_PATH + 64];
    BOOL started = FALSE;
    if (PropertiesProgramPath(program, MAX_PATH) &&
        std::snprintf(commandLine, sizeof commandLine, "\"%s\" /RESOURCE CVtsystr.dll /DIALOG %u", program,
                      static_cast<unsigned>(LOWORD(request->dialogId))) < static_cast<int>(sizeof commandLine)) {
      PROCESS_INFORMATION info = {};
      started = StartProgram(token, program, commandLine, &info);
      if (started) {
        ClockWait(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
      }
    }
    CloseHandle(token);
    // With a token there is no second try on a thread: a program that didn't start gives FALSE and
    // the caller shows its fallback.
    return started;
  }
  HANDLE thread = CreateThread(nullptr, 0, ResourceDialogThread, request, 0, nullptr);
  if (!thread) return FALSE;
  // The thread works on the caller's request, often a local variable, so this function must not
  // return before the thread has ended.
  ClockWait(thread, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  if (exitCode) *exitCode = code;
  return TRUE;
}

namespace {

// A message box as the console user when the caller runs as the system
// account (no owner then: the box goes to the user's desktop).
template <typename ShowBox>
int BoxAsConsoleUser(HWND owner, UINT style, ShowBox show) {
  // Without a token the caller is in the user's own session or no user can be reached, and the box
  // is shown plainly with its owner.
  HANDLE token = CDPrintProcessorUI::GetConsoleUserToken();
  if (!token) return show(owner, style);
  const TokenCalls& advapi = Advapi();
  // Impersonation starts only if it can be undone as well; otherwise the thread would go on as the
  // user. The box is shown even when impersonation fails.
  BOOL impersonating = advapi.impersonateLoggedOnUser && advapi.revertToSelf && advapi.impersonateLoggedOnUser(token);
  // MB_SERVICE_NOTIFICATION requires a null owner window.
  int result = show(nullptr, style | MB_SERVICE_NOTIFICATION);
  if (impersonating) advapi.revertToSelf();
  CloseHandle(token);
  return result;
}

}  // namespace

// Returns the id of the button pressed, or 0 when the box couldn't be shown.
int CDPrintProcessorUI::MessageBoxAsUser(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  return BoxAsConsoleUser(owner, style, [&](HWND box, UINT boxStyle) { return MessageBoxA(box, text, caption, boxStyle); });
}

#if K940_LAUNCHER_HAS_WIDE
int CDPrintProcessorUI::MessageBoxAsUserW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
  return BoxAsConsoleUser(owner, style, [&](HWND box, UINT boxStyle) { return MessageBoxW(box, text, caption, boxStyle); });
}
#endif

// The printer's name is the caption. If the text or the name can't be had, no box appears and the
// result is FALSE.
BOOL CDPrintProcessorUI::ShowCartridgeConfigError(HANDLE printer) {
  char text[kMessageChars];
  char name[MAX_PATH];
  if (!LoadText(kTextCartridgeConfigError, text, sizeof text)) return FALSE;
  if (!GetPrinterNameOfHandle(printer, name, sizeof name)) return FALSE;
  return MessageBoxAsUser(nullptr, text, name, MB_ICONHAND) != 0;
}

#if K940_LAUNCHER_HAS_DUPLEX_INSTRUCTION
// Tries the dialog first and falls back to a plain text box; the value 3 selects its own dialog
// and its own text.
BOOL CDPrintProcessorUI::ShowManualDuplexInstruction(HANDLE printer, DWORD dmDuplex) {
  DialogRequest request = {};
  request.dialogId = dmDuplex == 3 ? kDialogDuplexInstruction3 : kDialogDuplexInstruction;
  UINT textId = dmDuplex == 3 ? kTextDuplexInstruction3 : kTextDuplexInstruction;
  DWORD exitCode = 0;
  if (ShowResourceDialog(&request, &exitCode)) return TRUE;
  char text[kDuplexTextChars];
  if (!LoadText(textId, text, sizeof text)) return FALSE;
  char name[MAX_PATH];
  // The result isn't needed: on failure the name is left empty and the instruction appears without
  // a printer name.
  GetPrinterNameOfHandle(printer, name, sizeof name);
  return MessageBoxAsUser(nullptr, text, name, MB_SYSTEMMODAL) != 0;
}
#endif

// Keeps one bit per cartridge type in the printer's LowInkWarning value, so a low cartridge is
// announced once. With type bit 8, the mask goes from 0 to 8 at the warning, stays 8 silently
// while ink is low, and returns to 0 when the cartridge is no longer low. TRUE means checked, not
// warned.
BOOL CDPrintProcessorUI::CheckLowInk(HANDLE printer, const _INKINFO* inkInfo) {
  if (!printer || !inkInfo) return FALSE;
  const DWORD oldMask = ReadPrinterDword(printer, "LowInkWarning", 0);
  DWORD newMask = oldMask;
  UINT textId = 0;
  int warned = 0;
  int carts = inkInfo->nCartridges < 0 ? 0 : (inkInfo->nCartridges > kInkSlotCount ? kInkSlotCount : inkInfo->nCartridges);
  char probe[kMessageChars];
  for (int i = 0; i < carts; ++i) {
    const _INKCARTINFO& cart = inkInfo->aCart[i];
    if (cart.eType == INKCART_TYPE_NONE) continue;
    const DWORD bit = 1u << (static_cast<DWORD>(cart.eType) & 31);
    if (!CartridgeIsLow(cart)) {
      // Clearing the bit arms the warning again for the next time this type runs low.
      newMask &= ~bit;
      continue;
    }
    if (oldMask & bit) continue;  // warned about already
    newMask |= bit;
    // The first newly low cartridge chooses the text for its own type; a further one leads to the
    // text for several, if the library has it.
    if (warned++ == 0) {
      textId = LowInkTextOfType(cart.eType);
      continue;
    }
    if (LoadText(kTextLowInkSeveral, probe, sizeof probe) > 0) {
      textId = kTextLowInkSeveral;
      // The remaining slots keep their old bits and are looked at again on the next call.
      break;
    }
    // Without the text for several cartridges, every other further one is
    // kept for a later warning and the others take the message over.
    bool& flag = SeveralLowTextFlag();
    // The flag outlives the call. Starting from false, the first further cartridge is put off, the
    // second takes over the text, and the next call goes on from there.
    flag = !flag;
    if (flag)
      newMask &= ~bit;
    else
      textId = LowInkTextOfType(cart.eType);
  }
  // Saved before the message, because the dialog can stay open for long and a check made meanwhile
  // must already find the new bits.
  if (newMask != oldMask)
    SetPrinterDataA(printer, const_cast<char*>("LowInkWarning"), REG_DWORD, reinterpret_cast<BYTE*>(&newMask),
                    sizeof newMask);

  char text[kMessageChars];
  char name[MAX_PATH];
  if (warned > 0 && textId && LoadText(textId, text, sizeof text) > 0 &&
      GetPrinterNameOfHandle(printer, name, sizeof name)) {
    DialogRequest request = {};
    request.dialogId = kDialogMessage;
    request.caption = name;
    request.body = text;
    DWORD exitCode = 0;
    if (!ShowResourceDialog(&request, &exitCode)) MessageBoxAsUser(nullptr, text, name, MB_ICONEXCLAMATION);
  }
  return TRUE;
}
