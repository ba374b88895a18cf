// Identifiers of the data source's own resources, shared by the code and
// Fotivo32.rc (plain defines: the resource compiler reads this file too).
#pragma once

#define IDC_STATUS_BAR 10451
#define IDC_STATUS_ABORT 22010
