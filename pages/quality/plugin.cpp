// CVVJqlty.dll: the quality and colour page plug-in, with its resource
// library CVQLTY.RDL.
#include "pages/framework/plugin_entry.h"
#include "pages/quality/quality_page.h"

SINGLE_PAGE_PLUGIN(CQualityColorPage, "CVQLTY.RDL")
