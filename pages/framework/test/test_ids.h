// Identifiers of the test plug-in's resources and the test program's.
#pragma once

#define IDD_TEST_PAGE 3000
#define IDD_HOST_PAGE 3001
#define IDC_TP_EDIT 3010
#define IDC_TP_CHECK 3011
#define IDC_TP_NUM 3012
#define IDC_TP_SPIN 3013
#define IDS_SHARED 3100
