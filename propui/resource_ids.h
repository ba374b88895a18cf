// Identifiers of the properties program's resources in CVTSYUI.RDL (and of
// icon 2008, which the program itself carries too).
#pragma once

#define IDS_SHEET_CAPTION 2000         // the sheet's caption before it is formatted
#define IDS_SHEET_CAPTION_FORMAT 2001  // "%s": the printer's name, several pages
#define IDS_NO_PAGES_TEXT 2002         // no plug-in gave a page
#define IDS_NO_PAGES_CAPTION 2003
#define IDS_MINIMIZE 2004              // the system-menu item the sheet adds
#define IDS_ABOUT_VERSION_FORMAT 2005  // "%s": the version text
#define IDS_SINGLE_PAGE_CAPTION 2006   // "%s": the printer's name, one page
#define IDI_PROPERTIES 2008
#define IDD_ABOUT 2009
#define IDC_ABOUT_MODEL 2010
#define IDC_ABOUT_VERSION 2011
#define IDC_ABOUT_TEXT 2012
#define IDS_ABOUT_TEXT_FIRST 2013  // 2013 to 2017, each a paragraph of the About text
#define IDS_ABOUT_TEXT_LAST 2017

// The small status window.
#define IDS_STATUS_PAGE_FORMAT 2020  // "%u" page being printed, "%u" pages in all
#define IDS_STATUS_READY 2058        // nothing to report
#define IDD_SMALL_STATUS 2059
#define IDM_STATUS_TRAY 2060         // the tray icon's identifier and its menu
#define IDC_STATUS_TEXT 2061
#define IDC_STATUS_PROGRESS 2063
#define IDM_STATUS_SHOW 2064
#define IDM_STATUS_CLOSE 2065
#define IDI_STATUS 2066
