// Identifiers of the test dialogs and pages (dialogs.rc).
#pragma once

#define IDD_EXCHANGE 100
#define IDD_CHILD 101
#define IDD_PAGE_FIRST 102
#define IDD_PAGE_SECOND 103
#define IDD_PAGE_OTHER 104

#define IDC_TEXT 1001
#define IDC_INT 1002
#define IDC_UINT 1003
#define IDC_SHORT 1004
#define IDC_DOUBLE 1005
#define IDC_CHECK 1010
// CheckRadioButton takes A to C as one range, so these three stay consecutive, with no other
// control's identifier between them.
#define IDC_RADIO_A 1020
#define IDC_RADIO_B 1021
#define IDC_RADIO_C 1022
#define IDC_COMBO 1030
#define IDC_SLIDER 1040
#define IDC_PAGE_EDIT 2001
