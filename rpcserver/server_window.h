// The ink RPC server's hidden window: it keeps the printer list up to date
// when the spooler announces a change of printers, answers the session's
// end and suspend queries, and opens the string library's web addresses
// for callers that run as the system account.
#pragma once

#include <windows.h>

#include "rpcserver/printer_list.h"

extern const char kServerWindowClass[];   // "CV TSY RPC Server"
extern const char kServerWindowTitle[];   // "TSY RPC Server Window"
constexpr UINT WM_OPEN_WEB_PAGE = WM_USER + 1;

// Registers the class (once a process) and creates the window, whose
// WM_CREATE builds the list. Null on failure.
HWND CreateServerWindow(HINSTANCE instance, PrinterList* printers);

// Opens the address text of the string library's identifier with the shell;
// nonzero when the shell reports success.
int OpenAddressText(UINT identifier);
