// Whether one record of a Windows metafile holds together: its parameters,
// the counts and sizes among them and the handle-table places it names lie
// inside the record and the table. The system's player trusts all of them,
// so a separator file's record is played only when this holds.
#pragma once

#include <windows.h>

namespace separators {

// `objects` is the metafile's handle-table size (its header's object count).
// Records of a kind a separator is never made of (bitmaps in the old device-
// dependent form, regions) do not hold together either.
bool RecordHoldsTogether(const METARECORD* record, DWORD objects);

}  // namespace separators
