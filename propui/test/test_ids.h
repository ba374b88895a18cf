// Identifiers of the properties program's test plug-in and its resources.
#pragma once

#define IDD_PT_PAGE 3200
#define IDC_PT_VALUE 3210
#define IDC_PT_TOPIC 3211
#define IDD_PT_RESOURCE_DIALOG 3300
#define PT_HELP_CONTEXT 7700  // page 0; page 1 has 7701
#define PT_HELP_TOPIC 4242    // asked for with command 100
