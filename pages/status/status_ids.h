// Resource ids of the status page, shared by the plug-in and its resource
// library CVSTS.RDL.
#pragma once

#define IDS_STATUS_PAGES 2700           // "%u" the page printed, "%u" the total
#define IDS_PRINTER_STATUS_FIRST 2701   // 2701-2725: one a printer status bit, from bit 0
#define IDS_JOB_STATUS_FIRST 2726       // 2726-2737: one a job status bit, from bit 0
#define IDD_STATUS_PAGE 2738
#define IDC_STATUS_PAUSE 2739
#define IDC_STATUS_RESUME 2740
#define IDC_STATUS_ABOUT 2741
#define IDC_STATUS_PROGRESS 2742
#define IDC_STATUS_CANCEL 2743
#define IDC_STATUS_PAGES 2747
#define IDC_STATUS_JOB 2748
#define IDC_STATUS_PRINTER 2749
#define IDC_STATUS_ELAPSED 2750
#define IDC_STATUS_DOCUMENT 2751
#define IDC_STATUS_PICTURE 2752
#define IDC_STATUS_SENTENCE 2753
#define IDC_STATUS_DOCUMENT_LABEL 2754
#define IDC_STATUS_PAGES_LABEL 2755
#define IDC_STATUS_JOB_LABEL 2756
#define IDC_STATUS_PRINTER_LABEL 2757
#define IDC_STATUS_ELAPSED_LABEL 2758
#define IDS_STATUS_CANCEL_QUESTION 2759
