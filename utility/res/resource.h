// Resource identifiers of the settings utility COR940SU: dialogs, controls,
// pictures, cursor, icon and the user interface's strings.
#pragma once

// Icon and cursor.
#define IDI_PROGRAM 128
#define IDC_HAND_POINTER 519

// Dialogs.
#define IDD_MAIN_MENU 511
#define IDD_SETTINGS 541
#define IDD_ABOUT 555

// Pictures.
#define IDB_BUTTON_NORMAL 538
#define IDB_BUTTON_FOCUS 539
#define IDB_BUTTON_PRESSED 540
#define IDB_BRAND 569
#define IDB_DEVICE 571

// Controls of the settings dialog and its pages.
#define IDC_OK_BUTTON 2022
#define IDC_PRINT_BUTTON 2123
#define IDC_FAX_BUTTON 2124
#define IDC_COPY_BUTTON 2125
#define IDC_SCAN_BUTTON 2126
#define IDC_CLOSE_BUTTON 2128
#define IDC_HELP_LINE 2201
#define IDC_PAGE_TITLE 2210
#define IDC_BRAND_PICTURE 2300
#define IDC_DEVICE_PICTURE 2301

// About dialog.
#define IDC_ABOUT_VERSION 2297
#define IDC_ABOUT_FIRMWARE 2298
#define IDC_ABOUT_PRODUCT 2299

// Strings.
#define IDS_HELP_CLOSE 5522
#define IDS_HELP_COPY 5524
#define IDS_HELP_FAX 5525
#define IDS_HELP_PRINT 5526
#define IDS_HELP_SCAN 5527
#define IDS_WELCOME 5566
#define IDS_ABOUT_MENU 5595
#define IDS_ABOUT_VERSION 5596
#define IDS_ABOUT_FIRMWARE 5597

// The system menu command of the About entry.
#define IDM_ABOUTBOX 16
