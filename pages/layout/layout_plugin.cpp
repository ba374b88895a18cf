// CVVJlay.dll, the layout plug-in: one page, its resources in CVLAY.RDL.
#include "pages/framework/plugin_entry.h"
#include "pages/layout/layout_page.h"

SINGLE_PAGE_PLUGIN(CLayoutPage, "CVLAY.RDL")
