// CVVJsts.dll: the status page plug-in, with its resource library CVSTS.RDL.
#include "pages/framework/plugin_entry.h"
#include "pages/status/status_page.h"

SINGLE_PAGE_PLUGIN(CStatusPage, "CVSTS.RDL")
