// Resource ids of the installation support library.
#pragma once

#define IDD_LPTSELECT 101
#define IDD_USBSELECT 102
#define IDC_PORT_LIST 1000
