// CVVJpapr.dll: the paper plug-in's entry and exports. Its resources (page
// and dialog templates, texts, icons, pictures) live in CVPAPR.RDL.
#include "pages/framework/plugin_entry.h"
#include "pages/paper/paper_page.h"

SINGLE_PAGE_PLUGIN(CPaperPage, "CVPAPR.RDL")
